#include "CompanyData.h"

#include "data/Table.h"

#include <memory>

namespace utilities {

using data::Table;
using data::Value;
using shell::Icon;
using shell::Notice;

const QStringList& periodTexts() {
    static const QStringList t = {QStringLiteral("Enero   - Diciembre"), QStringLiteral("Abril   - Marzo"),
                                  QStringLiteral("Julio   - Junio"), QStringLiteral("Octubre - Septiembre")};
    return t;
}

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

int firstRow(Table& t) {
    const std::vector<int> rows = t.scan();
    return rows.empty() ? 0 : rows.front();
}

QString numberText(const data::Value& v) {
    const data::Decimal n = v.toDecimal();
    return n.isZero() ? QString() : n.toString();
}

data::Decimal number(const QString& text) {
    const QString t = text.trimmed();
    return t.isEmpty() ? data::Decimal(0) : data::Decimal::fromString(t);
}

}  // namespace

CompanyData loadCompanyData(const QString& yearFolder, const QDate& fiscalStart) {
    CompanyData d;
    auto t = Table::open(yearFolder, QStringLiteral("EMPRESAS"));
    const int r = firstRow(*t);
    if (!r) return d;
    const data::Record row = t->read(r);
    d.empresa = row.str(QStringLiteral("EMPRESA")).trimmed();
    d.direccion = row.str(QStringLiteral("DIRECCION")).trimmed();
    d.telefono = numberText(row.get(QStringLiteral("NO_TELF")));
    d.nit = numberText(row.get(QStringLiteral("NO_RUC")));
    d.ciudad = row.str(QStringLiteral("CIUDAD")).trimmed();
    d.ptronal = row.str(QStringLiteral("PTRONAL")).trimmed();
    d.year = row.str(QStringLiteral("SDIR2")).trimmed().toInt();
    d.period = periodOfMonth(fiscalStart.isValid() ? fiscalStart.month() : 0);
    if (d.period >= 0) {
        d.nomResp = row.str(QStringLiteral("NOM_RESP")).trimmed();
        d.docResp = row.str(QStringLiteral("NO_CI_RESP"));
    }
    return d;
}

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

std::optional<Notice> saveCompanyData(const QString& yearFolder, const CompanyData& d, data::LockWait& wait) {
    if (auto refusal = checkCompanyData(d)) return refusal;
    try {
        const data::Decimal nit = number(d.nit);
        {
            auto t = Table::open(yearFolder, QStringLiteral("EMPRESAS"));
            data::TableLock lock(*t, wait);
            const int r = firstRow(*t);
            if (!r)
                return Notice{QStringLiteral("No existen los datos de la empresa en la gestión"),
                              QStringLiteral("Error"), Icon::Stop, {}};
            const QString empresa = d.empresa.trimmed(), direccion = d.direccion.trimmed(),
                          ptronal = d.ptronal.trimmed();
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
