#include "DisposalScreen.h"

#include "DisposalDialog.h"
#include "Documents.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace assets {

using shell::Icon;
using shell::Notice;

DisposalScreen::DisposalScreen(const shell::ScreenContext& ctx, QWidget* parent) : AssetForm(ctx, parent) {
    setObjectName("af_bajas");
}

QString DisposalScreen::titleText() { return disposalTitle(monthState(*ctrlm_)); }

void DisposalScreen::addCommandButtons(QHBoxLayout* footer) {
    bajaButton_ = addFooterButton(footer, "Cmd_Del", QStringLiteral("&Baja"), QStringLiteral("Dar de baja el Activo"));
    connect(bajaButton_, &QPushButton::clicked, this, &DisposalScreen::dispose);
}

void DisposalScreen::setCommandsEnabled(bool on) {
    if (bajaButton_) bajaButton_->setEnabled(on);
}

void DisposalScreen::startScreen() {
    try {
        if (data::Table::exists(ctx_.session.folder, kBaja)) baja_ = data::Table::open(ctx_.session.folder, kBaja);
    } catch (const data::TableError& e) {
        ctx_.session.msg().show(e.message(), QStringLiteral("Error"), Icon::Stop);
    }
    month_ = monthState(*ctrlm_);
    // Only the unit combo, Salir and Zoom are usable, and the barcode
    // picture waits for the first asset.
    hideBarcodeUntilShown();
}

// --- states ---------------------------------------------------------------------------

void DisposalScreen::readOnlyState() {
    zoomButton_->setEnabled(true);
    barcodeImage_->show();
    // While the chosen unit holds no asset (none from the start, or its last
    // one disposed of) another unit can be chosen: nothing else is left to
    // do on this one.
    unitBox_->setEnabled(unitChoiceOpen());
}

bool DisposalScreen::unitChoiceOpen() const {
    return unit_ == 0 || const_cast<DisposalScreen*>(this)->unitCodes().empty();
}

void DisposalScreen::assetShown(int kindBefore) {
    // A type of addition other than 1 or 2 leaves the type shown before.
    if (kind_->currentIndex() < 0) kind_->setCurrentIndex(kindBefore);
    // No barcode picture for this code: none shown, none kept.
    if (code_->text().trimmed().isEmpty() || barcode_.make(code_->text(), false).isEmpty()) {
        barcodeImage_->clear();
        lcImage_.clear();
    }
}

// --- the disposal -----------------------------------------------------------------------------------

std::optional<DisposalChoice> DisposalScreen::askInDialog(const QDate& additionDate) {
    if (asker_) return asker_(additionDate);
    DisposalDialog d(ctx_.session, *ctrlm_, baja_.get(), additionDate, this);
    d.exec();
    return d.choice();
}

void DisposalScreen::dispose() {
    shell::Session& s = session();
    const AssetEntry shown = entry();
    if (auto n = disposalRefusal(monthState(*ctrlm_), shown)) {
        showNotice(*n);
        return;
    }
    const QDate additionDate = shown.date;   // TxtFe_Rece_
    const QString code = shown.code.trimmed();

    // The unit's assets again: the shown one must still be there.
    reloadUnitList();
    const std::vector<QString> codes = unitCodes();
    const auto it = std::find_if(codes.begin(), codes.end(), [&](const QString& c) { return c.trimmed() == code; });
    if (it == codes.end()) {
        s.msg().transient(text::kNoneSelected);
        showUnitWithout(code, codes);
        return;
    }
    const QString following = (it + 1 != codes.end() ? *(it + 1) : codes.front()).trimmed();

    boxes(Catalog::RespoA).pick->setEnabled(true);
    const std::optional<DisposalChoice> choice = askInDialog(additionDate);
    if (!choice) return;
    if (!s.msg().ask(QStringLiteral("Desea dar de baja  Realmente ?"), QStringLiteral("Activos fijos"))) {
        s.msg().show(QStringLiteral("NO FUE DADO DE BAJA EL ACTIVO FIJO "), QStringLiteral("Baja de Datos"), Icon::None);
        return;
    }
    const AssetEntry atDisposal = entry();   // the authoriser may have been picked again

    const int openMonthNo = month_.open ? month_.open->month : 0;
    RecordedDisposal done;
    try {
        auto r = recordDisposal(DisposalTables{*bajas_, *itemm_, *items_, *recep_}, atDisposal, *choice, openMonthNo,
                                s.msg());
        if (auto* n = std::get_if<Notice>(&r)) {
            s.msg().show(*n);
            // Refused because another workstation disposed of it first: the
            // gone asset leaves the screen.
            reloadUnitList();
            const std::vector<QString> now = unitCodes();
            if (std::none_of(now.begin(), now.end(), [&](const QString& c) { return c.trimmed() == code; }))
                showUnitWithout(code, now);
            return;
        }
        done = std::get<RecordedDisposal>(r);
    } catch (const data::TableError& err) {
        s.msg().show(err.message(), QStringLiteral("Error"), Icon::Stop);
        return;
    }
    s.msg().show(QStringLiteral("Activo dado de Baja"), QStringLiteral("Activo Fijo"), Icon::None);

    // The row just appended: the register may hold an older disposal of a
    // reused code.
    data::Record row;
    if (done.bajasRecno > 0) row = bajas_->read(done.bajasRecno);
    const DisposalDocument doc = documentAfterDisposal(atDisposal, *choice, done.number, row);
    if (s.msg().ask(QStringLiteral("DESEA VISUALIZAR EL DOCUMENTO DE BAJA ? "),
                    QStringLiteral("Impresión del Documento de Baja")))
        printDocument(doc);
    raise();
    activateWindow();

    reloadUnitList();
    enabledF();
    // The unit's last asset gone: nothing is left to show, print or dispose
    // of; another unit can be chosen.
    if (unitCodes().empty() || !muestra(following)) {
        cereaCampos();
        return;
    }
    browseButtons();
}

void DisposalScreen::showUnitWithout(const QString& gone, const std::vector<QString>& codes) {
    // The asset after the gone one in code order, or the first; none left:
    // nothing shown.
    const auto next = std::find_if(codes.begin(), codes.end(), [&](const QString& c) { return c.trimmed() > gone; });
    enabledF();
    if (codes.empty() || !muestra((next != codes.end() ? *next : codes.front()).trimmed())) cereaCampos();
    browseButtons();
}

void DisposalScreen::printDocument(const DisposalDocument& d) {
    print::Variables vars = headerVariables(ctx_.session);
    vars.merge(disposalVariables(d, codig_.get()));
    print::TableRows rows(*codig_);
    if (printer_) printer_(kDocBajaLayout, rows, vars, print::Output::PreviewThenPrint);
    else print::printLayout(kDocBajaLayout, rows, vars, print::Output::PreviewThenPrint, ctx_.session.msg(), this);
}

}  // namespace assets
