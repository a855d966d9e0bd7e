/*
 * Keeps the rules of the register table: fiscal-year dates, company codes, and which rows count as
 * title, year or deleted. The readings walk the rows in storage order or by a tag and filter them
 * on COD_EMP, TIT and EMP_DELE. The functions that change the register take the table lock before
 * reading the rows they decide on and release it after the last write, so the decision still holds
 * when the write happens. New register rows are built by registerRow, and refusals come back as
 * notices for the screen to show.
 */
#include "Register.h"

#include <QDir>

#include <algorithm>

namespace launcher {

using data::Decimal;
using data::Record;
using data::Table;
using data::Value;

// The list is built on the first call and lives until the program ends, so the pointers given out
// by the two lookups below stay valid.
const std::vector<FiscalPeriod>& fiscalPeriods() {
    static const std::vector<FiscalPeriod> periods = {
        {QStringLiteral("Enero   - Diciembre"), 1, 12},
        {QStringLiteral("Abril   - Marzo"), 4, 3},
        {QStringLiteral("Julio   - Junio"), 7, 6},
        {QStringLiteral("Octubre - Septiembre"), 10, 9},
    };
    return periods;
}

// The text must match exactly, including the blanks that pad the month names; otherwise the result
// is null.
const FiscalPeriod* periodByText(const QString& text) {
    for (const auto& p : fiscalPeriods())
        if (p.text == text) return &p;
    return nullptr;
}

const FiscalPeriod* periodByFirstMonth(int month) {
    for (const auto& p : fiscalPeriods())
        if (p.firstMonth == month) return &p;
    return nullptr;
}

// A year is named by the year it starts in: fiscalYear(2023, 4) runs from 01/04/2023 to 31/03/2024
// and its folder is "2023". With month 5 only startYear is filled, the dates stay null and
// isValid() is false.
FiscalYear fiscalYear(int startYear, int firstMonth) {
    FiscalYear y;
    y.startYear = startYear;
    const FiscalPeriod* p = periodByFirstMonth(firstMonth);
    if (!p) return y;
    y.firstMonth = p->firstMonth;
    y.lastMonth = p->lastMonth;
    y.first = QDate(startYear, firstMonth, 1);
    // The day before the same date a year later: 31/12, 31/03, 30/06, 30/09.
    y.last = y.first.addYears(1).addDays(-1);
    return y;
}

QString companyFolderName(const QString& code) { return code.trimmed() + QStringLiteral("-EMPRE"); }

// 7 gives "07". Padding does not shorten, so 100 would give three digits; nextCompanyCode keeps
// the number within 99.
QString companyCode(int number) { return QString::number(number).rightJustified(2, u'0'); }

namespace {

// Trimmed, so blanks that pad a stored field do not upset the comparisons made with it.
QString str(Table& t, int recno, const char* field) {
    return t.value(recno, QString::fromLatin1(field)).toString().trimmed();
}

bool isTitle(Table& t, int recno) { return str(t, recno, "TIT") == QLatin1String("T"); }

bool isDeleted(Table& t, int recno) { return t.value(recno, QStringLiteral("EMP_DELE")).toBool(); }

// Codes are compared as text: "1" does not match "01".
bool sameCode(Table& t, int recno, const QString& code) {
    return str(t, recno, "COD_EMP") == code.trimmed();
}

// Takes no lock itself, so it serves both plain readings and appendYear, which already holds one.
std::vector<int> yearRowsUnlocked(Table& reg, const QString& code) {
    std::vector<int> rows;
    for (int r : reg.ordered(QStringLiteral("Sdir2")))
        if (sameCode(reg, r, code) && !isTitle(reg, r) && !isDeleted(reg, r)) rows.push_back(r);
    return rows;
}

}  // namespace

// A last code of "07" gives "08", and "99" gives 100, which is refused; gaps lower down are not
// filled. The answer is only reliable for writing while the table is locked, as in appendCompany.
// The picker asks without a lock merely to refuse early.
std::variant<QString, shell::Notice> nextCompanyCode(Table& reg) {
    const std::vector<int> rows = reg.ordered(QStringLiteral("Sdir1"));
    int next = 1;
    if (!rows.empty()) next = reg.value(rows.back(), QStringLiteral("COD_EMP")).toInt() + 1;
    if (next > 99)
        return shell::Notice{
            QStringLiteral("No se puede adicionar otra empresa: ya se usaron todos los códigos "
                           "de empresa (\"01\" a \"99\")."),
            QStringLiteral("Creación de una nueva empresa"), shell::Icon::Stop, {}};
    return companyCode(std::max(next, 1));
}

std::vector<int> companyYearRows(Table& reg, const QString& code) { return yearRowsUnlocked(reg, code); }

// Years 2022 and 2023 sum to 4045, so hasYears is true. An SDIR2 that is not a number counts as 0,
// so hasYears can be false while the first and last rows are still filled in. Those two are the
// ends of the Sdir2 order.
YearRange companyYears(Table& reg, const QString& code) {
    YearRange y;
    const std::vector<int> rows = yearRowsUnlocked(reg, code);
    long long sum = 0;
    for (int r : rows) sum += str(reg, r, "SDIR2").toLongLong();
    y.hasYears = sum > 0;
    if (!rows.empty()) {
        y.firstRecno = rows.front();
        y.lastRecno = rows.back();
        y.firstYear = str(reg, y.firstRecno, "SDIR2");
        y.lastYear = str(reg, y.lastRecno, "SDIR2");
    }
    return y;
}

// Takes the first match in storage order and does not look at EMP_DELE, so the title row of a
// deleted company is found too.
int titleRow(Table& reg, const QString& code) {
    for (int r : reg.scan())
        if (sameCode(reg, r, code) && isTitle(reg, r)) return r;
    return 0;
}

std::vector<int> liveCompanies(Table& reg) {
    std::vector<int> rows;
    for (int r : reg.scan())
        if (isTitle(reg, r) && !isDeleted(reg, r)) rows.push_back(r);
    return rows;
}

// Only files are listed, so a subfolder of that name does not count, and a folder that does not
// exist gives an empty list and false.
bool hasProgramFile(const QString& yearFolder) {
    const QDir dir(yearFolder);
    for (const QString& f : dir.entryList(QDir::Files))
        if (f.compare(kProgramFile, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString rootName(Table& reg) {
    const std::vector<int> rows = reg.scan();
    if (rows.empty()) return kRootName;
    const QString dir1 = str(reg, rows.front(), "DIR1");
    // A first row with a blank DIR1 falls back to the fixed name as well.
    return dir1.isEmpty() ? kRootName : dir1;
}

// With DIR1 "VOLMINAR", "01-EMPRE" and "2024" the result is \VOLMINAR\01-EMPRE\2024: backslashes
// and no drive.
QString yearFolderPath(Table& reg, const QString& sdir1, const QString& sdir2) {
    return QLatin1Char('\\') + rootName(reg) + QLatin1Char('\\') + sdir1.trimmed() +
           QLatin1Char('\\') + sdir2.trimmed();
}


// Only builds the record; the caller appends it. Several values go into two fields each, such as
// the name into EMPRESA and RAZON_S, and a writer that changes one must change its twin, as
// modifyCompany does.
Record registerRow(const Table& reg, const QString& code, const CompanyData& d,
                   const FiscalYear& year, bool title) {
    Record r = reg.blank();
    const QString c = code.trimmed();
    r.set(QStringLiteral("COD_EMP"), c);
    r.set(QStringLiteral("TIT"), title ? QStringLiteral("T") : QString());
    r.set(QStringLiteral("DIR1"), kRootName);
    r.set(QStringLiteral("SDIR1"), companyFolderName(c));
    r.set(QStringLiteral("SDIR2"), year.folder());
    r.set(QStringLiteral("GESTION"), year.folder());
    r.set(QStringLiteral("DIR_FILES"), kTemplateFolder);
    r.set(QStringLiteral("EMPRESA"), d.name.trimmed());
    r.set(QStringLiteral("RAZON_S"), d.name.trimmed());
    r.set(QStringLiteral("CIUDAD"), d.city.trimmed());
    r.set(QStringLiteral("PAIS"), kCountry);
    r.set(QStringLiteral("DIRECCION"), d.address.trimmed());
    r.set(QStringLiteral("DIR"), d.address.trimmed());
    r.set(QStringLiteral("NO_TELF"), Decimal(static_cast<long long>(d.phone)));
    r.set(QStringLiteral("NO_RUC"), Decimal(static_cast<long long>(d.nit)));
    r.set(QStringLiteral("PTRONAL"), d.patronal.trimmed());
    r.set(QStringLiteral("NO_CNS"), d.patronal.trimmed());
    r.set(QStringLiteral("INICIO"), year.firstMonth);
    r.set(QStringLiteral("FINAL"), year.lastMonth);
    r.set(QStringLiteral("FECHA_INI"), year.first);
    r.set(QStringLiteral("FECHA_FIN"), year.last);
    // For a year starting in April the year row gets 4 and the title row 0.
    r.set(QStringLiteral("MM_VIGENTE"), title ? 0 : year.firstMonth);
    r.set(QStringLiteral("EMP_DELE"), false);
    r.set(QStringLiteral("D_POR_ITEM"), 0);
    r.set(QStringLiteral("NO_REG"), 0);
    return r;
}

std::variant<NewCompanyRows, shell::Notice> appendCompany(Table& reg, data::LockWait& wait,
                                                          const CompanyData& d,
                                                          const FiscalYear& year,
                                                          const PrepareCompany& prepare) {
    // Locked before the code is read: otherwise two workstations could read the same last code and
    // both append the next one.
    data::TableLock lock(reg, wait);
    auto code = nextCompanyCode(reg);
    if (auto* n = std::get_if<shell::Notice>(&code)) return *n;
    NewCompanyRows out;
    out.code = std::get<QString>(code);
    if (prepare)
        if (auto refused = prepare(out.code)) return *refused;
    // The title row goes in first, the order the register keeps. Both rows carry the same code and
    // fiscal year and differ in TIT and MM_VIGENTE.
    out.titleRecno = reg.append(registerRow(reg, out.code, d, year, true));
    out.yearRecno = reg.append(registerRow(reg, out.code, d, year, false));
    lock.release();
    return out;
}

std::variant<int, shell::Notice> appendYear(Table& reg, data::LockWait& wait, const QString& code,
                                            const CompanyData& d, const FiscalYear& year) {
    const QString title = QStringLiteral("Adición de una nueva Gestión");
    data::TableLock lock(reg, wait);
    if (titleRow(reg, code) == 0)
        return shell::Notice{QStringLiteral("No existe la empresa ") + code.trimmed(), title,
                             shell::Icon::Information, {}};
    // The folder text is compared, so 2024 is refused when a row holds "2024". Rows marked deleted
    // are not in this list and do not block the year.
    for (int r : yearRowsUnlocked(reg, code))
        if (str(reg, r, "SDIR2") == year.folder())
            return shell::Notice{QStringLiteral("La Gestion ") + year.folder() +
                                     QStringLiteral(" ya existe, no puede adicionar  "),
                                 QStringLiteral("Gestion ya existente"), shell::Icon::Exclamation, {}};
    const int recno = reg.append(registerRow(reg, code, d, year, false));
    lock.release();
    return recno;
}

// The matching rows are read into memory before the copy is created. If none match, the copy is
// still made, stays empty, and 0 is returned. The register itself is only read.
int writeYearCopy(Table& reg, const QString& code, const QString& sdir2, const QString& yearFolder) {
    const data::TableDef* def = data::findTableDef(kRegisterTable);
    if (!def) throw data::TableError(QStringLiteral("EMPRESAS no está declarada"));
    std::vector<Record> rows;
    for (int r : reg.scan())
        if (sameCode(reg, r, code) && str(reg, r, "SDIR2") == sdir2.trimmed() && !isTitle(reg, r) &&
            !isDeleted(reg, r))
            rows.push_back(reg.read(r));
    Table::create(yearFolder, *def, true);
    auto copy = Table::open(yearFolder, kRegisterTable, data::OpenMode::Exclusive);
    for (const Record& r : rows) copy->append(r);
    return static_cast<int>(rows.size());
}

// The title row is changed along with the year rows, so a company with three live years returns 4.
// An unknown code changes nothing and returns 0.
int modifyCompany(Table& reg, data::LockWait& wait, const QString& code, const QString& name,
                  qint64 nit) {
    data::TableLock lock(reg, wait);
    int n = 0;
    for (int r : reg.scan()) {
        if (!sameCode(reg, r, code) || isDeleted(reg, r)) continue;
        reg.replace(r, {{QStringLiteral("EMPRESA"), name.trimmed()},
                        {QStringLiteral("RAZON_S"), name.trimmed()},
                        {QStringLiteral("NO_RUC"), Decimal(static_cast<long long>(nit))}});
        ++n;
    }
    lock.release();
    return n;
}

// The rows stay in place, so the code still counts for nextCompanyCode and is not given out again.
// A second call finds no unmarked row and returns 0.
int markCompanyDeleted(Table& reg, data::LockWait& wait, const QString& code) {
    data::TableLock lock(reg, wait);
    int n = 0;
    for (int r : reg.scan()) {
        if (!sameCode(reg, r, code) || isDeleted(reg, r)) continue;
        reg.replace(r, {{QStringLiteral("EMP_DELE"), true}});
        ++n;
    }
    lock.release();
    return n;
}

}  // namespace launcher
