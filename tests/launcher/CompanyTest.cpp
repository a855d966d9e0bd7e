// A new company and a new fiscal year made on a real installation: the
// template carries every table and starting row they rely on.
#include "Template.h"
#include "launcher/Company.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using data::Table;
using launcher::CompanyData;
using launcher::fiscalYear;

namespace {

// Each test builds a fresh installation in a temporary folder, makes companies or years in it
// through the launcher, then reads the tables back from disk by folder and compares them. The
// member order matters: root is built from parent, so parent must come first, and because members
// are destroyed in reverse, the register's handle is released before the temporary folder.
struct Installation {
    testsupport::TempFolder parent;
    QString root = parent.path() + "/VOLMINAR";
    std::unique_ptr<Table> reg;
    Installation() {
        // An empty text means success. A failure is thrown because a constructor cannot use the
        // fatal ASSERT macros, and going on would leave reg unopened.
        const QString error = install::makeInstallation(root, "ADMIN", "X1", testsupport::sourceDir() + "/install/bmp");
        if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
        reg = Table::open(root, "EMPRESAS");
    }
    CompanyData data(const QString& name = "COMERCIAL SUR") {
        CompanyData d;
        d.name = name;
        d.city = "Tarija";
        return d;
    }
    // Turns a refusal into an exception, so callers get a MadeYear without testing the variant.
    // Tests that expect a refusal call createCompany themselves.
    launcher::MadeYear company(int year, int month) {
        auto v = launcher::createCompany(root, *reg, data::sleepingWait(), data(), fiscalYear(year, month));
        if (auto* n = std::get_if<shell::Notice>(&v)) throw std::runtime_error(n->text.toStdString());
        return std::get<launcher::MadeYear>(v);
    }
};

// Opens its own handle on each call, so the result is what the folder's table holds now and not
// the state of a handle the test kept. The records are copied out before that handle closes.
std::vector<data::Record> rows(const QString& folder, const QString& table) {
    auto t = Table::open(folder, table);
    std::vector<data::Record> out;
    for (int r : t->scan()) out.push_back(t->read(r));
    return out;
}

// Joins one letter per row of the month table in scan order, so a position in the text is a
// calendar month: a P in seventh place is July.
QString months(const QString& folder) {
    QString s;
    for (const auto& r : rows(folder, "AF_CTRLM")) s += r.str("PROCESADO");
    return s;
}

}  // namespace

TEST(NewCompany, MadeFromTheTemplate) {
    Installation in;
    const auto made = in.company(2020, 7);
    EXPECT_EQ(made.code, "01");
    EXPECT_TRUE(made.notices.empty());
    EXPECT_EQ(QDir(made.yearFolder).absolutePath(), QDir(in.root + "/01-EMPRE/2020").absolutePath());
    EXPECT_TRUE(QFileInfo(in.root + "/01-EMPRE/IMAGEN").isDir());
    EXPECT_TRUE(QFileInfo::exists(made.yearFolder + "/VOLMINAR.EXE"));
    for (const auto& def : data::allTableDefs())
        EXPECT_TRUE(Table::exists(made.yearFolder, def.name)) << def.name.toStdString();

    EXPECT_EQ(rows(made.yearFolder, "AF_CODIG")[0].str("RUTA_IMAGE"), "\\VOLMINAR\\01-EMPRE\\IMAGEN\\");
    // The year starts in July, so the mark falls on the seventh row. The rows count from January,
    // not from the first month of the fiscal year.
    EXPECT_EQ(months(made.yearFolder), "NNNNNNPNNNNN");
    const auto copy = rows(made.yearFolder, "EMPRESAS");
    ASSERT_EQ(copy.size(), 1u);
    // An empty TIT tells the year's row from the title row, which carries "T". The folder's own
    // copy holds just the former.
    EXPECT_EQ(copy[0].str("TIT"), "");
    EXPECT_EQ(copy[0].num("MM_VIGENTE").toLongLong(), 7);
    // Twelve months from 1 July 2020 end on 30 June 2021.
    EXPECT_EQ(copy[0].date("FECHA_FIN"), QDate(2021, 6, 30));
    // The template itself is left as it was.
    EXPECT_EQ(rows(in.root + "/FILES", "AF_CODIG")[0].str("RUTA_IMAGE"), "");
    // Read after the company was made: a P here would mean that the month had been marked in the
    // template instead of in the copy, and later companies would inherit it.
    EXPECT_EQ(months(in.root + "/FILES"), "NNNNNNNNNNNN");
    EXPECT_TRUE(rows(in.root + "/FILES", "EMPRESAS").empty());
    // User 1 came with the template.
    EXPECT_EQ(rows(made.yearFolder, "USUARIO").size(), 1u);

    const auto second = in.company(2021, 1);
    EXPECT_EQ(second.code, "02");
    EXPECT_EQ(rows(second.yearFolder, "AF_CODIG")[0].str("RUTA_IMAGE"), "\\VOLMINAR\\02-EMPRE\\IMAGEN\\");
    EXPECT_EQ(months(second.yearFolder), "PNNNNNNNNNNN");
    // Each company adds a title row and a year row, so two companies give four.
    EXPECT_EQ(in.reg->recordCount(), 4);
}

TEST(NewCompany, TemplateWithoutSettingsTableIsReported) {
    Installation in;
    // Erased before the company is made, so the copied year folder lacks the table as well.
    Table::erase(in.root + "/FILES", "AF_CODIG");
    // A missing settings table is no refusal: company() would throw on one. It comes back as a
    // notice beside the finished year, and the checks below show that the months and the register
    // copy were still written.
    const auto made = in.company(2021, 1);
    ASSERT_EQ(made.notices.size(), 1u);
    EXPECT_EQ(made.notices[0].text,
              "No existe el archivo de configuración de ACTIVOS FIJOS en( \\VOLMINAR\\01-EMPRE\\2021\\ )");
    EXPECT_EQ(made.notices[0].title, "Archivo Inexistente");
    EXPECT_EQ(months(made.yearFolder), "PNNNNNNNNNNN");
    EXPECT_EQ(rows(made.yearFolder, "EMPRESAS").size(), 1u);
}

TEST(NewFiscalYear, CopiesTheAdjacentYearAndResetsItsPeriod) {
    Installation in;
    const auto first = in.company(2016, 4);
    {
        // The first year has an asset, rates, valuation rows and a run month.
        auto items = Table::open(first.yearFolder, "AF_ITEMS");
        // The handles opened in this block close at its brace, before the folder is copied. The
        // asset must survive the copy, while the single rows added to the three tables below must
        // not.
        data::Record a = items->blank();
        a.set("CNO_CODIGO", QString("MUEBLE-001"));
        items->append(a);
        for (const char* t : {"CN_TC", "CN_UFV", "AF_ITEMM"}) {
            auto tt = Table::open(first.yearFolder, t);
            tt->append(tt->blank());
        }
        auto ctrl = Table::open(first.yearFolder, "AF_CTRLM");
        // Record 4 is April, the month that is current in this year. Giving it another letter, a
        // date and a rate makes anything left over in the new year show: the copy must again read
        // "NNNPNNNNNNNN" with those fields cleared.
        ctrl->replace(4, {{"PROCESADO", QString("S")}, {"FE_INI", QDate(2016, 3, 31)}, {"TC_INI", 7}});
    }
    const QString code = first.code;
    auto next = launcher::createFiscalYear(in.root, *in.reg, data::sleepingWait(), code,
                                           in.data("NOMBRE NUEVO"), fiscalYear(2017, 4));
    // The text after << is evaluated only when the assertion fails, so std::get<Notice> does not
    // throw on the successful path.
    ASSERT_TRUE(std::holds_alternative<launcher::MadeYear>(next)) << std::get<shell::Notice>(next).text.toStdString();
    const QString y = std::get<launcher::MadeYear>(next).yearFolder;
    EXPECT_EQ(QDir(y).dirName(), "2017");
    EXPECT_EQ(rows(y, "AF_ITEMS").size(), 1u);
    for (const char* t : {"CN_TC", "CN_UFV", "AF_ITEMM"}) EXPECT_TRUE(rows(y, t).empty()) << t;
    EXPECT_EQ(months(y), "NNNPNNNNNNNN");
    for (const auto& r : rows(y, "AF_CTRLM")) {
        // The year number is rewritten in all the month rows, not just in the current one.
        EXPECT_EQ(r.num("NO_ANIO").toLongLong(), 2017);
        EXPECT_TRUE(r.num("TC_INI").isZero());
        EXPECT_FALSE(r.date("FE_INI").isValid());
    }
    const auto copy = rows(y, "EMPRESAS");
    ASSERT_EQ(copy.size(), 1u);
    EXPECT_EQ(copy[0].str("SDIR2"), "2017");
    EXPECT_EQ(copy[0].str("EMPRESA"), "NOMBRE NUEVO");
    EXPECT_EQ(copy[0].date("FECHA_INI"), QDate(2017, 4, 1));
    EXPECT_EQ(copy[0].date("FECHA_FIN"), QDate(2018, 3, 31));
    // The new name goes into the new year's own copy. The earlier year's folder is a source and
    // keeps the name it was made with.
    EXPECT_EQ(rows(first.yearFolder, "EMPRESAS")[0].str("EMPRESA"), "COMERCIAL SUR");

    // A year before the first copies the first year's folder.
    auto before = launcher::createFiscalYear(in.root, *in.reg, data::sleepingWait(), code, in.data(),
                                             fiscalYear(2015, 4));
    ASSERT_TRUE(std::holds_alternative<launcher::MadeYear>(before));
    EXPECT_EQ(rows(std::get<launcher::MadeYear>(before).yearFolder, "AF_ITEMS").size(), 1u);
    const auto years = launcher::companyYears(*in.reg, code);
    EXPECT_EQ(years.firstYear, "2015");
    EXPECT_EQ(years.lastYear, "2017");

    // Only the years right before the first and right after the last.
    for (int year : {2016, 2019, 2013}) {
        // The company now has 2015 to 2017, so 2014 and 2018 are the years that could follow. 2016
        // exists already, 2019 would skip 2018, and 2013 would skip 2014.
        auto v = launcher::createFiscalYear(in.root, *in.reg, data::sleepingWait(), code, in.data(),
                                            fiscalYear(year, 4));
        EXPECT_TRUE(std::holds_alternative<shell::Notice>(v)) << year;
    }
    EXPECT_FALSE(QFileInfo::exists(in.root + "/01-EMPRE/2019"));
}

TEST(NewCompany, ExistingCompanyFolderIsRefusedWithNothingWritten) {
    // A folder left where the next company would go (in either letter case)
    // is never overwritten: the register, the folder and its tables stay.
    for (const QString leftover : {"03-EMPRE", "03-empre"}) {
        // A new installation for each spelling keeps the first pass's folder from affecting the
        // second. Two companies take codes 01 and 02, which makes 03 the next one.
        Installation in;
        in.company(2022, 1);
        in.company(2023, 1);
        const QString year = in.root + "/" + leftover + "/2024";
        ASSERT_TRUE(QDir().mkpath(year));
        ASSERT_TRUE(launcher::copyFiles(in.root + "/FILES", year));
        {
            // The 34 blank rows make the leftover table recognisable: a fresh copy of the template
            // over it would change the count checked below.
            auto items = Table::open(year, "AF_ITEMS");
            for (int i = 0; i < 34; ++i) items->append(items->blank());
        }
        const int before = in.reg->recordCount();
        auto v = launcher::createCompany(in.root, *in.reg, data::sleepingWait(), in.data(), fiscalYear(2024, 1));
        ASSERT_TRUE(std::holds_alternative<shell::Notice>(v)) << leftover.toStdString();
        const auto& n = std::get<shell::Notice>(v);
        EXPECT_TRUE(n.text.startsWith("Ya existe la carpeta ")) << n.text.toStdString();
        EXPECT_EQ(n.icon, shell::Icon::Stop);
        EXPECT_EQ(in.reg->recordCount(), before);
        EXPECT_EQ(rows(year, "AF_ITEMS").size(), 34u);
        // The refusal has to come before any subfolder is made, so the image folder must not
        // appear inside the leftover one either.
        EXPECT_FALSE(QFileInfo::exists(in.root + "/" + leftover + "/IMAGEN"));
    }
}

// A new fiscal year ended at any point of its making: the register holds no
// row for a folder that is not whole, and asking for the year again ends
// with one row and a whole folder.
TEST(NewFiscalYear, AStartEndedAnywhereEndsWholeWhenAskedAgain) {
    for (const char* point : {"newyear:made", "newyear:named", "writeback:EMPRESAS"}) {
        SCOPED_TRACE(point);
        Installation in;
        const auto first = in.company(2016, 1);
        // The child shares the installation on disk but not the parent's memory, so ending it
        // leaves the files as an abrupt end of the program would, and the parent can look at them.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Set in the child alone, so the parent's second request below runs through without
            // stopping.
            data::setTestHook([point](const QString& p) {
                // _exit skips destructors, so the child does not tidy up the temporary folder that
                // the parent still needs. Code 9 differs from the 0 used when the call returns
                // without meeting the point.
                if (p == point) ::_exit(9);
            });
            launcher::createFiscalYear(in.root, *in.reg, data::sleepingWait(), first.code, in.data(),
                                       fiscalYear(2017, 1));
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 9) << "the point was not reached";
        // The handle was opened before the child wrote, so the register is opened anew to read it
        // as the child left it.
        in.reg = Table::open(in.root, "EMPRESAS");
        const QString folder = in.root + "/01-EMPRE/2017";
        // Listed only with its folder whole.
        if (launcher::companyYears(*in.reg, first.code).lastYear == "2017") {
            // If the year is already listed, its folder must be complete. Asking again would be
            // refused as an existing year, so this pass ends here.
            EXPECT_EQ(months(folder), "PNNNNNNNNNNN");
            continue;
        }
        auto again = launcher::createFiscalYear(in.root, *in.reg, data::sleepingWait(), first.code, in.data(),
                                                fiscalYear(2017, 1));
        ASSERT_TRUE(std::holds_alternative<launcher::MadeYear>(again)) << std::get<shell::Notice>(again).text.toStdString();
        EXPECT_EQ(launcher::companyYears(*in.reg, first.code).lastYear, "2017");
        EXPECT_EQ(months(folder), "PNNNNNNNNNNN");
        ASSERT_EQ(rows(folder, "EMPRESAS").size(), 1u);
        EXPECT_EQ(rows(folder, "EMPRESAS")[0].str("SDIR2"), "2017");
        // Neither the folder under its working name nor the mark inside the finished one may
        // outlast a completed run.
        EXPECT_FALSE(QFileInfo::exists(folder + ".NUEVA"));
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + launcher::kNewYearMark));
        // companyYears gives only the first and last year, so a row doubled by the second request
        // would go unseen there. The rows are counted instead.
        int listed = 0;
        for (int r : in.reg->scan())
            if (in.reg->read(r).str("SDIR2") == "2017") ++listed;
        EXPECT_EQ(listed, 1);
    }
}

TEST(NewFiscalYear, AFileThatCannotBeCopiedIsNamedAndNothingIsKept) {
    Installation in;
    const auto first = in.company(2016, 1);
    {
        QFile big(first.yearFolder + "/ZZ_GRANDE.TXT");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // 4 << 20 is 4,194,304 bytes, four times the size limit set in the child, so copying this
        // file must fail part way.
        big.write(QByteArray(4 << 20, 'x'));
    }
    const int before = in.reg->recordCount();
    // The copy runs out of room (a file-size limit stands for a full disk).
    const pid_t pid = ::fork();
    // Assertions made in the child would not reach the parent's results, so the outcome travels as
    // an exit code: 0 when the notice names the file, 2 when the year was made, 3 for a notice
    // without the name.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 1 << 20 is 1,048,576 bytes. With SIGXFSZ ignored, a write past the limit returns an
        // error instead of killing the process. The limit is set in the child because a lowered
        // hard limit cannot be raised again without privilege.
        struct rlimit lim {1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        auto v = launcher::createFiscalYear(in.root, *in.reg, data::sleepingWait(), first.code, in.data(),
                                            fiscalYear(2017, 1));
        const auto* n = std::get_if<shell::Notice>(&v);
        if (!n) ::_exit(2);
        std::fprintf(stderr, "%s\n", n->text.toUtf8().constData());
        ::_exit(n->text.contains("ZZ_GRANDE.TXT") ? 0 : 3);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed copy was not told by its file's name";
    in.reg = Table::open(in.root, "EMPRESAS");
    // A failed copy must leave no trace: no register row, and no folder under the final or the
    // working name.
    EXPECT_EQ(in.reg->recordCount(), before);
    EXPECT_FALSE(QFileInfo::exists(in.root + "/01-EMPRE/2017"));
    EXPECT_FALSE(QFileInfo::exists(in.root + "/01-EMPRE/2017.NUEVA"));
}
