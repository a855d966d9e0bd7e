// The asset form's field handlers: the date and its rates, the currency,
// the type of addition, the code, the lives and amounts, the condition, the
// catalog pickers and quick-adds, and the picture.
#include "AssetForm.h"
#include "FormHelpers.h"

#include "ModifyRules.h"
#include "rates/RateDialogs.h"
#include "data/Rates.h"
#include "shell/FieldBoxes.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace assets {

using namespace form;

// --- the date, the rates and the currency --------------------------------------------------

std::optional<shell::Notice> AssetForm::invalidDate() const { return shell::invalidDate(date_); }

// Checks the date box when it is left and returns false if it was refused. The month and period
// tests are separate, so one date can bring two messages: with March open in a 2024 period,
// 15/04/2023 fails both. The rates are looked up and shown whatever the outcome, so the two rate
// boxes follow the date typed even when it is refused.
bool AssetForm::leaveDate() {
    const QDate d = rates::dateOfBox(date_);
    const Session& s = ctx_.session;
    const QString range = dmy(s.fecha_inie) + QStringLiteral("  -  ") + dmy(s.fecha_fine);
    bool ok = true;
    const auto open = openMonth(*ctrlm_);
    const auto invalid = invalidDate();
    if (invalid) {
        // A day that does not exist: said once, before the month and the period.
        s.msg().show(*invalid);
        // A missing date counts as month 0 here, so it is told apart from the open month without
        // asking an invalid QDate for its month.
        ok = false;
    } else if (open && open->month != (d.isValid() ? d.month() : 0)) {
        s.msg().show(QStringLiteral("!!!ERROR El Mes Vigente es ") + open->name, text::kAdditionDateTitle, Icon::Stop);
        ok = false;
    } else if (!open) {
        s.msg().show(QStringLiteral("!!!ERROR El periodo ") + range + QStringLiteral(" ya fue cerrado "),
                     text::kAdditionDateTitle, Icon::None);
        ok = false;
    }
    // The month test compares no year: with March open, 15/03 of another year passes it and is
    // stopped here. A date already refused as nonexistent skips this test and gets no second
    // message.
    if (!invalid && (!d.isValid() || d < s.fecha_inie || d > s.fecha_fine)) {
        s.msg().show(QStringLiteral("La fecha no corresponde al periodo   ") + range, QStringLiteral("Fecha de Compra"),
                     Icon::Stop);
        ok = false;
    }
    rate_ = rates::exchangeRateOn(*cnTc_, d);
    ufv_ = rates::ufvOn(*cnUfv_, d);
    rateBox_->setText(rate_.toString(2));
    ufvBox_->setText(ufv_.toString(6));
    return ok;
}

// Opens the calendar beside the date button and takes the day chosen. The button's position is
// mapped into the form's coordinates first, because the button may sit inside a group box and its
// own x and y would then be relative to that. A cancelled calendar returns before anything
// changes. The day is not checked against the month or the period here; that is the work of
// leaveDate.
void AssetForm::pickDate() {
    const QPoint at = dateButton_->mapTo(this, QPoint(0, 0));
    QDate chosen;
    if (!dialogs_->calendar(x() + at.x(), y() + 30 + at.y(), chosen, this)) return;
    date_->setText(dmy(chosen));
    date_->setFocus();
    ufv_ = rates::ufvOn(*cnUfv_, chosen);
    rate_ = rates::exchangeRateOn(*cnTc_, chosen);
    ufvBox_->setText(ufv_.toString(6));
    rateBox_->setText(rate_.toString(2));
}

// Opens the dialog for one day's UFV or exchange rate, as the flag says, then reads the value back
// from the table. The date must exist, a month must be open and the day must lie in the session's
// period. Unlike leaveDate it stops at the first failure, so one message at most comes before the
// dialog.
void AssetForm::oneDate(bool ufv) {
    const Session& s = ctx_.session;
    const QDate d = rates::dateOfBox(date_);
    if (auto n = invalidDate()) {
        s.msg().show(*n);
        date_->setFocus();
        return;
    }
    const QString range = dmy(s.fecha_inie) + QStringLiteral("  -  ") + dmy(s.fecha_fine);
    if (!d.isValid()) {
        s.msg().show(QStringLiteral("Ingrese la fecha"), QStringLiteral("Fecha de alta"), Icon::None);
        date_->setFocus();
        return;
    }
    if (!openMonth(*ctrlm_)) {
        s.msg().show(QStringLiteral("!!!ERROR El periodo ") + range + QStringLiteral(" ya fue cerrado "),
                     text::kAdditionDateTitle, Icon::None);
        return;
    }
    if (d < s.fecha_inie || d > s.fecha_fine) {
        s.msg().show(QStringLiteral("La fecha no corresponde al periodo   ") + range,
                     QStringLiteral("Fecha del Comprobante"), Icon::Stop);
        date_->setFocus();
        return;
    }
    ctx_.session.cod_cta_ = QString(10, u' ');
    Table& table = ufv ? *cnUfv_ : *cnTc_;
    const QString r = dialogs_->oneDate(ufv, table, d, ufv ? ufv_ : rate_, this);
    // An asterisk is the answer that nothing was accepted: the rate held and its box stay as they
    // were.
    if (r.trimmed() == QLatin1String("*")) return;
    // The value shown is read from the table by date, not taken from the dialog's answer. If the
    // day has no row, v keeps its default value and that is what goes into the rate and its box
    // after the message.
    const std::vector<int> rows = rates::rowsOfDate(table, d);
    Decimal v;
    if (rows.empty()) {
        s.msg().show(QStringLiteral("Fecha inexistente"), QStringLiteral("Fecha de alta"), Icon::None);
    } else {
        v = table.read(rows.front()).num(ufv ? rates::kUfvField : rates::kTcField);
    }
    if (ufv) {
        ufv_ = v;
        ufvBox_->setText(v.toString(6));
        ufvButton_->setFocus();
    } else {
        rate_ = v;
        rateBox_->setText(v.toString(2));
        rateButton_->setFocus();
    }
}

// Only 1 stands for bolivianos; whatever else is passed gives the dollar captions, so callers
// settle the number first.
void AssetForm::setCurrencyLabels(int currency) {
    const QString unitText = currency == 1 ? QStringLiteral("  (Bs)") : QStringLiteral("  (USD)");
    lblVi_->setText(QStringLiteral("Valor Inicial") + unitText);
    lblDa_->setText(QStringLiteral("Dep. Acumulada") + unitText);
    lblVr_->setText(QStringLiteral("Valor Residual") + unitText);
}

// Converts the amounts when another currency is chosen. List positions start at 0 and currency
// numbers at 1, hence the +1 here and the -1 when the list is put back. boxCurrency_ tells which
// currency the boxes are in now, and it changes only together with them; otherwise the next
// conversion would start from the wrong unit.
bool AssetForm::chooseCurrency() {
    const int chosen = currency_->currentIndex() + 1;
    const BoxAmounts boxes{numberOf(value_), numberOf(depreciation_), boxCurrency_};
    auto r = currencyChange(boxes, chosen, storedCurrency_, rate_);
    bool ok = true;
    if (auto* n = std::get_if<Notice>(&r)) {
        ctx_.session.msg().show(*n);
        // A refused change puts the list back on the currency the boxes still hold, so list,
        // amounts and captions agree again.
        currency_->setCurrentIndex(boxCurrency_ - 1);
        ok = false;
    } else {
        const BoxAmounts& now = std::get<BoxAmounts>(r);
        // Choosing the same currency again rewrites no box. After a real change the residual is
        // computed from the two converted amounts instead of being converted itself, so it stays
        // their exact difference before the box formats it.
        if (now.currency != boxCurrency_) {
            boxCurrency_ = now.currency;
            setAmountBox(value_, now.value);
            setAmountBox(depreciation_, now.depreciation);
            setAmountBox(residual_, now.value - now.depreciation);
        }
    }
    setCurrencyLabels(boxCurrency_);
    return ok;
}

// Outside mode 2 nothing is converted: the list has to stand on bolivianos, number 1, and any
// other choice returns false. The captions still follow the list, so a refused choice of dollars
// shows (USD) until it is corrected.
bool AssetForm::leaveCurrency() {
    // A full change: passing through the list changes nothing; another
    // currency converts the amounts.
    if (mode_ == 2) return chooseCurrency();
    const Session& s = ctx_.session;
    bool ok = true;
    const int v = currency_->currentIndex() + 1;
    if (v == 0) {
        s.msg().show(QStringLiteral("Seleccione moneda"), kAddTitle, Icon::Stop);
        ok = false;
    }
    if (v != 1) {
        s.msg().show(QStringLiteral("Debe seleccionar moneda bolivianos"), kAddTitle, Icon::Stop);
        ok = false;
    }
    setCurrencyLabels(v == 1 ? 1 : 2);
    return ok;
}

// Applies the type of addition. Type 1 locks both life boxes and the accumulated depreciation, and
// type 2 opens them. Returns false when no type is chosen.
bool AssetForm::leaveKind() {
    const Session& s = ctx_.session;
    const int v = kind_->currentIndex() + 1;
    if (v == 0) s.msg().show(QStringLiteral("Seleccione Tipo de Alta"), kAddTitle, Icon::Stop);
    if (v == 1 || v == 2) {
        // Runs on each leave, even when the type is unchanged, so the enabled state of the three
        // boxes is set again from the list every time.
        for (QWidget* w : std::initializer_list<QWidget*>{life_, remaining_, depreciation_}) w->setEnabled(v == 2);
        // The condition follows a change of the type only: leaving the list
        // on the type it already had keeps the condition chosen.
        if (v != kindApplied_) estado_box_->setText(v == 1 ? QStringLiteral("NUEVO") : QString());
        kindApplied_ = v;
        return true;
    }
    s.msg().show(QStringLiteral("ERROR!!! en tipo de alta"), kAddTitle, Icon::Stop);
    return false;
}

// Checks the code in mode 1 and accepts it unread in the other modes. The code itself is tested
// first, then whether the chosen picture can go with it.
bool AssetForm::leaveCode() {
    if (mode_ != 1) return true;
    if (auto n = codeBoxCheck(code_->text(), *items_, *altas_, *recep_)) {
        ctx_.session.msg().show(*n);
        return false;
    }
    // A picture chosen before the code was typed is filed under the code.
    const QString shown = picture_->property("path").toString();
    // origen_ is passed on only while a picture is displayed. With none displayed an empty path
    // goes in its place, so a source file left from an earlier choice does not count.
    if (auto n = pictureCodeRefusal(code_->text(), imageFolder(), shown.isEmpty() ? QString() : origen_)) {
        ctx_.session.msg().show(*n);
        return false;
    }
    return true;
}

// Warns when the remaining life exceeds the whole life, such as 60 months left out of 48. It
// returns nothing, so the focus is not held back by it.
void AssetForm::leaveLife() {
    if (integerOf(life_) < integerOf(remaining_)) ctx_.session.msg().transient(QStringLiteral("Error en vida util "));
}

// Reads the two amounts, writes them back in the box format and derives the residual: 1000 less
// 250 shows 750. The boxes are rewritten before the check for negative amounts, so a refused
// amount stays visible for correction. Only the two amounts of the temporary entry are filled in
// for that check.
bool AssetForm::leaveAmount() {
    const Decimal v = numberOf(value_), d = numberOf(depreciation_);
    setAmountBox(value_, v);
    setAmountBox(depreciation_, d);
    setAmountBox(residual_, v - d);
    AssetEntry amounts;
    amounts.value = v;
    amounts.depreciation = d;
    if (auto n = negativeAmountRefusal(amounts)) {
        ctx_.session.msg().show(*n);
        return false;
    }
    return true;
}

void AssetForm::chooseCondition(int row) {
    // A row of -1 means no selection and leaves the condition text alone.
    if (row >= 0) estado_box_->setText(estadoList_->itemText(row).trimmed());
}

// --- catalogs -------------------------------------------------------------------------------

bool AssetForm::fillCategory(long long code) {
    const auto row = firstRow(*rubro_, [&](const Record& r) { return n(r, "NO_RUBRO") == code; });
    CatalogBoxes& b = boxes(Catalog::Rubro);
    // A life whose months the register cannot hold is not taken.
    const auto tooLong = row ? categoryLifeRefusal(n(*row, "VIDAUTIL")) : std::nullopt;
    if (tooLong) ctx_.session.msg().show(*tooLong);
    if (!row || tooLong) {
        rubrox_ = rubroU_ = 0;
        rubroUName_.clear();
        prefix_->clear();
        b.number->setText(QStringLiteral("0"));
        b.name->clear();
        return false;
    }
    rubrox_ = rubroU_ = n(*row, "NO_RUBRO");
    rubroUName_ = row->str("NOM_RUBRO").trimmed();
    depreciar_->setText(row->flag("DEPRECIAR") ? QStringLiteral("SI") : QStringLiteral("NO"));
    actualizar_->setText(row->flag("ACTUALIZAR") ? QStringLiteral("SI") : QStringLiteral("NO"));
    // The catalog's life is multiplied by 12 for boxes that hold months: a life of 4 gives 48. The
    // remaining life starts equal to the whole life.
    const long long months = n(*row, "VIDAUTIL") * 12;
    life_->setText(QString::number(months));
    remaining_->setText(QString::number(months));
    coef_->setText(row->num("COEFICIENT").toString(2));
    prefix_->setText(row->str("PREFIJO_CD").trimmed() + QStringLiteral(" -"));
    b.number->setText(QString::number(rubrox_));
    b.name->setText(rubroUName_);
    // Types are numbered within a category, so the type chosen under the previous category no
    // longer applies.
    emptyCatalog(Catalog::Srubro);
    homeCursors();
    return true;
}

// Finds a catalog row by its number and fills that catalog's boxes. Catalogs that depend on
// another are matched on the whole chain: an office needs the unit, city, building and its own
// number to agree. The city and building come from the hidden number boxes, so those must be
// filled before an office is looked up.
void AssetForm::lookUp(Catalog c, long long code) {
    const long long city = integerOf(boxes(Catalog::Nucleo).number);
    const long long bld = integerOf(boxes(Catalog::Ugral).number);
    std::optional<Record> row;
    const char* numberField = "";
    const char* nameField = "";
    switch (c) {
    // A category fills more than its two boxes, so fillCategory does all of it and the common
    // ending below is skipped.
    case Catalog::Rubro: fillCategory(code); return;
    case Catalog::Srubro: {
        const long long rubro = integerOf(boxes(Catalog::Rubro).number);
        row = firstRow(*srubro_, [&](const Record& r) { return n(r, "NO_RUBRO") == rubro && n(r, "NO_SRUBRO") == code; });
        numberField = "NO_SRUBRO", nameField = "NOM_SRUBRO";
        break;
    }
    case Catalog::Nucleo:
        row = firstRow(*nucleo_, [&](const Record& r) { return n(r, "NO_DISTR") == unit_ && n(r, "NO_NUCLEO") == code; });
        numberField = "NO_NUCLEO", nameField = "NOM_NUCLEO";
        break;
    case Catalog::Ugral:
        row = firstRow(*ugral_, [&](const Record& r) {
            return n(r, "NO_DISTR") == unit_ && n(r, "NO_NUCLEO") == city && n(r, "NO_UGRAL") == code;
        });
        numberField = "NO_UGRAL", nameField = "NOM_UGRAL";
        break;
    case Catalog::Ubica:
        row = firstRow(*ubica_, [&](const Record& r) {
            return n(r, "NO_DISTR") == unit_ && n(r, "NO_NUCLEO") == city && n(r, "NO_UGRAL") == bld &&
                   n(r, "NO_UBICA") == code;
        });
        numberField = "NO_UBICA", nameField = "NOM_UBICA";
        break;
    case Catalog::Divi:
        row = firstRow(*divi_, [&](const Record& r) { return n(r, "NO_DIVI") == code; });
        numberField = "NO_DIVI", nameField = "NOM_DIVI";
        break;
    case Catalog::Finan:
        row = firstRow(*finan_, [&](const Record& r) { return n(r, "NO_FINAN") == code; });
        numberField = "NO_FINAN", nameField = "NOM_FINAN";
        break;
    // Both people come from the same table; the catalog passed in decides which set of boxes is
    // filled.
    case Catalog::Respo:
    case Catalog::RespoA:
        row = firstRow(*respo_, [&](const Record& r) { return n(r, "NO_RESPO") == code; });
        numberField = "NO_RESPO", nameField = "NOM_RESPO";
        break;
    }
    CatalogBoxes& b = boxes(c);
    // A number that is not found leaves "0" and an empty name, the state that placeRefusal reads
    // as not chosen. The field names are used only when a row exists.
    b.number->setText(row ? QString::number(n(*row, numberField)) : QStringLiteral("0"));
    b.name->setText(row ? row->str(QString::fromLatin1(nameField)).trimmed() : QString());
    // Catalogs without a position box leave this pointer null.
    if (b.cargo) b.cargo->setText(row ? row->str("CARGO").trimmed() : QString());
    homeCursors();
}

// Moves on from the type of asset to the next box the user can fill: for type 1 of addition the
// life boxes are locked, so the condition list comes next; for type 2 it is the life box. With no
// type of addition chosen, the focus goes to that list only after a quick-add.
void AssetForm::typeFocusStep(bool quickAdded) {
    const int v = kind_->currentIndex() + 1;
    if (v == 1) {
        // The condition text stays display-only: the condition list takes the focus.
        estadoList_->setFocus();
    } else if (v == 2) {
        life_->setFocus();
    } else {
        ctx_.session.msg().show(QStringLiteral("ERROR!!! en Tipo de Alta "), QStringLiteral("Dato vacio"), Icon::Stop);
        if (quickAdded) kind_->setFocus();
    }
}

// A catalog under the unit, the city or the building waits for them; the
// type of asset waits for its category.
std::optional<Notice> AssetForm::placeRefusal(Catalog c) const {
    // The category depends on nothing. The type of asset asks for a category but not for a unit,
    // so both are settled before the unit is tested.
    if (c == Catalog::Rubro) return std::nullopt;
    if (c == Catalog::Srubro) {
        if (boxes(Catalog::Rubro).name->text().trimmed().isEmpty() || rubrox_ == 0)
            return Notice{QStringLiteral("ERROR!!! Debe Seleccionar el Rubro Contable "),
                          QStringLiteral("Entrada de Datos"), Icon::Information, ctl::kPickRubro};
        return std::nullopt;
    }
    // A parent counts as chosen when it has both a number other than 0 and a name.
    auto chosen = [this](Catalog p) {
        return integerOf(boxes(p).number) != 0 && !boxes(p).name->text().trimmed().isEmpty();
    };
    if (unit_ == 0 || unitBox_->currentIndex() < 0)
        return Notice{text::kNoUnit, text::kEntryTitle, Icon::None, ctl::kUnit};
    // The parents are tested from the outside in, and the first one absent is reported. For an
    // office with a city but no building, the notice asks for the building and names its picker as
    // the control.
    if ((c == Catalog::Ugral || c == Catalog::Ubica) && !chosen(Catalog::Nucleo))
        return Notice{QStringLiteral("Seleccione Ciudad "), text::kEntryTitle, Icon::None, ctl::kPickNucleo};
    if (c == Catalog::Ubica && !chosen(Catalog::Ugral))
        return Notice{QStringLiteral("Seleccione Edificio "), text::kEntryTitle, Icon::None, ctl::kPickUgral};
    return std::nullopt;
}

// Runs a catalog picker and fills the boxes with the answer. The dialog returns a number as text,
// or an asterisk when nothing was picked.
void AssetForm::pick(Catalog c) {
    ctx_.session.cod_cta_ = QString(10, u' ');
    // Used on every way out: after a refusal, a cancelled dialog or a choice. Buildings belong to
    // a city and offices to a building, so the levels below are emptied.
    auto followUp = [this, c] {
        if (c == Catalog::Nucleo) {
            emptyCatalog(Catalog::Ugral);
            emptyCatalog(Catalog::Ubica);
        } else if (c == Catalog::Ugral) {
            emptyCatalog(Catalog::Ubica);
        } else if (c == Catalog::Srubro) {
            typeFocusStep(false);
        }
    };
    if (const auto refusal = placeRefusal(c)) {
        showNotice(*refusal);
        followUp();
        return;
    }
    const QString r = dialogs_->pick(c, dialogContext(), tables_, this);
    ctx_.session.cod_cta_ = r;
    if (r.trimmed() != QLatin1String("*")) {
        lookUp(c, Decimal::fromString(r.trimmed()).toLongLong());
        boxes(c).pick->setFocus();
        if (c == Catalog::Rubro) afterCategory();
    }
    // Comes after the picker button has taken the focus, so that for a type of asset the focus
    // ends on the box typeFocusStep selects.
    followUp();
}

// Adds a new catalog row from the form and then selects it as pick would. r starts as an asterisk,
// so a refusal and a cancelled dialog both count as nothing added.
void AssetForm::quickAdd(Catalog c) {
    ctx_.session.cod_cta_ = QString(10, u' ');
    beforeQuickAdd(c);
    const auto refusal = placeRefusal(c);
    if (refusal) showNotice(*refusal);
    // Only the type of asset stops here. For the other catalogs a refusal goes on to the end,
    // where the levels below a city or a building are emptied.
    if (refusal && c == Catalog::Srubro) return;
    QString r = QStringLiteral("*");
    if (!refusal) {
        r = dialogs_->quickAdd(c, dialogContext(), tables_, this);
        ctx_.session.cod_cta_ = r;
    }
    const bool added = r.trimmed() != QLatin1String("*");
    if (added) {
        const long long code = Decimal::fromString(r.trimmed()).toLongLong();
        if (c == Catalog::Rubro) fillCategory(code);
        else lookUp(c, code);
        boxes(c).pick->setFocus();
    }
    if (c == Catalog::Rubro) {
        if (added) afterCategory();
    } else if (c == Catalog::Srubro) {
        if (!added) return;
        if (afterTypeQuickAdd()) typeFocusStep(true);
    } else if (c == Catalog::Nucleo) {
        emptyCatalog(Catalog::Ugral);
        emptyCatalog(Catalog::Ubica);
    } else if (c == Catalog::Ugral) {
        emptyCatalog(Catalog::Ubica);
    }
}

// --- picture --------------------------------------------------------------------------------

void AssetForm::choosePicture() {
    const Session& s = ctx_.session;
    const QString shown = rutaBox_->text().trimmed();
    const QString folder = imageFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        s.msg().show(QStringLiteral("No existe el directorio de imagen") + QStringLiteral("( ") + shown +
                         QStringLiteral(" )"),
                     QStringLiteral("Directorio"), Icon::None);
        pictureButton_->setFocus();
        return;
    }
    const QString file = dialogs_->pictureFile(folder, this);
    if (file.isEmpty()) return;
    if (!isPictureExtension(pictureExtension(file))) {
        s.msg().show(QStringLiteral("El Archivo Imagen debe tener extensión \".BMP\" ó \".GIF\"  ó \".JPG\"  ó \".PNG\" "),
                     QStringLiteral("Extensión de Archivo Imagen"), Icon::Information);
        return;
    }
    if (!isPictureFile(file)) {
        s.msg().show(notAPicture(file));
        return;
    }
    if (auto n = pictureCodeRefusal(code_->text(), folder, file)) {
        s.msg().show(*n);
        return;
    }
    // Reached after all the tests, so a refused file leaves the earlier picture and its source as
    // they were.
    origen_ = file;
    setPictureShown(file);
    pictureTaken();
}

void AssetForm::zoom() {
    // The path travels with the picture label as a dynamic property, which leaveCode reads too. An
    // empty path means there is nothing to enlarge.
    const QString shown = picture_->property("path").toString();
    if (shown.isEmpty()) return;
    dialogs_->showPicture(shown.trimmed(), this);
}

}  // namespace assets
