// Showing one asset in the asset form, and the values its controls hold.
#include "AssetForm.h"
#include "FormHelpers.h"

#include "rates/RateDialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

namespace assets {

using namespace form;

// --- showing an asset ------------------------------------------------------------------

bool AssetForm::muestra(const QString& code) {
    // Kept because filling the form changes the combo; assetShown() receives the earlier index at
    // the end.
    const int kindBefore = kind_->currentIndex();
    // Codes are compared trimmed on both sides and always together with unit_, so the same code in
    // another unit does not match.
    const QString want = code.trimmed();
    auto match = [&](const Record& r) { return n(r, "NO_DISTR") == unit_ && r.str("CNO_CODIGO").trimmed() == want; };
    // The row the unit list was read from, while it still holds the asset;
    // otherwise the register is read through.
    std::optional<Record> row;
    // The remembered row number is only a hint. It must lie between 1 and recordCount(), not be
    // deleted, and still hold this unit and code; otherwise row stays empty and the search below
    // runs.
    if (const int known = unitRow(want); known > 0 && known <= items_->recordCount() && !items_->isDeleted(known)) {
        Record r = items_->read(known);
        if (match(r)) row = std::move(r);
    }
    if (!row) row = firstRow(*items_, match);
    if (!row) {
        // No control has been touched yet, so a failed lookup leaves the previous asset on the
        // form. Callers can test the return value or swFind_.
        swFind_ = false;
        return false;
    }
    swFind_ = true;
    const Record& a = *row;
    // Folder, name and extension are joined with only the dot added: "FOTOS/" + "A1" + "JPG" gives
    // "FOTOS/A1.JPG", so the folder must bring its own separator. Three blank fields still give
    // ".", which is why each field is tested again below.
    const QString stored = a.str("RUTA_IMAGE").trimmed() + a.str("NOM_IMAGE").trimmed() + QLatin1Char('.') +
                           a.str("EXT_IMAGE").trimmed();
    origen_ = storedPictureOnDisk(stored);
    if (!a.str("RUTA_IMAGE").trimmed().isEmpty() && !a.str("NOM_IMAGE").trimmed().isEmpty() &&
        !a.str("EXT_IMAGE").trimmed().isEmpty() && !origen_.isEmpty()) {
        rutaImage_ = origen_;
        setPictureShown(origen_);
    } else {
        rutaImage_.clear();
        setPictureShown(QString());
    }

    code_->setText(a.str("CNO_CODIGO"));
    setReceipt(n(a, "NO_RECE"));
    placa_->setText(a.str("CNO_PLACA"));
    estado_box_->setText(a.str("ESTADO"));
    const long long kind = n(a, "TIPO_ALTA");
    // TIPO_ALTA 1 selects index 0, anything above 1 selects index 1, and 0 or less selects nothing
    // (-1). kindApplied_ is the index plus one, so it becomes 0 when nothing is selected.
    kind_->setCurrentIndex(kind == 1 ? 0 : (kind > 1 ? 1 : -1));
    kindApplied_ = kind_->currentIndex() + 1;
    date_->setText(dmy(a.date("FE_HIS")));
    // The members hold the values as read and the boxes only a formatted text. entry() takes the
    // members, so formatting to 6 or 2 decimals does not reach the entry.
    ufv_ = a.num("UFV_HIS");
    rate_ = a.num("TASA_HIS");
    ufvBox_->setText(ufv_.toString(6));
    rateBox_->setText(rate_.toString(2));
    // Only MONEDA 2 picks the VAL_SUS and DA_SUS amounts; any other value, 0 included, counts as
    // currency 1 and picks VAL_BS and DA_BS.
    const bool usd = n(a, "MONEDA") == 2;
    currency_->setCurrentIndex(usd ? 1 : 0);
    boxCurrency_ = storedCurrency_ = usd ? 2 : 1;
    setCurrencyLabels(usd ? 2 : 1);
    const Decimal v = usd ? a.num("VAL_SUS") : a.num("VAL_BS");
    const Decimal d = usd ? a.num("DA_SUS") : a.num("DA_BS");
    setAmountBox(value_, v);
    setAmountBox(depreciation_, d);
    // The residual is derived, not read: a value of 1000 with a depreciation of 250 shows 750.
    setAmountBox(residual_, v - d);
    // Both currencies are kept whatever the boxes show, because the prints in mode 0 take their
    // amounts from here.
    shownAmounts_ = Amounts{a.num("VAL_BS"), a.num("DA_BS"), a.num("VAL_SUS"), a.num("DA_SUS")};
    quantity_->setText(QStringLiteral("1"));
    setCorrelatives(a.str("CORRE"));
    life_->setText(QString::number(n(a, "VIDUTILM")));
    // A remaining life of 0 falls back to the full life: VIDUTILM 48 shows 48 when VIDRESTM_H is
    // 0, and 12 when it is 12.
    remaining_->setText(QString::number(n(a, "VIDRESTM_H") ? n(a, "VIDRESTM_H") : n(a, "VIDUTILM")));
    coef_->setText(a.num("COEFICIENT").toString(2));
    descrip_->setPlainText(a.str("DESCRIP").trimmed());

    // Fills the boxes of one catalog. A record that was not found shows number 0 and a blank name,
    // which also wipes what the previous asset left there. The cargo box is tested because a
    // catalog may have none.
    auto show = [&](Catalog c, const std::optional<Record>& found, const char* numberField, const char* nameField) {
        CatalogBoxes& b = boxes(c);
        b.number->setText(found ? QString::number(n(*found, numberField)) : QStringLiteral("0"));
        b.name->setText(found ? found->str(QString::fromLatin1(nameField)).trimmed() : QString());
        if (b.cargo) b.cargo->setText(found ? found->str("CARGO").trimmed() : QString());
    };
    // Places are nested, so a number is matched only within its parents: a nucleo needs the unit
    // too, a ugral the unit and nucleo, and a ubica all three above it.
    const long long unit = n(a, "NO_DISTR"), city = n(a, "NO_NUCLEO"), bld = n(a, "NO_UGRAL");
    show(Catalog::Finan, firstRow(*finan_, [&](const Record& r) { return n(r, "NO_FINAN") == n(a, "NO_FINAN"); }),
         "NO_FINAN", "NOM_FINAN");
    const auto rub = firstRow(*rubro_, [&](const Record& r) { return n(r, "NO_RUBRO") == n(a, "NO_RUBRO"); });
    show(Catalog::Rubro, rub, "NO_RUBRO", "NOM_RUBRO");
    // A missing rubro leaves these boxes blank, so "NO" always comes from a record that was found.
    depreciar_->setText(rub ? (rub->flag("DEPRECIAR") ? QStringLiteral("SI") : QStringLiteral("NO")) : QString());
    actualizar_->setText(rub ? (rub->flag("ACTUALIZAR") ? QStringLiteral("SI") : QStringLiteral("NO")) : QString());
    prefix_->setText(rub ? rub->str("PREFIJO_CD").trimmed() + QStringLiteral(" -") : QString());
    show(Catalog::Srubro, firstRow(*srubro_, [&](const Record& r) {
             return n(r, "NO_RUBRO") == n(a, "NO_RUBRO") && n(r, "NO_SRUBRO") == n(a, "NO_SRUBRO");
         }),
         "NO_SRUBRO", "NOM_SRUBRO");
    show(Catalog::Ubica, firstRow(*ubica_, [&](const Record& r) {
             return n(r, "NO_DISTR") == unit && n(r, "NO_NUCLEO") == city && n(r, "NO_UGRAL") == bld &&
                    n(r, "NO_UBICA") == n(a, "NO_UBICA");
         }),
         "NO_UBICA", "NOM_UBICA");
    // Both responsible persons come from the same table: this one is found through NO_RESPO, the
    // next through the asset's NO_RESPOA.
    show(Catalog::Respo, firstRow(*respo_, [&](const Record& r) { return n(r, "NO_RESPO") == n(a, "NO_RESPO"); }),
         "NO_RESPO", "NOM_RESPO");
    show(Catalog::RespoA, firstRow(*respo_, [&](const Record& r) { return n(r, "NO_RESPO") == n(a, "NO_RESPOA"); }),
         "NO_RESPO", "NOM_RESPO");
    show(Catalog::Ugral, firstRow(*ugral_, [&](const Record& r) {
             return n(r, "NO_DISTR") == unit && n(r, "NO_NUCLEO") == city && n(r, "NO_UGRAL") == bld;
         }),
         "NO_UGRAL", "NOM_UGRAL");
    show(Catalog::Nucleo, firstRow(*nucleo_, [&](const Record& r) {
             return n(r, "NO_DISTR") == unit && n(r, "NO_NUCLEO") == city;
         }),
         "NO_NUCLEO", "NOM_NUCLEO");
    show(Catalog::Divi, firstRow(*divi_, [&](const Record& r) { return n(r, "NO_DIVI") == n(a, "NO_DIVI"); }),
         "NO_DIVI", "NOM_DIVI");

    for (QWidget* w : std::initializer_list<QWidget*>{dateButton_, ufvButton_, rateButton_, estadoList_, unitBox_,
                                                      descrip_})
        w->setEnabled(false);
    // The catalog buttons go off in every mode. A screen that needs one must switch it on again
    // after showing the asset, as the disposal does for RespoA.
    for (auto& b : boxes_) {
        b.pick->setEnabled(false);
        b.add->setEnabled(false);
    }
    // Mode 0 locks the entry boxes as well; in other modes their state is left as it was.
    if (mode_ == 0)
        for (QWidget* w : std::initializer_list<QWidget*>{code_, placa_, receipt_, kind_, date_, ufvBox_, rateBox_,
                                                          currency_, value_, depreciation_, residual_, life_,
                                                          remaining_})
            w->setEnabled(false);

    homeCursors();
    // The picture is scaled to the label's present size with its proportions kept. When make()
    // gives no path the label is cleared, so the bars of the previous asset do not stay in view.
    if (!code_->text().trimmed().isEmpty()) {
        const QString p = barcode_.make(code_->text(), false);
        if (!p.isEmpty()) {
            lcImage_ = p;
            QPixmap bars(p);
            barcodeImage_->setPixmap(bars.scaled(barcodeImage_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        } else {
            barcodeImage_->clear();
        }
    }
    // Called last, when the controls already hold the new asset.
    assetShown(kindBefore);
    return true;
}

// --- values ---------------------------------------------------------------------------

AssetEntry AssetForm::entry() const {
    // A snapshot taken from the controls, not from the register, so it includes whatever was typed
    // or picked since the asset was shown. Each call reads everything again.
    AssetEntry e;
    // With no unit selected, unit and unitName keep the defaults of AssetEntry.
    if (unitBox_->currentIndex() >= 0) {
        e.unit = static_cast<int>(unitBox_->currentData().toLongLong());
        e.unitName = unitBox_->currentText().trimmed();
    }
    e.code = code_->text();
    e.receipt = integerOf(receipt_);
    // The combo index plus one: 1 or 2 for a chosen type, 0 when none is selected.
    e.kind = kind_->currentIndex() + 1;
    e.date = rates::dateOfBox(date_);
    e.ufv = ufv_;
    e.rate = rate_;
    // During a full change the boxes hold their amounts in the currency they
    // were last converted to.
    e.currency = mode_ == 2 ? boxCurrency_ : currency_->currentIndex() + 1;
    e.value = numberOf(value_);
    e.depreciation = numberOf(depreciation_);
    // Reads the number and name boxes of one catalog; the name is taken untrimmed.
    auto cat = [this](Catalog c, long long& number, QString& name) {
        number = integerOf(boxes(c).number);
        name = boxes(c).name->text();
    };
    cat(Catalog::Rubro, e.rubro, e.rubroName);
    cat(Catalog::Srubro, e.srubro, e.srubroName);
    cat(Catalog::Nucleo, e.nucleo, e.nucleoName);
    cat(Catalog::Ugral, e.ugral, e.ugralName);
    cat(Catalog::Ubica, e.ubica, e.ubicaName);
    cat(Catalog::Divi, e.divi, e.diviName);
    cat(Catalog::Finan, e.finan, e.finanName);
    cat(Catalog::Respo, e.respo, e.respoName);
    cat(Catalog::RespoA, e.respoA, e.respoAName);
    e.respoCargo = boxes(Catalog::Respo).cargo->text();
    e.respoACargo = boxes(Catalog::RespoA).cargo->text();
    e.depreciar = depreciar_->text();
    e.actualizar = actualizar_->text();
    e.coefficient = numberOf(coef_);
    e.life = static_cast<int>(integerOf(life_));
    e.remaining = static_cast<int>(integerOf(remaining_));
    e.estado = estado_box_->text();
    e.placa = placa_->text();
    e.description = descrip_->toPlainText();
    e.quantity = static_cast<int>(integerOf(quantity_));
    e.corre1 = correA_->text();
    e.corre2 = correB_->text();
    // origen_ counts only while the picture label carries a path; a path found on disk but not on
    // show is not reported.
    e.picture = picture_->property("path").toString().isEmpty() ? QString() : origen_;
    return e;
}

// Hands the dialogs the unit and the place now in the boxes. The unit number comes from unit_ but
// its name from the combo, which gives an empty name when nothing is selected.
DialogContext AssetForm::dialogContext() const {
    DialogContext c;
    c.unit = unit_;
    c.unitName = unitBox_->currentIndex() >= 0 ? unitBox_->currentText().trimmed() : QString();
    c.nucleo = integerOf(boxes(Catalog::Nucleo).number);
    c.nucleoName = boxes(Catalog::Nucleo).name->text().trimmed();
    c.ugral = integerOf(boxes(Catalog::Ugral).number);
    c.ugralName = boxes(Catalog::Ugral).name->text().trimmed();
    c.rubrox = rubrox_;
    c.rubro = rubroU_;
    c.rubroName = rubroUName_;
    return c;
}

}  // namespace assets
