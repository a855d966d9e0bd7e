/*
 * Keeps the list of asset types, where a type is known by its category and its number together,
 * since numbers are given within a category. Adding runs from the category to the next free number
 * and then to the name; changing locks category and number and leaves the name. list_ mirrors the
 * rows of the grid and categories_ those of the combo, so an index on screen is an index into the
 * vector. After a save the list is read again and the saved type found by its pair.
 */
#include "AssetTypeScreen.h"
#include "shell/FieldBoxes.h"

#include "CatalogPrint.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

namespace catalogs {

AssetTypeScreen::AssetTypeScreen(const shell::ScreenContext& ctx)
    : CatalogScreen(ctx, QStringLiteral("af_srubro"), QStringLiteral("TIPO DE BIEN")) {
    setCodeLabel(QStringLiteral("Cod. Tipo de Bien :"));
    setNameLabel(QStringLiteral("Tipo de Bien :"));
    shell::limitToField(nameBox(), assetType::kTable, QStringLiteral("NOM_SRUBRO"));
    combo_ = new QComboBox(panel());
    combo_->setObjectName(assetType::kCombo);
    combo_->setMinimumWidth(360);
    // The filter sees the focus leave the combo and the signal below sees a choice made in it;
    // both end in categoryLeft(), so an empty choice is noticed as well.
    combo_->installEventFilter(this);
    form()->addRow(QStringLiteral("Rubro Contable :"), combo_);
    connect(combo_, &QComboBox::activated, this, [this](int) { categoryLeft(); });
}

AssetTypeScreen::~AssetTypeScreen() = default;

void AssetTypeScreen::openTables() {
    rubro_ = data::Table::open(folder(), category::kTable);
    types_ = data::Table::open(folder(), assetType::kTable);
    loadCategories();
}

void AssetTypeScreen::closeTables() {
    rubro_.reset();
    types_.reset();
}

void AssetTypeScreen::loadCategories() {
    categories_ = categoriesByName(*rubro_);
    combo_->clear();
    for (const auto& c : categories_) combo_->addItem(c.name);
    // Qt selects the first item added to an empty combo; -1 undoes that, so no category counts as
    // chosen by default.
    combo_->setCurrentIndex(-1);
}

QStringList AssetTypeScreen::columns() const {
    return {QStringLiteral("CÓDIGO"), QStringLiteral("TIPO DE BIEN"), QStringLiteral("COD. RUBRO"),
            QStringLiteral("RUBRO CONTABLE")};
}

void AssetTypeScreen::readList() {
    list_.clear();
    types_->forEach([&](int, const data::Record& r) {
        // The category's name is looked up through rubro_ at each reading, so a renamed category
        // shows its new name after a refill.
        list_.push_back({r.num("NO_SRUBRO").toLongLong(), r.num("NO_RUBRO").toLongLong(),
                         r.str("NOM_SRUBRO"), currentCategoryName(*rubro_, r)});
        return true;
    });
    // Category first, then number: 2/1, 2/5, 3/1. By number alone the types of different
    // categories would mix.
    std::stable_sort(list_.begin(), list_.end(), [](const Row& a, const Row& b) {
        return std::pair(a.category, a.number) < std::pair(b.category, b.number);
    });
}

void AssetTypeScreen::showList(int current) {
    std::vector<QStringList> rows;
    for (const Row& r : list_)
        rows.push_back({QString::number(r.number).rightJustified(3, ' '), r.name,
                        QString::number(r.category), r.categoryName});
    setRows(rows, {0, 2});
    setCurrentRow(current);
}

void AssetTypeScreen::fillList() {
    readList();
    showList(0);
}

void AssetTypeScreen::clearPanel() {
    CatalogScreen::clearPanel();
    combo_->setCurrentIndex(-1);
    editCategory_ = 0;
}

void AssetTypeScreen::beginAdd() {
    setPanelTitle(QStringLiteral("Adicionar"));
    setCodeEditable(false);
    // 0 means no number yet: it depends on the category, and categoryLeft() fills it in.
    setCodeValue(0);
    combo_->setEnabled(true);
    combo_->setCurrentIndex(-1);
    combo_->setFocus();
    // The drop-down opens at once.
    QTimer::singleShot(0, combo_, [c = combo_] {
        if (c->isVisible() && c->isEnabled() && c->hasFocus()) c->showPopup();
    });
}

void AssetTypeScreen::categoryLeft() {
    // While a type is changed its number stays, so a new one is worked out only when adding.
    if (mode() != Mode::Add) return;
    const int i = combo_->currentIndex();
    if (i < 0 || i >= static_cast<int>(categories_.size())) {
        msg().show(QStringLiteral("Seleccione Rubro Contable"), QStringLiteral("Entrada de datos"),
                   shell::Icon::None);
        combo_->setFocus();
        return;
    }
    guarded([&] {
        // A category whose type numbers are used up is refused at once,
        // before the name is typed.
        const long long next = nextTypeNumber(*types_, categories_[i].code);
        if (next > assetType::maxNumber()) {
            showNotice(codeTooWide(next, assetType::maxNumber(), text::kEntry));
            setCodeValue(0);
            // Emptied so that the full category cannot be saved: save() takes -1 as no category
            // shown.
            combo_->setCurrentIndex(-1);
            combo_->setFocus();
            return;
        }
        setCodeValue(next);
    });
}

bool AssetTypeScreen::eventFilter(QObject* o, QEvent* e) {
    if (o == combo_ && e->type() == QEvent::FocusOut && mode() == Mode::Add) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Only focus moved by the user counts. The combo's own drop-down and a switch to another
        // window also take the focus, with other reasons, and would bring up the message too
        // early.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason) {
            // Qt has already set the new focus widget when FocusOut arrives, so this is where the
            // user is going.
            QWidget* next = QApplication::focusWidget();
            // "Cancelar" stays usable with nothing chosen.
            if (!(next && next->objectName() == "cmd_nok")) categoryLeft();
        }
    }
    return CatalogScreen::eventFilter(o, e);
}

bool AssetTypeScreen::beginEdit(int row) {
    setPanelTitle(QStringLiteral("Modificar"));
    setCodeEditable(false);
    setCodeValue(0);
    combo_->setEnabled(false);
    if (row < 0 || row >= static_cast<int>(list_.size())) return false;
    const Row& l = list_[row];
    // Searched again in the table because the type may have been removed since the list was read;
    // 0 means it is gone and no edit begins.
    const int recno = findType(*types_, l.category, l.number);
    if (!recno) return false;
    const data::Record r = types_->read(recno);
    // The record as it was before the change; save() passes it on with the new values.
    loaded_ = r;
    setCodeValue(r.num("NO_SRUBRO").toLongLong());
    nameBox()->setText(r.str("NOM_SRUBRO"));
    editCategory_ = r.num("NO_RUBRO").toLongLong();
    // Read afresh so that the names are current. The category may be missing from them; the combo
    // then stays empty and save() reports it as not shown.
    loadCategories();
    auto it = std::find_if(categories_.begin(), categories_.end(),
                           [&](const CategoryChoice& c) { return c.code == editCategory_; });
    combo_->setCurrentIndex(it == categories_.end() ? -1 : static_cast<int>(it - categories_.begin()));
    nameBox()->setFocus();
    return true;
}

SaveResult AssetTypeScreen::save() {
    AssetType t;
    t.number = codeValue();
    t.name = nameBox()->text();
    const int i = combo_->currentIndex();
    t.categoryShown = i >= 0 && i < static_cast<int>(categories_.size());
    if (t.categoryShown) {
        // When adding, the combo decides; when changing, the number read from the record does,
        // since the combo is locked.
        t.category = mode() == Mode::Add ? categories_[i].code : editCategory_;
        t.categoryName = categories_[i].name;
    }
    return saveAssetType(*types_, t, mode() == Mode::Add, msg(),
                         mode() == Mode::Add ? nullptr : loaded());
}

void AssetTypeScreen::afterSave(const SaveResult& r) {
    // Read back by record number, so the row looked for is the one written and not what the panel
    // held. If it is not in the list, the first row becomes current.
    const data::Record rec = types_->read(r.recno);
    const long long category = rec.num("NO_RUBRO").toLongLong();
    const long long number = rec.num("NO_SRUBRO").toLongLong();
    readList();
    auto it = std::find_if(list_.begin(), list_.end(), [&](const Row& l) {
        return l.category == category && l.number == number;
    });
    showList(it == list_.end() ? 0 : static_cast<int>(it - list_.begin()));
}

void AssetTypeScreen::print() {
    // Group headings show the category's name as AF_RUBRO holds it now.
    data::Table* rubro = rubro_.get();
    previewThenPrint(session(), QStringLiteral("AF_SRUBRO"), *types_, {"NO_RUBRO", "NO_SRUBRO"},
                     this, [rubro](data::Record& r) { r.set("NOM_RUBRO", currentCategoryName(*rubro, r)); });
}

}  // namespace catalogs
