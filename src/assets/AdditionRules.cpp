/*
 * Decides whether a new fixed asset may be entered and writes it to the ALTAS, items and reception
 * tables. Checks return an empty optional when they pass, or a Notice carrying the message and the
 * control to focus; the form's values arrive together in an AssetEntry. additionRefusal tests the
 * open period and then runs the saveChecks list through firstRefusal, while printRefusal runs a
 * list of its own through the same function. saveAddition comes last: inside one transaction it
 * looks up the code again, renews the receipt and correlative numbers, copies the picture and
 * appends the three rows. It does not repeat the field checks, so the entry has to pass
 * additionRefusal first.
 */
#include "AdditionRules.h"
#include "catalogs/CategoryRules.h"
#include "data/SharedRights.h"
#include "data/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <map>

namespace assets {

using data::Decimal;
using data::Record;
using data::Table;
using shell::Icon;
using shell::Notice;

namespace {

// Shapes the refusals of the field checks: unless told otherwise they carry the entry form's title
// and no icon, while period and code refusals build their Notice directly to show a Stop icon.
Notice entryNotice(const QString& text, const QString& focus, const QString& title = text::kEntryTitle,
                   Icon icon = Icon::None) {
    return Notice{text, title, icon, focus};
}

using data::dmy;

bool blank(const QString& s) { return s.trimmed().isEmpty(); }

// Highest CORRE (in text order, as the scratch index holds it) of a unit and
// category, as a number.
long long lastCorre(Table& t, int unit, long long category) {
    // Each CORRE is padded on the right to five characters before comparing. Text order equals
    // numeric order for codes kept with leading zeros, as correlative() makes them: "00012" ranks
    // above "00009".
    QString best;
    bool any = false;
    t.forEach([&](int, const Record& r) {
        if (r.num(QStringLiteral("NO_DISTR")).toLongLong() != unit ||
            r.num(QStringLiteral("NO_RUBRO")).toLongLong() != category)
            return true;
        const QString c = r.str(QStringLiteral("CORRE")).leftJustified(5, u' ');
        if (!any || c > best) best = c;
        any = true;
        return true;
    });
    // No row for the unit and category gives 0, so the first correlative handed out is 1.
    return any ? Decimal::fromString(best.trimmed()).toLongLong() : 0;
}

// Compares trimmed codes, in capitals on both sides when `upper` is set, so "ab-1" then matches a
// stored "AB-1 ". Once a row matches, `found` stays set whatever the later rows hold.
bool holdsCode(Table& t, const QString& code, bool upper) {
    const QString want = upper ? code.trimmed().toUpper() : code.trimmed();
    bool found = false;
    t.forEach([&](int, const Record& r) {
        QString c = r.str(QStringLiteral("CNO_CODIGO")).trimmed();
        if (upper) c = c.toUpper();
        if (c == want) found = true;
        return !found;
    });
    return found;
}

}  // namespace

// --- the open month -------------------------------------------------------

QString additionTitle(Table& ctrlm) {
    return shell::monthTitle(QStringLiteral("ADICIÓN DE ACTIVOS FIJOS"), monthStatus(ctrlm));
}

// --- numbering ---------------------------------------------------------------

long long nextReceiptNumber(Table& recep, Table& altas) {
    // The two tables may have advanced differently, so the larger candidate is taken: with 41 next
    // in one and 44 in the other the result is 44, which is above the numbers of both.
    const QString field = QStringLiteral("NO_RECE");
    return std::max(data::nextNumber(recep, field), data::nextNumber(altas, field));
}

// Yields the five-digit number as text, or the Notice that explains why there is none. The
// numbering runs separately for each pair of unit and category.
std::variant<QString, Notice> correlative(Table& items, Table& bajas, int unit, long long category,
                                          int quantity) {
    if (unit == 0) return Notice{QStringLiteral("Seleccione Distrito "), QStringLiteral("Distrito"), Icon::None, {}};
    if (quantity == 0)
        return Notice{QStringLiteral("Ingrese Cantidad  "), QStringLiteral("Cantidad"), Icon::None, {}};
    // Zero has its own message above; this one catches larger and negative quantities, so one call
    // always numbers exactly one asset.
    if (quantity != 1)
        return Notice{QStringLiteral("La Cantidad debe ser 1  "), QStringLiteral("Cantidad"), Icon::None, {}};
    const long long disposed = lastCorre(bajas, unit, category);
    const long long held = lastCorre(items, unit, category);
    // One more than the highest number in either table, so the number of a disposed asset is not
    // given out again. With 9 as the last held and 12 as the last disposed, the next is 13.
    const long long next = held >= disposed ? held + 1 : disposed + 1;
    // CORRE is handled as five digits; 100000 would be six long and would sort below "99999" in
    // lastCorre's text order.
    if (next > 99999)
        return Notice{QStringLiteral("ERROR!!! En Generacion de Correlativo..."), QStringLiteral("Correlativo"),
                      Icon::None, {}};
    // The leading zeros are what keep later text comparisons right, here and in saveAddition: 13
    // becomes "00013".
    return QString::number(next).rightJustified(5, u'0');
}

// --- code checks -----------------------------------------------------------------

Notice codeExists(const QString& code) {
    // Carries no icon; codeBoxCheck adds the Stop sign to its own copy, whereas codeInUse returns
    // the notice as it is.
    return Notice{QStringLiteral("El Codigo  ") + code.trimmed() + QStringLiteral("  ya existe "),
                  QStringLiteral("Codigo ya existente"), Icon::None, ctl::kCode};
}

// Accepts the printable ASCII range, space to tilde. An empty code passes too, because all_of is
// true on an empty range, so callers that need a code must test for blank themselves.
bool codeScansBack(const QString& code) {
    return std::all_of(code.begin(), code.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

// Blocks a new code outright, unlike labelScanWarning, which only warns about codes that already
// exist. Outer spaces are dropped first and so never cause a refusal.
std::optional<Notice> codeCharsRefusal(const QString& code) {
    if (codeScansBack(code.trimmed())) return std::nullopt;
    return Notice{QStringLiteral("El Codigo  ") + code.trimmed() +
                      QStringLiteral("  tiene letras que el lector de código de barras no devuelve (Ñ, acentos u "
                                     "otros signos).\nUse solo letras sin acento, números y signos del teclado."),
                  text::kEntryTitle, Icon::Stop, ctl::kCode};
}

// One notice covers the whole batch of labels, with singular or plural wording according to how
// many codes fail.
std::optional<Notice> labelScanWarning(const QStringList& codes) {
    QStringList odd;
    for (const QString& c : codes)
        if (!codeScansBack(c.trimmed())) odd << c.trimmed();
    if (odd.isEmpty()) return std::nullopt;
    // Keeps the message short: with seven failing codes the first five are named and " y 2 más" is
    // added.
    const qsizetype named = 5;
    QString list = QStringList(odd.mid(0, named)).join(QStringLiteral(", "));
    if (odd.size() > named) list += QStringLiteral(" y %1 más").arg(odd.size() - named);
    return Notice{(odd.size() == 1 ? QStringLiteral("El Codigo  ") : QStringLiteral("Los Codigos  ")) + list +
                      (odd.size() == 1 ? QStringLiteral("  tiene") : QStringLiteral("  tienen")) +
                      QStringLiteral(" letras que el lector de código de barras no devuelve (Ñ, acentos u "
                                     "otros signos): la etiqueta se leerá como otro código y el inventario por "
                                     "lectura no lo encontrará."),
                  QStringLiteral("Código de Barras"), Icon::Exclamation, {}};
}

// The extra paragraph appears only when a number was on screen (0 means none was) and the save
// stored a different one. Shown 120 and stored 121 tells the user about both; 120 and 120 gives
// the plain text.
QString savedAdditionText(long long shownReceipt, long long storedReceipt) {
    QString t = text::kSaved;
    if (shownReceipt != 0 && storedReceipt != shownReceipt)
        t += QStringLiteral("\n\nEl Nº de recepción %1 fue tomado por otra estación de trabajo: el activo se guardó "
                            "con el Nº %2")
                 .arg(shownReceipt)
                 .arg(storedReceipt);
    return t;
}

// The cheap tests on the text come first and the table scans last, so a blank or unreadable code
// is refused without reading any table.
std::optional<Notice> codeBoxCheck(const QString& code, Table& items, Table& altas, Table& recep) {
    if (blank(code)) return Notice{QStringLiteral("Ingrese el Codigo"), text::kEntryTitle, Icon::Stop, ctl::kCode};
    if (auto n = codeCharsRefusal(code)) return n;
    for (Table* t : {&items, &altas, &recep})
        if (holdsCode(*t, code, true)) {
            Notice n = codeExists(code);
            n.icon = Icon::Stop;
            return n;
        }
    return std::nullopt;
}

// The lookup alone, without the blank and character tests. saveAddition calls it inside its
// transaction, since another workstation may have stored the code after the form checked it.
std::optional<Notice> codeInUse(const QString& code, Table& items, Table& altas, Table& recep) {
    for (Table* t : {&items, &altas, &recep})
        if (holdsCode(*t, code, true)) return codeExists(code);
    return std::nullopt;
}

// --- the entry's tests -------------------------------------------------------------

namespace {

// One check: what fails it, and its refusal.
struct CheckRule {
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    bool (*fails)(const AssetEntry&);
    QString text;
    QString focus;
    QString title = text::kEntryTitle;
};

// A picked row needs both its number and its name; a number whose name was not found counts as not
// chosen.
bool noName(long long number, const QString& name) { return number == 0 || blank(name); }

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. at() throws for a check without a row: NotNegative and LifeAndCondition have none,
// and firstRefusal must handle them before coming here.
const CheckRule& rule(EntryCheck c) {
    using C = EntryCheck;
    // Each row holds the condition that fails, not the one that passes. Limits are inclusive: a
    // depreciation of 100 on a value of 100 passes and 100.01 is refused, and a remaining life
    // equal to the whole life passes.
    static const std::map<EntryCheck, CheckRule> rules = {
        {C::Unit, {[](const AssetEntry& e) { return e.unit == 0; }, text::kNoUnit, ctl::kUnit}},
        {C::Receipt, {[](const AssetEntry& e) { return e.receipt == 0; },
                      QStringLiteral("Error!!! en número de recepción"), ctl::kReceipt}},
        {C::Kind, {[](const AssetEntry& e) { return e.kind == 0; }, QStringLiteral("Seleccione el tipo de alta "),
                   ctl::kKind}},
        {C::Date, {[](const AssetEntry& e) { return !e.date.isValid(); },
                   QStringLiteral("Ingrese fecha de recepción "), ctl::kDate}},
        {C::Ufv, {[](const AssetEntry& e) { return e.ufv.isZero(); }, QStringLiteral("Ingrese el indice UFV "),
                  ctl::kUfv}},
        {C::Rate, {[](const AssetEntry& e) { return e.rate.isZero(); }, QStringLiteral("Ingrese tipo de cambio "),
                   ctl::kRate}},
        {C::Currency, {[](const AssetEntry& e) { return e.currency == 0; }, QStringLiteral("Seleccione moneda "),
                       ctl::kCurrency, QStringLiteral("Tipo de moneda")}},
        {C::Value, {[](const AssetEntry& e) { return e.value.isZero(); },
                    QStringLiteral("Ingrese valor inicial(unitario) "), ctl::kValue}},
        {C::NotAboveValue, {[](const AssetEntry& e) { return e.depreciation - e.value > Decimal(0); },
                            QStringLiteral("ERROR !!! La depreciacion no debe ser mayor que el valor inicial "),
                            ctl::kValue}},
        {C::Rubro, {[](const AssetEntry& e) { return noName(e.rubro, e.rubroName); },
                    QStringLiteral("Seleccione rubro contable "), ctl::kPickRubro}},
        {C::Srubro, {[](const AssetEntry& e) { return noName(e.srubro, e.srubroName); },
                     QStringLiteral("Seleccione sub-rubro contable "), ctl::kPickSrubro}},
        {C::Quantity, {[](const AssetEntry& e) { return e.quantity == 0; }, QStringLiteral("Ingrese Cantidad "),
                       ctl::kQuantity}},
        {C::Correlative, {[](const AssetEntry& e) { return blank(e.corre1) || blank(e.corre2); },
                          QStringLiteral("Error en correlativo "), ctl::kQuantity}},
        {C::CategoryFlags, {[](const AssetEntry& e) { return blank(e.actualizar) || blank(e.depreciar); },
                            QStringLiteral("Seleccione rubro contable "), ctl::kPickRubro}},
        {C::RemainingWithinLife,
         {[](const AssetEntry& e) { return e.remaining > e.life; },
          QStringLiteral("La VIDA UTIL RESTANTE no debe ser mayor que la VIDA UTIL TOTAL"), ctl::kLife}},
        {C::Nucleo, {[](const AssetEntry& e) { return noName(e.nucleo, e.nucleoName); },
                     QStringLiteral("Seleccione Nucleo "), ctl::kPickNucleo}},
        {C::Ugral, {[](const AssetEntry& e) { return noName(e.ugral, e.ugralName); },
                    QStringLiteral("Seleccione Ubicación General "), ctl::kPickUgral}},
        {C::Ubica, {[](const AssetEntry& e) { return noName(e.ubica, e.ubicaName); },
                    QStringLiteral("Seleccione Ubicacion"), ctl::kPickUbica}},
        {C::Divi, {[](const AssetEntry& e) { return noName(e.divi, e.diviName); },
                   QStringLiteral("Seleccione Division o Depto."), ctl::kPickDivi}},
        {C::Finan, {[](const AssetEntry& e) { return noName(e.finan, e.finanName); },
                    QStringLiteral("Seleccione financiador "), ctl::kPickFinan}},
        {C::Description, {[](const AssetEntry& e) { return blank(e.description); },
                          QStringLiteral("Ingrese descripción "), ctl::kDescription}},
        {C::Respo, {[](const AssetEntry& e) { return noName(e.respo, e.respoName); },
                    QStringLiteral("Seleccione Responsable "), ctl::kPickRespo}},
        {C::RespoA, {[](const AssetEntry& e) { return noName(e.respoA, e.respoAName); },
                     QStringLiteral("Seleccione Autorizado "), ctl::kPickRespoA}},
        {C::Code, {[](const AssetEntry& e) { return blank(e.code); }, QStringLiteral("Ingrese el Codigo"),
                   ctl::kCode}},
    };
    return rules.at(c);
}

}  // namespace

// Stops at the first failing step, so the order of `steps` decides which message the user sees. A
// list without failures gives an empty optional.
std::optional<Notice> firstRefusal(const AssetEntry& e, const std::vector<CheckStep>& steps) {
    for (const CheckStep& s : steps) {
        // The checks with refusals of their own.
        if (s.check == EntryCheck::NotNegative) {
            if (auto n = negativeAmountRefusal(e)) return n;
            continue;
        }
        if (s.check == EntryCheck::LifeAndCondition) {
            if (auto n = lifeAndConditionRefusal(e)) return n;
            continue;
        }
        const CheckRule& r = rule(s.check);
        if (!r.fails(e)) continue;
        // A step may replace the rule's text or focus for one caller, as printRefusal does with
        // the receipt and division texts; the title always comes from the rule.
        return entryNotice(s.text.isEmpty() ? r.text : s.text, s.focus ? *s.focus : r.focus, r.title);
    }
    return std::nullopt;
}

// The period is tested before any field, so a wrong date is reported even when other boxes are
// still empty.
std::optional<Notice> additionRefusal(const AssetEntry& e, const Period& p) {
    const QString range = dmy(p.first) + QStringLiteral("  -  ") + dmy(p.last);
    // An invalid date becomes month 0, which no calendar month equals, so it is refused as being
    // outside the open month.
    const int month = e.date.isValid() ? e.date.month() : 0;
    if (p.open && p.open->month != month)
        return Notice{QStringLiteral("!!!ERROR El Mes Vigente es ") + p.open->name, text::kAdditionDateTitle,
                      Icon::Stop, ctl::kDate};
    if (!p.open) return Notice{text::kAllClosed, text::kAdditionDateTitle, Icon::Stop, {}};
    // The month alone does not settle the year: with March 2026 open, a date in March 2025 passes
    // the month test and is stopped here. Both ends of the period are allowed.
    if (!e.date.isValid() || e.date < p.first || e.date > p.last)
        return Notice{QStringLiteral("La fecha no corresponde al periodo   ") + range, text::kAdditionDateTitle,
                      Icon::Stop, {}};
    return firstRefusal(e, saveChecks());
}

// The order matters beyond the form's layout. Value refuses only zero, so -5 goes on to
// NotNegative, which must stay ahead of NotAboveValue: with a depreciation of 0, that check would
// see 0 - (-5) > 0 and blame the depreciation instead.
std::vector<CheckStep> saveChecks() {
    using C = EntryCheck;
    return {{C::Unit}, {C::Receipt}, {C::Kind}, {C::Date}, {C::Ufv}, {C::Rate}, {C::Currency}, {C::Value},
            {C::NotNegative}, {C::NotAboveValue}, {C::Rubro}, {C::Srubro}, {C::Quantity}, {C::Correlative},
            {C::CategoryFlags}, {C::RemainingWithinLife}, {C::LifeAndCondition}, {C::Nucleo}, {C::Ugral},
            {C::Ubica}, {C::Divi}, {C::Finan}, {C::Description}, {C::Respo}, {C::RespoA}, {C::Code}};
}

// Zero passes both tests: a zero value is left to the Value check, and a zero depreciation is a
// normal entry.
std::optional<Notice> negativeAmountRefusal(const AssetEntry& e) {
    if (e.value < Decimal(0))
        return entryNotice(QStringLiteral("ERROR !!! El valor inicial no debe ser negativo "), ctl::kValue);
    if (e.depreciation < Decimal(0))
        return entryNotice(QStringLiteral("ERROR !!! La depreciacion acumulada no debe ser negativa "),
                           ctl::kDepreciation);
    return std::nullopt;
}

// The limit follows the declared width of VIDUTILM, so widening the field raises it without a
// change here. A width of 3 gives 10 * 10 * 10 - 1 = 999; 3 is also assumed when the table or
// field is not found.
int maxLifeMonths() {
    int width = 3;
    if (const data::TableDef* def = data::findTableDef(kItems)) {
        const int i = def->fieldIndex(QStringLiteral("VIDUTILM"));
        if (i >= 0) width = def->fields[static_cast<std::size_t>(i)].width;
    }
    int most = 1;
    for (int k = 0; k < width; ++k) most *= 10;
    return most - 1;
}

// Keeps both lives within what the field can hold; negative lives are refused with the same text.
// That the remaining life does not exceed the whole one is the job of RemainingWithinLife.
std::optional<Notice> lifeAndConditionRefusal(const AssetEntry& e) {
    if (e.life > maxLifeMonths() || e.remaining > maxLifeMonths() || e.life < 0 || e.remaining < 0)
        return entryNotice(QStringLiteral("ERROR !!! La VIDA UTIL no debe ser mayor que %1 meses").arg(maxLifeMonths()),
                           ctl::kLife);
    // The condition is required for kind 2 only; other kinds may leave it blank.
    if (e.kind == 2 && blank(e.estado))
        return entryNotice(QStringLiteral("Seleccione el estado del bien "), ctl::kCondition);
    return std::nullopt;
}

// Works in years, against the limit of the category rules, while the entry's own lives are in
// months. The focus goes to the category picker because the life comes from the category chosen
// there.
std::optional<Notice> categoryLifeRefusal(long long years) {
    if (years <= catalogs::category::maxLifeYears()) return std::nullopt;
    return Notice{catalogs::category::lifeTooLongText(years), text::kEntryTitle, Icon::Stop, ctl::kPickRubro};
}

// Has its own order and a shorter list than the save: the period, the code, negative amounts and
// the limits on the lives are not tested.
std::optional<Notice> printRefusal(const AssetEntry& e, bool withDivision) {
    using C = EntryCheck;
    std::vector<CheckStep> checks = {
        {C::Unit}, {C::Receipt, QStringLiteral("Error en Número de recepción")}, {C::Kind}, {C::Date}, {C::Ufv},
        {C::Rate}, {C::Currency}, {C::Finan}, {C::Rubro}, {C::Srubro}, {C::Ubica},
        {C::Divi, QStringLiteral("Seleccione Division o Departamento")}, {C::Respo}, {C::RespoA}, {C::Ugral},
        {C::Nucleo}, {C::CategoryFlags}, {C::Quantity}, {C::Correlative}, {C::Value}, {C::NotAboveValue},
        {C::Description}};
    // Without a division, the step is removed rather than passed over, so the others keep their
    // order.
    if (!withDivision)
        std::erase_if(checks, [](const CheckStep& c) { return c.check == EntryCheck::Divi; });
    return firstRefusal(e, checks);
}

// --- pictures ---------------------------------------------------------------------

QString PictureName::stored() const {
    // A name without extension keeps its dot, "silla" becoming "silla."; only a wholly empty name
    // gives empty text.
    if (name.isEmpty() && ext.isEmpty()) return {};
    return name + QLatin1Char('.') + ext;
}

// Splits at the first dot and drops the later ones: "C:\fotos\silla.v2.jpg" gives the name "silla"
// and the extension "v2jpg". This is the name recorded in NOM_IMAGEN; the copied file is named by
// pictureDestination.
PictureName pictureName(const QString& path) {
    if (path.trimmed().isEmpty()) return {};
    QString file = path;
    // Backslashes are turned first so that one search for the last slash cuts the folder from
    // either style of path.
    file.replace(u'\\', u'/');
    file = file.mid(file.lastIndexOf(u'/') + 1);
    const int dot = file.indexOf(u'.');
    if (dot < 0) return {file, {}};
    QString rest = file.mid(dot + 1);
    rest.remove(u'.');
    return {file.left(dot), rest};
}

// Takes the last three characters without looking for a dot: "foto.jpg" gives "JPG", but
// "foto.jpeg" gives "PEG", which isPictureExtension does not accept.
QString pictureExtension(const QString& path) { return path.trimmed().right(3).toUpper(); }

bool isPictureExtension(const QString& ext) {
    return ext == QLatin1String("BMP") || ext == QLatin1String("GIF") || ext == QLatin1String("JPG") ||
           ext == QLatin1String("PNG");
}

// Builds the full path of the copied picture, named after the asset's code. Empty text means that
// no file can be made from this code or folder, and callers must test for it.
QString pictureDestination(const QString& imageFolder, const QString& code, const QString& ext) {
    const QString name = code.trimmed() + QLatin1Char('.') + ext;
    const QString c = code.trimmed();
    if (c.isEmpty() || c == QLatin1String(".") || c == QLatin1String("..") || imageFolder.isEmpty()) return {};
    // Control characters, separators and the signs that Windows forbids in file names are refused;
    // a code such as "A/1" would otherwise point into a subfolder.
    for (QChar ch : name)
        if (ch.unicode() < 32 || QStringLiteral("/\\:*?\"<>|").contains(ch)) return {};
    const QString folder = QDir(imageFolder).absolutePath();
    const QString dest = QDir::cleanPath(folder + QLatin1Char('/') + name);
    // A second guard on the finished path: after cleaning, its parent must be the picture folder
    // itself, neither above nor below it.
    if (QFileInfo(dest).absolutePath() != QDir::cleanPath(folder)) return {};
    return dest;
}

// Without a code or a picture there is no file to name, so nothing is refused; a missing code is
// reported by the code checks.
std::optional<Notice> pictureCodeRefusal(const QString& code, const QString& imageFolder, const QString& picture) {
    if (blank(code) || picture.trimmed().isEmpty()) return std::nullopt;
    if (!pictureDestination(imageFolder, code, pictureExtension(picture)).isEmpty()) return std::nullopt;
    return Notice{QStringLiteral("El Codigo  ") + code.trimmed() +
                      QStringLiteral("  no puede ser nombre del archivo de imagen"),
                  QStringLiteral("Imagen"), Icon::Stop, ctl::kCode};
}

std::optional<Notice> pictureFolderRefusal(const QString& imageFolder) {
    // Trailing separators are cut because "bmp/" resolves to the link's target and would hide the
    // link from isSymLink. A lone "/" is kept.
    QString folder = imageFolder;
    while (folder.size() > 1 && (folder.endsWith(u'/') || folder.endsWith(u'\\'))) folder.chop(1);
    if (!QFileInfo(folder).isSymLink()) return std::nullopt;
    return Notice{QStringLiteral("La carpeta de imágenes ") + QDir::toNativeSeparators(folder) +
                      QStringLiteral(" es un enlace a otra carpeta: no se copió la imagen"),
                  QStringLiteral("Imagen"), Icon::Stop, QStringLiteral("Cmd_Bimagen")};
}

bool isPictureFile(const QString& path) {
    // canRead can succeed on the header alone, so the image is decoded as well before the file is
    // accepted.
    QImageReader reader(path);
    return reader.canRead() && !reader.read().isNull();
}

Notice notAPicture(const QString& path) {
    return Notice{QStringLiteral("El Archivo  ") + QDir::toNativeSeparators(path) +
                      QStringLiteral("  no es una imagen que se pueda leer"),
                  QStringLiteral("Archivo Imagen"), Icon::Information, QStringLiteral("Cmd_Bimagen")};
}

// --- the save ------------------------------------------------------------------------

Decimal inCurrency(const Decimal& amount, int to, const Decimal& rate) {
    // 1 multiplies by the rate and any other value divides by it, both to two decimals: at 6.96,
    // 100 becomes 696.00 and 696 goes back to 100.00. The rate must not be zero when dividing.
    return to == 1 ? data::round2(amount * rate) : Decimal::divide(amount, rate, 2);
}

// A depreciation of zero or less converts to exactly 0, without using the rate.
Decimal depreciationInCurrency(const Decimal& depreciation, int to, const Decimal& rate) {
    return depreciation > Decimal(0) ? inCurrency(depreciation, to, rate) : Decimal(0);
}

// The amounts typed are kept untouched on their own side and only the other side is computed. With
// currency 2, value 100 and rate 6.96, valSus stays 100 and valBs becomes 696.00; any other
// currency is taken as bolivianos.
Amounts amounts(const AssetEntry& e) {
    Amounts a;
    // Leaves the amounts at their initial state instead of dividing by zero.
    if (e.rate.isZero()) return a;
    if (e.currency == 2) {
        a.valSus = e.value;
        a.daSus = e.depreciation;
        a.valBs = inCurrency(e.value, 1, e.rate);
        a.daBs = depreciationInCurrency(e.depreciation, 1, e.rate);
    } else {
        a.valBs = e.value;
        a.daBs = e.depreciation;
        a.valSus = inCurrency(e.value, 2, e.rate);
        a.daSus = depreciationInCurrency(e.depreciation, 2, e.rate);
    }
    return a;
}

namespace {

// Copies the fields of `from` that `to` has.
void copySame(const Record& from, Record& to) {
    // The loop follows the target's definition, so fields that only the source has are dropped and
    // those that only the target has keep their blank value.
    const data::TableDef* def = to.def();
    for (int i = 0; i < static_cast<int>(def->fields.size()); ++i) {
        const QString& f = def->fields[static_cast<std::size_t>(i)].name;
        if (from.has(f)) to.setAt(i, from.get(f));
    }
}

}  // namespace

// Every refusal is returned before the first append, so a refused save adds no row. Unit and
// quantity are tested again through correlative(); the remaining fields are stored as they come.
std::variant<SavedAddition, Notice> saveAddition(const SaveTables& t, const AssetEntry& e,
                                                 const QString& imageFolder, const QString& rutaImage,
                                                 data::LockWait& wait) {
    const QString code = e.code.trimmed();
    if (blank(code)) return Notice{QStringLiteral("Ingrese el Codigo"), text::kEntryTitle, Icon::Stop, ctl::kCode};
    if (auto n = codeCharsRefusal(code)) return *n;
    // Two names are in play: `pic` keeps the name of the file the user chose, while `ext` and
    // `dest` belong to the copy named after the code. An empty `dest` means there is no picture to
    // copy.
    const PictureName pic = pictureName(e.picture);
    QString ext, dest;
    if (!e.picture.isEmpty()) {
        if (auto n = pictureCodeRefusal(code, imageFolder, e.picture)) return *n;
        if (auto n = pictureFolderRefusal(imageFolder)) return *n;
        ext = pictureExtension(e.picture);
        dest = pictureDestination(imageFolder, code, ext);
    }

    // The three tables that receive rows belong to one transaction; bajas is only read, for the
    // numbering. The code and numbers are worked out after this point because those on the form
    // may be out of date.
    data::Transaction tx({&t.altas, &t.items, &t.recep}, wait);
    tx.describe(QStringLiteral("La alta del activo ") + code, true);
    if (auto n = codeInUse(code, t.items, t.altas, t.recep)) return *n;

    SavedAddition out;
    // Keeps the number on the form unless the tables have moved past it: shown 120 with 121 next
    // stores 121. savedAdditionText later tells the user of the change.
    out.receipt = std::max(e.receipt, nextReceiptNumber(t.recep, t.altas));
    out.corre = e.corre1.trimmed();
    auto c = correlative(t.items, t.bajas, e.unit, e.rubro, e.quantity);
    if (auto* n = std::get_if<Notice>(&c)) return *n;
    // Both sides have five digits, so comparing text compares numbers: "12" on the form counts as
    // "00012" and gives way to "00015". A higher number from the form is kept.
    if (std::get<QString>(c) > out.corre.rightJustified(5, u'0')) out.corre = std::get<QString>(c);

    // Comes after the code and number checks, so a save refused by them leaves the picture folder
    // untouched.
    if (!dest.isEmpty()) {
        const QFileInfo src(e.picture);
        // When the chosen picture already is the destination file, copying is skipped; removing
        // `dest` would delete the source itself.
        if (src.canonicalFilePath() != QFileInfo(dest).canonicalFilePath()) {
            // QFile::copy does not overwrite, so an older picture under the same code has to go
            // first.
            if (QFile::exists(dest)) QFile::remove(dest);
            if (!QFile::copy(e.picture, dest))
                return Notice{QStringLiteral("No se pudo copiar la imagen a ") + QDir::toNativeSeparators(dest),
                              QStringLiteral("Imagen"), Icon::Stop, QStringLiteral("Cmd_Bimagen")};
            data::takeFolderGroupRights(dest);
        }
        // The row stores the folder text given by the caller, while picturePath returns the path
        // really used.
        out.rutaImage = rutaImage.trimmed();
        out.picturePath = dest;
    }

    // Amounts use the rate as typed; rounding to three decimals applies only to the stored rate.
    // At 6.9654, a value of 1000 is stored as 6965.40, although the stored 6.965 would give
    // 6965.00.
    const Amounts a = amounts(e);
    const Decimal rate = e.rate.rounded(3);
    const Decimal ufv = e.ufv.rounded(6);
    Record r = t.items.blank();
    // The historic and initial fields start equal to the current ones: the rate goes to TASA_HIS
    // and TASA, valBs to VAL_BS and VALORINI. DEPRECIAR and ACTUALIZAR become 1 for "SI" in upper
    // or lower case and 0 for anything else.
    auto set = [&r](const char* f, const data::Value& v) { r.set(QString::fromLatin1(f), v); };
    set("CNO_CODIGO", code);
    set("NO_DISTR", e.unit);
    set("CORRE", out.corre);
    set("NO_RECE", Decimal(out.receipt));
    set("ANIO", e.date.year());
    set("NO_FINAN", Decimal(e.finan));
    set("NO_UBICA", Decimal(e.ubica));
    set("NO_RUBRO", Decimal(e.rubro));
    set("NO_SRUBRO", Decimal(e.srubro));
    set("NO_RESPO", Decimal(e.respo));
    set("NO_RESPOA", Decimal(e.respoA));
    set("DESCRIP", e.description.trimmed());
    set("FE_HIS", e.date);
    set("TASA_HIS", rate);
    set("UFV_HIS", ufv);
    set("FE_COMP", e.date);
    set("TASA", rate);
    set("UFV", ufv);
    set("VAL_SUS", a.valSus);
    set("DA_SUS", a.daSus);
    set("VAL_BS", a.valBs);
    set("DA_BS", a.daBs);
    set("VALORINI", a.valBs);
    set("VALORINIS", a.valSus);
    set("DEPACUM", a.daBs);
    set("DEPACUMS", a.daSus);
    set("VIDUTILM", e.life);
    set("VIDRESTM_H", e.remaining);
    set("VIDRESTM", e.remaining);
    set("GRUPO", e.quantity > 1 ? 2 : 1);
    set("TIPO_ALTA", e.kind);
    set("DEPRECIAR", e.depreciar.trimmed().toUpper() == QLatin1String("SI") ? 1 : 0);
    set("ACTUALIZAR", e.actualizar.trimmed().toUpper() == QLatin1String("SI") ? 1 : 0);
    set("COEFICIENT", e.coefficient);
    set("NEW_ALTA", 1);
    set("MONEDA", e.currency);
    set("GEST_ACTUA", 1);
    set("NO_UGRAL", Decimal(e.ugral));
    set("NO_NUCLEO", Decimal(e.nucleo));
    set("NO_DIVI", Decimal(e.divi));
    set("ESTADO", e.estado.trimmed());
    set("NOM_IMAGEN", pic.stored());
    set("CNO_PLACA", e.placa);
    set("CANTIDAD", e.quantity);
    // Without a picture these three fields stay as blank() left them.
    if (!dest.isEmpty()) {
        set("RUTA_IMAGE", out.rutaImage);
        set("NOM_IMAGE", code);
        set("EXT_IMAGE", ext);
    }

    // Built from the finished items row, so the fields the tables share cannot differ between
    // them.
    Record altas = t.altas.blank();
    copySame(r, altas);
    altas.set(QStringLiteral("CNO_CODIGO"), code);

    // The reception row names some data differently, which copySame cannot match, so these fields
    // are set by hand. CORRE1 and CORRE2, the ends of a range, are equal because the quantity is
    // 1.
    Record recep = t.recep.blank();
    copySame(r, recep);
    recep.set(QStringLiteral("CNO_CODIGO"), code);
    recep.set(QStringLiteral("FE_RECE"), e.date);
    recep.set(QStringLiteral("CORRE1"), out.corre);
    recep.set(QStringLiteral("CORRE2"), out.corre);

    // The record numbers are handed back so the caller can find the new rows.
    out.itemsRecno = t.items.append(r);
    out.altasRecno = t.altas.append(altas);
    out.recepRecno = t.recep.append(recep);
    // Must follow all three appends, so that the asset is recorded in the three tables as one
    // change.
    tx.commit();
    return out;
}

}  // namespace assets
