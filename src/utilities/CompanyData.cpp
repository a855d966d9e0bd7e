/*
 * Reads the company data of a fiscal year into the editable values of a screen, checks them and
 * writes them back. Loading turns the first EMPRESAS row into a CompanyData through fromRow;
 * saving runs the checks first, then reads the row again through the same fromRow to compare it
 * with what was loaded, so both sides have had the same trimming and number formatting. EMPRESAS
 * is written before CN_CODIG, each under its own lock. Refusals and table errors come back as a
 * notice, and an empty optional means success.
 */
#include "CompanyData.h"

#include "data/Table.h"

#include <memory>

namespace utilities {

using data::Table;
using data::Value;
using shell::Icon;
using shell::Notice;

// The position in this list is the period number that periodOfMonth returns and checkCompanyData
// accepts as 0 to 3, so reordering the entries would change the meaning of a selected index.
const QStringList& periodTexts() {
    static const QStringList t = {QStringLiteral("Enero   - Diciembre"), QStringLiteral("Abril   - Marzo"),
                                  QStringLiteral("Julio   - Junio"), QStringLiteral("Octubre - Septiembre")};
    return t;
}

// Maps the start month to an index of periodTexts: 7 gives 2, "Julio - Junio". Any other month,
// and the 0 that fromRow passes for an invalid date, gives -1.
int periodOfMonth(int month) {
    switch (month) {
    case 1: return 0;
    case 4: return 1;
    case 7: return 2;
    case 10: return 3;
    default: return -1;
    }
}

namespace {

using data::firstRow;

// Zero is shown as an empty box; number() turns the empty box back into zero, so an untouched
// empty field keeps its value on saving.
QString numberText(const data::Value& v) {
    const data::Decimal n = v.toDecimal();
    return n.isZero() ? QString() : n.toString();
}

data::Decimal number(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? data::Decimal(0) : data::Decimal::fromString(t);
}

}  // namespace

namespace {

// The screen's values of the year copy's row.
CompanyData fromRow(const data::Record& row, const QDate& fiscalStart) {
    CompanyData d;
    d.empresa = row.str(QStringLiteral("EMPRESA")).trimmed();
    d.direccion = row.str(QStringLiteral("DIRECCION")).trimmed();
    d.telefono = numberText(row.get(QStringLiteral("NO_TELF")));
    d.nit = numberText(row.get(QStringLiteral("NO_RUC")));
    d.ciudad = row.str(QStringLiteral("CIUDAD")).trimmed();
    d.ptronal = row.str(QStringLiteral("PTRONAL")).trimmed();
    // Text that is not a whole number becomes 0, which checkCompanyData refuses because it is
    // below 1900.
    d.year = row.str(QStringLiteral("SDIR2")).trimmed().toInt();
    d.period = periodOfMonth(fiscalStart.isValid() ? fiscalStart.month() : 0);
    // Without a recognised start month these two stay empty even if the row holds values, so a
    // later comparison has to use the same fiscalStart.
    if (d.period >= 0) {
        d.nomResp = row.str(QStringLiteral("NOM_RESP")).trimmed();
        d.docResp = row.str(QStringLiteral("NO_CI_RESP"));
    }
    return d;
}

// Compares the values that saving can overwrite. Year and period are left out because
// saveCompanyData does not write them.
bool sameShown(const CompanyData& a, const CompanyData& b) {
    return a.empresa == b.empresa && a.direccion == b.direccion && a.telefono == b.telefono &&
           a.nit == b.nit && a.ciudad == b.ciudad && a.ptronal == b.ptronal &&
           a.nomResp == b.nomResp && a.docResp == b.docResp;
}

}  // namespace

CompanyData loadCompanyData(const QString& yearFolder, const QDate& fiscalStart) {
    auto t = Table::open(yearFolder, QStringLiteral("EMPRESAS"));
    const int r = firstRow(*t);
    // A record number of 0 means the table has no row; the screen then gets the defaults, with
    // year 0 and period -1.
    if (!r) return CompanyData{};
    return fromRow(t->read(r), fiscalStart);
}

// Stops at the first failed check, so the user sees one message at a time and the focus goes to
// the matching control.
std::optional<Notice> checkCompanyData(const CompanyData& d) {
    auto refuse = [](const char* text, const char* focus) {
        return Notice{QString::fromUtf8(text), {}, Icon::None, QString::fromLatin1(focus)};
    };
    if (d.empresa.trimmed().isEmpty()) return refuse("Ingrese Nombre de la Empresa", "txtempresa");
    if (d.ciudad.trimmed().isEmpty()) return refuse("Ingrese Nombre de la Ciudad", "txtciudad");
    if (d.year < 1900 || d.year > 2100) return refuse("Seleccione el año", "spn_anio");
    if (d.period < 0 || d.period > 3) return refuse("Seleccione el Periodo", "cbo_periodo");
    return std::nullopt;
}

std::optional<Notice> saveCompanyData(const QString& yearFolder, const CompanyData& d, data::LockWait& wait,
                                      const CompanyData* loaded, const QDate& fiscalStart) {
    if (auto refusal = checkCompanyData(d)) return refusal;
    try {
        // Converted once, so that NO_RUC and the NIT of CN_CODIG receive the same number.
        const data::Decimal nit = number(d.nit);
        // The tax number also goes into CN_CODIG: without its row nothing is
        // saved, rather than the company row alone under a success message.
        if (!firstRow(*Table::open(yearFolder, QStringLiteral("CN_CODIG"))))
            return Notice{QStringLiteral("No existe la configuración de la gestión (CN_CODIG); no se "
                                         "guardaron los datos de la empresa"),
                          QStringLiteral("Error"), Icon::Stop, {}};
        {
            auto t = Table::open(yearFolder, QStringLiteral("EMPRESAS"));
            // The lock is taken before the row is looked up and compared, so the comparison and
            // the replacement work on the same state of the row.
            data::TableLock lock(*t, wait);
            const int r = firstRow(*t);
            if (!r)
                return Notice{QStringLiteral("No existen los datos de la empresa en la gestión"),
                              QStringLiteral("Error"), Icon::Stop, {}};
            // With a null `loaded` the comparison is skipped. Otherwise fiscalStart must be the
            // date used for loading: with an invalid one fromRow leaves the responsible person's
            // name empty, and a loaded name would then look like another station's change.
            if (loaded && !sameShown(fromRow(t->read(r), fiscalStart), *loaded))
                return Notice{QStringLiteral("Los datos de la empresa fueron modificados en otra estación "
                                             "de trabajo mientras usted los editaba. No se guardó nada: "
                                             "cancele y vuelva a abrir la pantalla para ver los datos "
                                             "actuales "),
                              QStringLiteral("Error"), Icon::Exclamation, {}};
            const QString empresa = d.empresa.trimmed(), direccion = d.direccion.trimmed(),
                          ptronal = d.ptronal.trimmed();
            // Name, address and employer number each fill two columns, which must stay equal. PAIS
            // gets the same text on every save, and the document number is stored untrimmed.
            t->replace(r, {{QStringLiteral("EMPRESA"), Value(empresa)},
                           {QStringLiteral("RAZON_S"), Value(empresa)},
                           {QStringLiteral("DIRECCION"), Value(direccion)},
                           {QStringLiteral("DIR"), Value(direccion)},
                           {QStringLiteral("NO_TELF"), Value(number(d.telefono))},
                           {QStringLiteral("NO_RUC"), Value(nit)},
                           {QStringLiteral("CIUDAD"), Value(d.ciudad.trimmed())},
                           {QStringLiteral("PTRONAL"), Value(ptronal)},
                           {QStringLiteral("NO_CNS"), Value(ptronal)},
                           {QStringLiteral("NOM_RESP"), Value(d.nomResp.trimmed())},
                           {QStringLiteral("NO_CI_RESP"), Value(d.docResp)},
                           {QStringLiteral("PAIS"), Value(QStringLiteral("BOLIVIA"))}});
            lock.release();
        }
        {
            auto t = Table::open(yearFolder, QStringLiteral("CN_CODIG"));
            data::TableLock lock(*t, wait);
            if (const int r = firstRow(*t)) t->replace(r, {{QStringLiteral("NIT"), Value(nit)}});
            lock.release();
        }
    } catch (const data::TableError& e) {
        return Notice{e.message(), QStringLiteral("Error"), Icon::Stop, {}};
    }
    return std::nullopt;
}

}  // namespace utilities
