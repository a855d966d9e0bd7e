// The asset form's browsing: the unit's asset list, the unit choice, the
// steps through the list in code order and the find panel.
#include "AssetForm.h"
#include "FormHelpers.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <optional>

namespace assets {

using namespace form;

// --- the unit's asset list ---------------------------------------------------------

void AssetForm::keepPainting(int row) {
    // A large unit takes seconds to read: the windows (the wait message
    // above all) repaint meanwhile; what the user types waits for the end.
    if (row % 256 != 0 || painted_.elapsed() < 50) return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    painted_.start();
}

void AssetForm::reloadUnitList() {
    Table& list = unitList_->table();
    unitCodes_.clear();
    unitRows_.clear();
    // Emptying rewrites the file and waits for the disk: only when there is
    // something to empty.
    if (list.recordCount() > 0) list.zap();
    listPos_ = -1;
    painted_.start();
    const data::TableDef& shape = items_->def();
    const int unitField = shape.fieldIndex(QStringLiteral("NO_DISTR"));
    const int codeField = shape.fieldIndex(QStringLiteral("CNO_CODIGO"));
    // The list has the register's structure: where their rows hold the same
    // bytes, a row of the unit moves as it is stored and only its unit and
    // code are read (a large unit holds many thousands of rows).
    bool asStored = !items_->hasMemoFields() && list.recordLength() == items_->recordLength() &&
                    list.def().fields.size() == shape.fields.size();
    for (int i = 0; asStored && i < static_cast<int>(shape.fields.size()); ++i)
        asStored = list.fieldOffset(i) == items_->fieldOffset(i) && items_->storedAlike(i, list, i);

    // Each code with its register row, put in order by its stored bytes
    // (blank-padded), the order of the list's code tag.
    struct Entry {
        QByteArray key;
        QString code;
        int itemRow;  // 0 where not known
    };
    std::vector<Entry> entries;
    data::Value unit, code;
    const int codeWidth = shape.fields[static_cast<std::size_t>(codeField)].width;
    Record scratch;
    auto take = [&](const Table& t, int itemRow, const char* row) {
        t.readField(row, codeField, code);
        entries.push_back(Entry{QByteArray(row + t.fieldOffset(codeField), codeWidth), code.toString(), itemRow});
    };
    // The list held locked while it fills: its rows are written in large
    // pieces, not one write each (the list is this screen's own table).
    struct Held {
        Table& t;
        bool on;
        ~Held() {
            if (!on) return;
            try {
                t.unlock();
            } catch (const data::TableError&) {
            }
        }
    } held{list, list.tryLock()};
    if (asStored) {
        items_->forEachStored([&](int rec, const char* row) {
            items_->readField(row, unitField, unit);
            if (unit.toDecimal().toLongLong() == unit_) {
                list.appendStored(row);
                take(*items_, rec, row);
            }
            keepPainting(rec);
            return true;
        });
    } else {
        items_->forEach([&](int rec, const Record& r) {
            if (r.num("NO_DISTR").toLongLong() == unit_) list.append(r);
            keepPainting(rec);
            return true;
        });
        const int listCode = list.def().fieldIndex(QStringLiteral("CNO_CODIGO"));
        for (int rec : list.ordered(QStringLiteral("CNO_CODIGO"))) {
            list.readInto(rec, scratch);
            entries.push_back(Entry{QByteArray(), scratch.at(listCode).toString(), 0});
            keepPainting(rec);
        }
    }
    if (held.on) {
        held.on = false;
        list.unlock();  // the rows reach the file: a failing disk is told here
    }
    keepPainting(0);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    keepPainting(0);
    std::vector<QString> codes;
    codes.reserve(entries.size());
    QHash<QString, int> rows;
    rows.reserve(static_cast<qsizetype>(entries.size()));
    int done = 0;
    for (const Entry& e : entries) {
        keepPainting(++done);
        codes.push_back(e.code);
        if (e.itemRow == 0) continue;
        auto it = rows.find(e.code.trimmed());
        if (it == rows.end()) rows.insert(e.code.trimmed(), e.itemRow);
        else if (e.itemRow < *it) *it = e.itemRow;
    }
    unitCodes_ = std::move(codes);
    unitRows_ = std::move(rows);
}

std::vector<QString> AssetForm::unitCodes() { return unitCodes_; }

int AssetForm::unitRow(const QString& code) const { return unitRows_.value(code.trimmed(), 0); }

void AssetForm::showUnitAfterSave(const QString& waitText, const QString& saved) {
    ctx_.session.msg().wait(waitText, 0, true);
    const data::LongWork painting([this] { keepPainting(0); });
    reloadUnitList();
    const std::vector<QString> codes = unitCodes();
    ctx_.session.msg().clearWait();
    ctx_.session.msg().show(saved, text::kSavedTitle, Icon::None);
    enabledF();
    if (!codes.empty()) {
        listPos_ = 0;
        muestra(codes.front());
    }
    browseButtons();
    // The boxes are read-only now: the focus rests on the screen itself,
    // never on a button that a keystroke meant for a box would press; Tab
    // goes on from the first control.
    setFocus(Qt::OtherFocusReason);
}

void AssetForm::chooseUnit(int index) {
    if (index < 0) {
        ctx_.session.msg().show(QStringLiteral("Seleccione Unidad "), QStringLiteral("Dato vacio"), Icon::Information);
        unitBox_->setFocus();
        return;
    }
    if (!unitChoiceOpen()) return;
    unit_ = static_cast<int>(unitBox_->itemData(index).toLongLong());
    ctx_.session.msg().wait(QStringLiteral(" \n  PROCESANDO...Espere por favor  \n"), 0, true);
    // A failing disk (the unit's list is a table of its own) is told, and the
    // screen stays usable.
    std::optional<data::TableError> failure;
    // The first look-up by code in a large register builds its index: the
    // windows repaint through it too.
    const data::LongWork painting([this] { keepPainting(0); });
    try {
        reloadUnitList();
        enabledF();
        const std::vector<QString> codes = unitCodes();
        if (codes.empty()) {
            // Nothing of another unit stays shown.
            cereaCampos();
            swFind_ = false;
        } else {
            listPos_ = 0;
            if (muestra(codes.front())) focusControl(ctl::kDescription);
        }
    } catch (const data::TableError& e) {
        failure = e;
        listPos_ = -1;
    }
    browseButtons();
    ctx_.session.msg().clearWait();
    if (failure)
        ctx_.session.msg().show(QStringLiteral("No se pudo leer los activos de la unidad: ") + failure->message(),
                                QStringLiteral("Error"), Icon::Stop);
}

// --- navigation -------------------------------------------------------------------

namespace {
const QString kChooseUnit = QStringLiteral("\n Seleccione Unidad Ejecutora\n");
const QString kNoneShown = QStringLiteral("\n No existe ningún activo seleccionado \n");

std::vector<QString>::const_iterator findCode(const std::vector<QString>& codes, const QString& code) {
    const QString want = code.trimmed();
    return std::find_if(codes.begin(), codes.end(), [&](const QString& c) { return c.trimmed() == want; });
}
}  // namespace

void AssetForm::first() { step(Step::First); }
void AssetForm::last() { step(Step::Last); }
void AssetForm::next() { step(Step::Next); }
void AssetForm::previous() { step(Step::Previous); }

void AssetForm::setStepping(bool on) {
    for (QPushButton* b : {bof_, skipBack_, skip_, eof_}) b->setEnabled(on);
}

void AssetForm::finishStep(bool shown, bool prints) {
    for (QPushButton* b : {go_, exitButton_}) b->setEnabled(true);
    if (prints)
        for (QPushButton* b : {actaButton_, docAltaButton_, labelButton_}) b->setEnabled(true);
    setCommandsEnabled(true);
    if (!shown) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        unitBox_->setFocus();
        return;
    }
    focusControl(ctl::kDescription);
}

void AssetForm::step(Step s) {
    // A refused step leaves the screen as it was.
    const std::vector<QString> codes = unitCodes();
    const int count = static_cast<int>(codes.size());
    int pos = -1;
    if (s == Step::First || s == Step::Last) {
        if (unit_ == 0) {
            ctx_.session.msg().transient(kChooseUnit);
            unitBox_->setFocus();
            return;
        }
        pos = s == Step::First ? (count > 0 ? 0 : -1) : count - 1;
    } else {
        if (unit_ == 0 || correA_->text().trimmed().isEmpty()) {
            ctx_.session.msg().transient(kNoneShown);
            return;
        }
        const auto it = findCode(codes, code_->text());
        if (it == codes.end()) {
            ctx_.session.msg().transient(kNoneShown);
            return;
        }
        pos = static_cast<int>(it - codes.begin()) + (s == Step::Next ? 1 : -1);
    }

    enabledF();
    if (count > 0) setStepping(true);
    // Past either end of the list the step stays on its last asset, and the
    // buttons towards that end are off.
    if (s == Step::First || (s == Step::Previous && pos < 0)) {
        bof_->setEnabled(false);
        skipBack_->setEnabled(false);
        pos = std::max(pos, s == Step::First ? -1 : 0);
    }
    if (s == Step::Last || (s == Step::Next && pos >= count)) {
        skip_->setEnabled(false);
        eof_->setEnabled(false);
        pos = std::min(pos, count - 1);
    }
    listPos_ = pos;
    const bool shown = pos >= 0 && muestra(codes[static_cast<std::size_t>(pos)]);
    finishStep(shown, true);
}

// --- the find panel ------------------------------------------------------------------

void AssetForm::openGoTo() {
    if (unit_ == 0) {
        ctx_.session.msg().transient(kChooseUnit);
        unitBox_->setFocus();
        return;
    }
    goPanel_->show();
    goPanel_->setEnabled(true);
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_}) b->setEnabled(false);
    setCommandsEnabled(false);
    exitButton_->setEnabled(true);
    goCode_->setFocus();
}

void AssetForm::acceptGoTo() {
    // Leaving the box while its search runs does not search again.
    if (inGoTo_) return;
    inGoTo_ = true;
    struct Reset {
        bool& f;
        ~Reset() { f = false; }
    } reset{inGoTo_};
    if (unit_ == 0) {
        ctx_.session.msg().transient(kChooseUnit);
        return;
    }
    if (goCode_->text().trimmed().isEmpty()) {
        ctx_.session.msg().transient(QStringLiteral("Ingrese el Código"));
        return;
    }
    // A code not in the unit keeps the panel open.
    const std::vector<QString> codes = unitCodes();
    const auto it = findCode(codes, goCode_->text());
    if (it == codes.end()) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        return;
    }
    listPos_ = static_cast<int>(it - codes.begin());
    enabledF();
    const bool shown = muestra(*it);
    setStepping(true);
    finishStep(shown, printsAfterFind());
}

void AssetForm::cancelGoTo() {
    goPanel_->hide();
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_}) b->setEnabled(true);
    setCommandsEnabled(true);
    exitButton_->setEnabled(true);
    unitBox_->setFocus();
}

}  // namespace assets
