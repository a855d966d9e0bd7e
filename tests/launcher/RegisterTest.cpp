// The company register's rules: fiscal periods, company codes, a company's
// years, paths, the appends and the year copy.
#include "launcher/Register.h"
#include "shell/Procs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using data::Table;
using launcher::CompanyData;
using launcher::fiscalYear;

namespace {

// Gives a test the register table alone, with no installation around it. Rows are numbered from 1
// in the order they are added, and several tests rely on those numbers. The handle is declared
// after the folder, so it is released first.
struct Register {
    testsupport::TempFolder dir;
    std::unique_ptr<Table> reg;
    Register() {
        Table::create(dir.path(), *data::findTableDef("EMPRESAS"));
        reg = Table::open(dir.path(), "EMPRESAS");
    }
    // A company row as the launcher stores it.
    int add(const QString& code, int year, bool title, bool deleted = false, int month = 1) {
        // The name is derived from the code, so a test can tell whose row it reads. The deletion
        // flag is set on the finished record just before it is stored.
        CompanyData d;
        d.name = "EMPRESA " + code;
        d.city = "La Paz";
        data::Record r = launcher::registerRow(*reg, code, d, fiscalYear(year, month), title);
        r.set("EMP_DELE", deleted);
        return reg->append(r);
    }
    // Stores the title row with the first year listed, then one row per year: {2014, 2015, 2016}
    // gives four rows. The list must not be empty, since its first element is read unchecked.
    void company(const QString& code, std::initializer_list<int> years, bool deleted = false) {
        add(code, *years.begin(), true, deleted);
        for (int y : years) add(code, y, false, deleted);
    }
};

// Flattens both outcomes to text, so a comparison that meets a refusal prints the notice instead
// of throwing from std::get.
QString code(const std::variant<QString, shell::Notice>& v) {
    return std::holds_alternative<QString>(v) ? std::get<QString>(v) : "refused: " + std::get<shell::Notice>(v).text;
}

}  // namespace

TEST(FiscalPeriods, MonthsAndBoundsOfTheFourPeriods) {
    struct Case { QString text; int year, first, last; QDate from, to; };
    const Case cases[] = {
        {"Enero   - Diciembre", 2021, 1, 12, {2021, 1, 1}, {2021, 12, 31}},
        {"Abril   - Marzo", 2020, 4, 3, {2020, 4, 1}, {2021, 3, 31}},
        {"Julio   - Junio", 2020, 7, 6, {2020, 7, 1}, {2021, 6, 30}},
        {"Octubre - Septiembre", 2023, 10, 9, {2023, 10, 1}, {2024, 9, 30}},
        {"Abril   - Marzo", 2023, 4, 3, {2023, 4, 1}, {2024, 3, 31}},
    };
    // There are five cases for four periods because April to March is tried with two different
    // years.
    ASSERT_EQ(launcher::fiscalPeriods().size(), 4u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto* p = launcher::periodByText(c.text);
        ASSERT_NE(p, nullptr);
        // The chosen text supplies just the first month; the rest is derived from it. October 2023
        // gives last month 9 and an end on 30 September 2024, while a January start ends within
        // the same year.
        const auto y = fiscalYear(c.year, p->firstMonth);
        EXPECT_EQ(y.firstMonth, c.first);
        EXPECT_EQ(y.lastMonth, c.last);
        EXPECT_EQ(y.first, c.from);
        EXPECT_EQ(y.last, c.to);
        EXPECT_EQ(y.folder(), QString::number(c.year));
    }
    // February starts none of the four periods, so the result is marked invalid.
    EXPECT_FALSE(fiscalYear(2020, 2).isValid());
    // The text must match exactly, spacing included: the stored form has three spaces before the
    // dash.
    EXPECT_EQ(launcher::periodByText("Enero - Diciembre"), nullptr);
}

TEST(CompanyRegister, NextCompanyCode) {
    {
        // An empty register starts the numbering at 1, padded to two digits.
        Register r;
        EXPECT_EQ(code(launcher::nextCompanyCode(*r.reg)), "01");
    }
    {
        Register r;  // 01 to 09: the next is "10", not "010" or "1"
        for (int i = 1; i <= 9; ++i) r.company(launcher::companyCode(i), {2020});
        EXPECT_EQ(code(launcher::nextCompanyCode(*r.reg)), "10");
    }
    {
        Register r;  // the highest company was deleted: its code is not given again
        r.company("01", {2020});
        r.company("02", {2020, 2021}, true);
        EXPECT_EQ(code(launcher::nextCompanyCode(*r.reg)), "03");
    }
    {
        Register r;  // stored out of order: the highest folder name counts
        // Neither the last row stored nor the number of companies decides: those would give 04 or
        // 03 here, while the highest code, 12, gives 13.
        r.company("12", {2020});
        r.company("03", {2020});
        EXPECT_EQ(code(launcher::nextCompanyCode(*r.reg)), "13");
    }
    {
        Register r;  // no 100th company
        r.company("99", {2020});
        const auto v = launcher::nextCompanyCode(*r.reg);
        ASSERT_TRUE(std::holds_alternative<shell::Notice>(v));
        EXPECT_EQ(std::get<shell::Notice>(v).icon, shell::Icon::Stop);
        // Name and city are filled in, so the lack of a free code is what the append is tested on.
        CompanyData d;
        d.name = "X";
        d.city = "Y";
        EXPECT_TRUE(std::holds_alternative<shell::Notice>(
            launcher::appendCompany(*r.reg, data::sleepingWait(), d, fiscalYear(2020, 1))));
        // Still the title and year rows of company 99: the refused append stored nothing.
        EXPECT_EQ(r.reg->recordCount(), 2);
    }
}

TEST(CompanyRegister, NewCompanyRows) {
    Register r;
    CompanyData d;
    // The texts carry outer spaces on purpose; the rows must hold them trimmed, with the inner
    // spaces kept.
    d.name = "  MINERA ANDINA S.R.L.  ";
    d.city = " Oruro ";
    d.address = " Calle Bolívar 100 ";
    d.patronal = " 05-123 ";
    // Fifteen digits exceed a 32-bit integer, so this shows that the number is stored without
    // being cut.
    d.nit = 123456789012345LL;
    const auto v = launcher::appendCompany(*r.reg, data::sleepingWait(), d, fiscalYear(2020, 4));
    ASSERT_TRUE(std::holds_alternative<launcher::NewCompanyRows>(v));
    const auto& rows = std::get<launcher::NewCompanyRows>(v);
    EXPECT_EQ(rows.code, "01");
    // The title row is stored first and the year row right after it, which gives records 1 and 2
    // in an empty register.
    EXPECT_EQ(rows.titleRecno, 1);
    EXPECT_EQ(rows.yearRecno, 2);
    const data::Record t = r.reg->read(1), y = r.reg->read(2);
    EXPECT_EQ(t.str("TIT"), "T");
    EXPECT_EQ(y.str("TIT"), "");
    // The current month belongs to the year row, where it starts at the first month, 4. The title
    // row keeps 0, though both carry the same period and dates.
    EXPECT_EQ(t.num("MM_VIGENTE").toLongLong(), 0);
    EXPECT_EQ(y.num("MM_VIGENTE").toLongLong(), 4);
    for (const auto& row : {t, y}) {
        EXPECT_EQ(row.str("COD_EMP"), "01");
        EXPECT_EQ(row.str("SDIR1"), "01-EMPRE");
        EXPECT_EQ(row.str("SDIR2"), "2020");
        EXPECT_EQ(row.str("GESTION"), "2020");
        EXPECT_EQ(row.str("DIR1"), "VOLMINAR");
        EXPECT_EQ(row.str("DIR_FILES"), "FILES");
        EXPECT_EQ(row.str("EMPRESA"), "MINERA ANDINA S.R.L.");
        EXPECT_EQ(row.str("RAZON_S"), "MINERA ANDINA S.R.L.");
        EXPECT_EQ(row.str("CIUDAD"), "Oruro");
        EXPECT_EQ(row.str("PAIS"), "Bolivia");
        EXPECT_EQ(row.str("DIR"), "Calle Bolívar 100");
        EXPECT_EQ(row.str("NO_CNS"), "05-123");
        EXPECT_EQ(row.num("NO_RUC"), data::Decimal(123456789012345LL));
        EXPECT_EQ(row.num("INICIO").toLongLong(), 4);
        EXPECT_EQ(row.num("FINAL").toLongLong(), 3);
        EXPECT_EQ(row.date("FECHA_INI"), QDate(2020, 4, 1));
        EXPECT_EQ(row.date("FECHA_FIN"), QDate(2021, 3, 31));
        EXPECT_FALSE(row.flag("EMP_DELE"));
    }
    EXPECT_EQ(launcher::yearFolderPath(*r.reg, "01-EMPRE", "2020"), "\\VOLMINAR\\01-EMPRE\\2020");
}

namespace {

// Another workstation holds the register's lock and appends a company while
// we wait; it lets go at our first wait.
class OtherWorkstation : public data::LockWait {
public:
    Register& r;
    // A second handle on the same table, so that its lock can stand against the one the test asks
    // for.
    std::unique_ptr<Table> other;
    // Lets the test confirm that the wait really happened; without a wait the code it checks would
    // prove nothing.
    bool released = false;
    // The lock is taken on construction, so it is already held when the test calls appendCompany.
    explicit OtherWorkstation(Register& reg) : r(reg), other(Table::open(reg.dir.path(), "EMPRESAS")) {
        other->lock(data::sleepingWait());
    }
    void waiting(const QString&, int) override {
        // The wait may be reported more than once. Without this return the row would be appended
        // again.
        if (released) return;
        CompanyData d;
        d.name = "PRIMERA";
        d.city = "Sucre";
        // The row goes in before the lock is let go, so whoever gets the lock next already finds
        // code 01 taken.
        other->append(launcher::registerRow(*other, "01", d, fiscalYear(2022, 1), true));
        other->unlock();
        released = true;
    }
};

}  // namespace

TEST(CompanyRegister, CodeIsTakenWhileTheLockIsHeld) {
    Register r;
    OtherWorkstation ws(r);
    // If the second handle can lock too, the store does not keep two handles of one process apart
    // and the wait would never come. The lock just won is given back before skipping.
    if (r.reg->tryLock()) {
        r.reg->unlock();
        GTEST_SKIP() << "the store does not refuse a lock between two handles of one process";
    }
    CompanyData d;
    d.name = "SEGUNDA";
    d.city = "Potosí";
    // Here ws is both the rival and the wait handler. A code worked out before the lock was
    // obtained would be 01, the same as the rival's; reading the register after the wait gives 02.
    const auto v = launcher::appendCompany(*r.reg, ws, d, fiscalYear(2022, 1));
    ASSERT_TRUE(ws.released);
    ASSERT_TRUE(std::holds_alternative<launcher::NewCompanyRows>(v));
    EXPECT_EQ(std::get<launcher::NewCompanyRows>(v).code, "02");
}

TEST(CompanyRegister, FirstAndLastYearOfACompany) {
    Register r;
    r.add("01", 2015, true);
    r.add("01", 2015, false);
    r.add("02", 2010, true);
    r.add("02", 2010, false);
    r.add("01", 2016, false);
    r.add("01", 2014, false);  // added before the first year
    r.company("03", {2012, 2013}, true);

    const auto y = launcher::companyYears(*r.reg, "01");
    EXPECT_TRUE(y.hasYears);
    // The ends are found by value, not by position: 2014 is the last row stored for this company,
    // yet it is the first year.
    EXPECT_EQ(y.firstYear, "2014");
    EXPECT_EQ(y.lastYear, "2016");
    EXPECT_EQ(launcher::companyYearRows(*r.reg, "01").size(), 3u);  // the title row is no year
    EXPECT_EQ(launcher::titleRow(*r.reg, "01"), 1);

    EXPECT_FALSE(launcher::companyYears(*r.reg, "03").hasYears);  // deleted
    // The result lists the record numbers of title rows. Companies 01 and 02 have theirs at 1 and
    // 3; company 03's, at 7, is left out because it is deleted.
    EXPECT_EQ(launcher::liveCompanies(*r.reg), (std::vector<int>{1, 3}));
    EXPECT_FALSE(launcher::companyYears(*r.reg, "04").hasYears);  // unknown
    // A title row carries a year too, but without a year row beside it the company counts as
    // having none.
    Register only;
    only.add("01", 2019, true);
    EXPECT_FALSE(launcher::companyYears(*only.reg, "01").hasYears);
}

TEST(CompanyRegister, RootNameComesFromTheFirstStoredRowDeletedOrNot) {
    Register r;
    // With no row to read, the name falls back to the default.
    EXPECT_EQ(launcher::rootName(*r.reg), "VOLMINAR");
    r.company("01", {2020}, true);
    r.company("02", {2021});
    // Record 1 is the title row of deleted company 01. Changing it alone alters the path of
    // company 02, whose own rows still hold the default name.
    r.reg->replace(1, {{"DIR1", QString("RAIZ")}});
    EXPECT_EQ(launcher::yearFolderPath(*r.reg, "02-EMPRE", "2021"), "\\RAIZ\\02-EMPRE\\2021");
}

TEST(CompanyRegister, StoredPathsOnDisk) {
    // An empty disk path means the stored path was refused.
    struct Case { QString stored, disk; };
    const Case cases[] = {
        {"\\VOLMINAR\\01-EMPRE\\2026", "/p/VOLMINAR/01-EMPRE/2026"},
        {"\\VOLMINAR\\01-EMPRE\\IMAGEN\\", "/p/VOLMINAR/01-EMPRE/IMAGEN"},
        {"VOLMINAR/xls", "/p/VOLMINAR/xls"},
        {"\\VOLMINAR\\..\\..\\etc", ""},
        {"C:\\VOLMINAR\\01-EMPRE", ""},
        {"\\VOLMINAR\\.\\x", ""},
        {"  ", ""},
    };
    // Backslashes become slashes, a closing separator is dropped and the result is placed under
    // the base folder. A blank path, a drive letter, or a "." or ".." step gives an empty result,
    // so a stored path cannot climb out of the base.
    for (const auto& c : cases) EXPECT_EQ(shell::storedPathOnDisk("/p", c.stored), c.disk) << c.stored.toStdString();

    testsupport::TempFolder year;
    EXPECT_FALSE(launcher::hasProgramFile(year.path()));
    // The lower-case name shows that the program file is found whatever its letter case. Opening
    // it for writing is enough to create it, as its content plays no part.
    QFile marker(year.file("volminar.exe"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    EXPECT_TRUE(launcher::hasProgramFile(year.path()));
}

TEST(CompanyRegister, AppendYearRefusesAYearThatExistsOrAMissingCompany) {
    Register r;
    r.company("01", {2020, 2021});
    CompanyData d;
    d.name = "EMPRESA 01";
    d.city = "La Paz";
    // 2021 is one of the two years already stored, so this tests the duplicate and not a gap in
    // the years.
    const auto dup = launcher::appendYear(*r.reg, data::sleepingWait(), "01", d, fiscalYear(2021, 1));
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(dup));
    // The comparison is exact, down to the two closing spaces.
    EXPECT_EQ(std::get<shell::Notice>(dup).text, "La Gestion 2021 ya existe, no puede adicionar  ");
    EXPECT_TRUE(std::holds_alternative<shell::Notice>(
        launcher::appendYear(*r.reg, data::sleepingWait(), "07", d, fiscalYear(2022, 1))));
    // 2022 directly follows the last year. Success returns the new row's record number, which is
    // used below to read it back.
    const auto ok = launcher::appendYear(*r.reg, data::sleepingWait(), "01", d, fiscalYear(2022, 1));
    ASSERT_TRUE(std::holds_alternative<int>(ok));
    EXPECT_EQ(launcher::companyYears(*r.reg, "01").lastYear, "2022");
    EXPECT_EQ(r.reg->read(std::get<int>(ok)).num("MM_VIGENTE").toLongLong(), 1);
}

TEST(CompanyRegister, YearCopyHoldsOnlyTheYearRow) {
    Register r;
    r.company("01", {2014, 2015, 2016});
    r.company("02", {2015});
    testsupport::TempFolder year;
    // A copy that came with the template is replaced.
    Table::create(year.path(), *data::findTableDef("EMPRESAS"));
    {
        auto old = Table::open(year.path(), "EMPRESAS");
        // With two blank rows already there, adding to the old copy would give three rows; a count
        // of one shows that it was replaced.
        old->append(old->blank());
        old->append(old->blank());
    }
    EXPECT_EQ(launcher::writeYearCopy(*r.reg, "01", "2015", year.path()), 1);
    auto copy = Table::open(year.path(), "EMPRESAS");
    ASSERT_EQ(copy->recordCount(), 1);
    const data::Record row = copy->read(1);
    EXPECT_EQ(row.str("COD_EMP"), "01");
    // Company and year are both needed to pick the row, since company 02 has rows for 2015 as
    // well.
    EXPECT_EQ(row.str("SDIR2"), "2015");
    EXPECT_EQ(row.str("TIT"), "");  // never the title row
}

TEST(CompanyRegister, ModificationAndDeletionTouchOnlyTheCompanysLiveRows) {
    Register r;
    r.company("01", {2015, 2016});
    r.company("02", {2015});
    testsupport::TempFolder year;
    // Made before the change of name, so it still holds the old one when it is read again further
    // down.
    launcher::writeYearCopy(*r.reg, "01", "2015", year.path());

    // Three rows change: the title and the two years. The name is trimmed before it is stored.
    EXPECT_EQ(launcher::modifyCompany(*r.reg, data::sleepingWait(), "01", " NUEVO NOMBRE ", 777), 3);
    for (int i : r.reg->scan()) {
        const data::Record row = r.reg->read(i);
        const bool mine = row.str("COD_EMP") == "01";
        EXPECT_EQ(row.str("EMPRESA"), mine ? "NUEVO NOMBRE" : "EMPRESA 02");
        EXPECT_EQ(row.str("RAZON_S"), mine ? "NUEVO NOMBRE" : "EMPRESA 02");
    }
    // The year copy is not refreshed from the register.
    EXPECT_EQ(Table::open(year.path(), "EMPRESAS")->read(1).str("EMPRESA"), "EMPRESA 01");

    EXPECT_EQ(launcher::markCompanyDeleted(*r.reg, data::sleepingWait(), "01"), 3);
    // Both calls count live rows only, so once the company is deleted a second deletion or a
    // change finds nothing and returns 0.
    EXPECT_EQ(launcher::markCompanyDeleted(*r.reg, data::sleepingWait(), "01"), 0);
    EXPECT_EQ(launcher::modifyCompany(*r.reg, data::sleepingWait(), "01", "OTRO", 1), 0);
    EXPECT_FALSE(launcher::companyYears(*r.reg, "01").hasYears);
    // Deleting 01 frees no code: 02 is still the highest, so the next is 03.
    EXPECT_EQ(code(launcher::nextCompanyCode(*r.reg)), "03");
}
