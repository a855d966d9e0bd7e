// The asset form's browsing: the unit's asset list, the unit choice, the
// steps through the list in code order and the find panel.
#include "AssetForm.h"
#include "FormHelpers.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace assets {

using data::Decimal;
using data::Record;
using data::Table;
using shell::Icon;
using shell::Notice;
using shell::Session;
using namespace form;

// --- the unit's asset list ---------------------------------------------------------

void AssetForm::reloadUnitList() {
    Table& list = unitList_->table();
    list.zap();
    items_->forEach([&](int, const Record& r) {
        if (r.num("NO_DISTR").toLongLong() == unit_) list.append(r);
        return true;
    });
    listPos_ = -1;
}

std::vector<QString> AssetForm::unitCodes() {
    std::vector<QString> out;
    if (!unitList_) return out;
    Table& list = unitList_->table();
    for (int rec : list.ordered(QStringLiteral("CNO_CODIGO"))) out.push_back(list.read(rec).str("CNO_CODIGO"));
    return out;
}

void AssetForm::chooseUnit(int index) {
    if (index < 0) {
        ctx_.session.msg().show(QStringLiteral("Seleccione Unidad "), QStringLiteral("Dato vacio"), Icon::Information);
        unitBox_->setFocus();
        return;
    }
    enabledF();
    unit_ = static_cast<int>(unitBox_->itemData(index).toLongLong());
    ctx_.session.msg().wait(QStringLiteral(" \n  PROCESANDO...Espere por favor  \n"), 0, true);
    reloadUnitList();
    const std::vector<QString> codes = unitCodes();
    if (!codes.empty()) {
        listPos_ = 0;
        if (muestra(codes.front())) focusControl(ctl::kDescription);
    }
    browseButtons();
    ctx_.session.msg().clearWait();
}

// --- navigation -------------------------------------------------------------------

void AssetForm::moveTo(int pos) {
    const std::vector<QString> codes = unitCodes();
    if (codes.empty() || pos < 0 || pos >= static_cast<int>(codes.size())) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        unitBox_->setFocus();
        return;
    }
    listPos_ = pos;
    if (!muestra(codes[static_cast<std::size_t>(pos)])) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        unitBox_->setFocus();
        return;
    }
    focusControl(ctl::kDescription);
}

void AssetForm::first() {
    if (unit_ == 0) {
        ctx_.session.msg().transient(QStringLiteral("\n Seleccione Unidad Ejecutora\n"));
        unitBox_->setFocus();
        return;
    }
    skip_->setEnabled(true);
    eof_->setEnabled(true);
    bof_->setEnabled(false);
    skipBack_->setEnabled(false);
    moveTo(0);
}

void AssetForm::last() {
    if (unit_ == 0) {
        ctx_.session.msg().transient(QStringLiteral("\n Seleccione Unidad Ejecutora\n"));
        unitBox_->setFocus();
        return;
    }
    bof_->setEnabled(true);
    skipBack_->setEnabled(true);
    skip_->setEnabled(false);
    eof_->setEnabled(false);
    moveTo(static_cast<int>(unitCodes().size()) - 1);
}

void AssetForm::next() {
    const QString none = QStringLiteral("\n No existe ningún activo seleccionado \n");
    if (unit_ == 0 || correA_->text().trimmed().isEmpty()) {
        ctx_.session.msg().transient(none);
        return;
    }
    for (QPushButton* b : {bof_, skipBack_, skip_, eof_}) b->setEnabled(true);
    const std::vector<QString> codes = unitCodes();
    const auto it = std::find_if(codes.begin(), codes.end(),
                                 [&](const QString& c) { return c.trimmed() == code_->text().trimmed(); });
    if (it == codes.end()) {
        ctx_.session.msg().transient(none);
        return;
    }
    int pos = static_cast<int>(it - codes.begin()) + 1;
    if (pos >= static_cast<int>(codes.size())) {
        skip_->setEnabled(false);
        eof_->setEnabled(false);
        pos = static_cast<int>(codes.size()) - 1;
    }
    moveTo(pos);
}

void AssetForm::previous() {
    const QString none = QStringLiteral("\n No existe ningún activo seleccionado \n");
    if (unit_ == 0 || correA_->text().trimmed().isEmpty()) {
        ctx_.session.msg().transient(none);
        return;
    }
    for (QPushButton* b : {bof_, skipBack_, skip_, eof_}) b->setEnabled(true);
    const std::vector<QString> codes = unitCodes();
    const auto it = std::find_if(codes.begin(), codes.end(),
                                 [&](const QString& c) { return c.trimmed() == code_->text().trimmed(); });
    if (it == codes.end()) {
        ctx_.session.msg().transient(none);
        return;
    }
    int pos = static_cast<int>(it - codes.begin()) - 1;
    if (pos < 0) {
        bof_->setEnabled(false);
        skipBack_->setEnabled(false);
        pos = 0;
    }
    moveTo(pos);
}

void AssetForm::openGoTo() {
    if (unit_ == 0) {
        ctx_.session.msg().transient(QStringLiteral("\n Seleccione Unidad Ejecutora\n"));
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
    if (unit_ == 0) {
        ctx_.session.msg().transient(QStringLiteral("\n Seleccione Unidad Ejecutora\n"));
        return;
    }
    const QString want = goCode_->text().trimmed();
    if (want.isEmpty()) {
        ctx_.session.msg().transient(QStringLiteral("Ingrese el Código"));
        return;
    }
    const std::vector<QString> codes = unitCodes();
    const auto it = std::find_if(codes.begin(), codes.end(), [&](const QString& c) { return c.trimmed() == want; });
    if (it == codes.end()) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        return;
    }
    listPos_ = static_cast<int>(it - codes.begin());
    if (!muestra(*it)) {
        ctx_.session.msg().show(text::kNotFound, text::kNotFoundTitle, Icon::None);
        unitBox_->setFocus();
        return;
    }
    goPanel_->hide();
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_}) b->setEnabled(true);
    setCommandsEnabled(true);
    exitButton_->setEnabled(true);
    focusControl(ctl::kDescription);
}

void AssetForm::cancelGoTo() {
    goPanel_->hide();
    for (QPushButton* b : {bof_, skipBack_, go_, skip_, eof_}) b->setEnabled(true);
    setCommandsEnabled(true);
    exitButton_->setEnabled(true);
    unitBox_->setFocus();
}

}  // namespace assets
