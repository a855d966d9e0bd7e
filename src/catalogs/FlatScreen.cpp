/*
 * Edits any catalog described by a FlatCatalog: the description supplies the table, its field
 * names, the labels and the print layout, so one class serves them all. Filling the list sorts the
 * records by code and notes the code of each row; an edit goes from row to code to record, and
 * save then adds or renames through the shared catalog functions. The table must be open during
 * all of this.
 */
#include "FlatScreen.h"

#include "CatalogPrint.h"
#include "shell/FieldBoxes.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace catalogs {

// The catalog is held by reference in c_, so it must outlive the screen. The second label and box
// exist only when the catalog names an extra field; elsewhere a null extra_ means there is none.
FlatScreen::FlatScreen(const shell::ScreenContext& ctx, const FlatCatalog& catalog)
    : CatalogScreen(ctx, catalog.screen, catalog.header), c_(catalog) {
    setCodeLabel(c_.codeLabel);
    setNameLabel(c_.nameLabel);
    shell::limitToField(nameBox(), c_.table, c_.nameField);
    if (!c_.extraField.isEmpty()) {
        extraLabel_ = new QLabel(c_.extraLabel, panel());
        extraLabel_->setObjectName("lblnom_CCAMPO1");
        extra_ = new QLineEdit(panel());
        extra_->setObjectName("txtnom_CCAMPO1");
        shell::limitToField(extra_, c_.table, c_.extraField);
        form()->addRow(extraLabel_, extra_);
    }
}

FlatScreen::~FlatScreen() = default;

void FlatScreen::openTables() { table_ = data::Table::open(folder(), c_.table); }
void FlatScreen::closeTables() { table_.reset(); }

QStringList FlatScreen::columns() const {
    QStringList c{QStringLiteral("CÓDIGO"), QStringLiteral("NOMBRE")};
    if (!c_.extraField.isEmpty()) c << QStringLiteral("CARGO");
    return c;
}

void FlatScreen::fillList() {
    struct Row {
        long long code;
        QStringList cells;
    };
    std::vector<Row> rows;
    table_->forEach([&](int, const data::Record& r) {
        const long long code = r.num(c_.codeField).toLongLong();
        QStringList cells{QString::number(code).rightJustified(c_.codeDigits, ' '),
                          r.str(c_.nameField)};
        if (!c_.extraField.isEmpty()) cells << r.str(c_.extraField);
        rows.push_back({code, cells});
        return true;
    });
    // Sorts by the number, not by the padded text. codes_ is then rebuilt in the same order as the
    // cells, because beginEdit uses the list row as an index into it.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.code < b.code; });
    codes_.clear();
    std::vector<QStringList> cells;
    for (const auto& r : rows) {
        codes_.push_back(r.code);
        cells.push_back(r.cells);
    }
    setRows(cells, {0});
}

void FlatScreen::clearPanel() {
    CatalogScreen::clearPanel();
    if (extra_) extra_->clear();
}

std::optional<shell::Notice> FlatScreen::addRefusal() { return catalogs::addRefusal(*table_, c_); }

void FlatScreen::beginAdd() {
    setPanelTitle(c_.addTitle);
    setCodeEditable(false);
    setCodeValue(proposeCode(*table_, c_));
    nameBox()->setFocus();
}

// Returns false with the code left at 0 when the row is outside the list or no record carries its
// code any more.
bool FlatScreen::beginEdit(int row) {
    setPanelTitle(c_.editTitle);
    setCodeEditable(false);
    setCodeValue(0);
    if (row < 0 || row >= static_cast<int>(codes_.size())) return false;
    const int recno = findCode(*table_, c_.codeField, codes_[row]);
    if (!recno) return false;
    const data::Record r = table_->read(recno);
    // Kept so that save can hand renameFlat the record as it was when the edit began.
    loaded_ = r;
    setCodeValue(r.num(c_.codeField).toLongLong());
    nameBox()->setText(r.str(c_.nameField));
    if (extra_) extra_->setText(r.str(c_.extraField));
    nameBox()->setFocus();
    return true;
}

SaveResult FlatScreen::save() {
    const QString extra = extra_ ? extra_->text() : QString();
    if (mode() == Mode::Add)
        return addFlat(*table_, c_, codeValue(), nameBox()->text(), extra, msg());
    return renameFlat(*table_, c_, codeValue(), nameBox()->text(), extra, msg(), loaded());
}

void FlatScreen::print() {
    previewThenPrint(session(), c_.layout, *table_, {c_.codeField}, this);
}

}  // namespace catalogs
