// The module opening: the first opening and the carry-over from the
// previous fiscal year's folder.
#include "Fixture.h"

#include "valuation/Closing.h"
#include "valuation/Opening.h"
#include "data/TableReplace.h"

#include <QDir>
#include <QFile>
#include <map>

#include "data/Transaction.h"
#include "support/TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace vt;
using shell::Icon;
using valuation::OpeningOutcome;

namespace {

// Maps file names to full contents, so comparing two results with == shows a file that was
// changed, added or removed. The tests take one before and one after a call to show that a refusal
// left the folder byte for byte as it was. Subfolders are not read.
std::map<QString, QByteArray> snapshot(const QString& folder) {
    std::map<QString, QByteArray> files;
    for (const auto& name : QDir(folder).entryList(QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        f.open(QIODevice::ReadOnly);
        files[name] = f.readAll();
    }
    return files;
}

// Title expected on the refusals of the first opening and on several refusals of the carry-over.
// The notice after a successful first opening has a shorter title, so the two cannot be swapped
// unnoticed.
const QString kInit = "Inicialización del Activo Fijo";

}  // namespace

// Runs the refusals first, with a new folder per case so that one case's damage cannot reach the
// next, then one opening that must succeed.
TEST(FirstOpening, RefusalsAndTheOpening) {
    struct Case {
        const char* name;
        // 0 stands for no month chosen; the other cases pass 5, so that the refusal comes from
        // what setup did to the folder.
        int month;
        std::function<void(YearFolder&)> setup;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"no month", 0, [](YearFolder&) {}, "ERROR!!! No fue seleccionado el mes de inicio  "},
        {"no month control", 5, [](YearFolder& y) { Table::erase(y.path, "AF_CTRLM"); },
         "ERROR!!! No Existe el archivo de control de Activos Fijos"},
        {"valuation rows, even deleted ones", 5,
         [](YearFolder& y) {
             // append gives back the record number, which is marked deleted at once. The table
             // then has no live row but still has a physical one, and that is enough to refuse the
             // opening.
             auto t = y.open("AF_ITEMM");
             t->markDeleted(t->append(t->blank()));
         },
         "ERROR!!! Existen Datos Procesados, No debe Inicializar"},
        {"no register", 5, [](YearFolder& y) { Table::erase(y.path, "AF_ITEMS"); },
         "ERROR!!! No Existe el archivo de Activos Fijos"},
        {"a register of deleted rows", 5,
         [](YearFolder& y) {
             // The same rule for the register: an asset that was added and then deleted still
             // counts as existing data.
             int recno = y.add("ACT-0001");
             y.open("AF_ITEMS")->markDeleted(recno);
         },
         "ERROR!!! Existen Datos, ya fue inicializado "},
    };
    for (const auto& c : cases) {
        YearFolder y(1, 2);
        c.setup(y);
        // Taken after setup, so that the erased tables and added rows of the case itself do not
        // count as changes made by the opening.
        const auto before = snapshot(y.path);
        auto out = valuation::firstOpening(y.path, c.month);
        EXPECT_EQ(out.status, OpeningOutcome::Status::Refused) << c.name;
        EXPECT_EQ(out.notice.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(out.notice.title, kInit) << c.name;
        EXPECT_EQ(out.notice.icon, Icon::Exclamation) << c.name;
        EXPECT_TRUE(snapshot(y.path) == before) << c.name;
    }

    YearFolder y(1, 2);
    // A month already marked S before the opening, to show that the opening resets the other
    // months instead of just setting its own.
    y.setMonth(3, {{"PROCESADO", "S"}});
    auto out = valuation::firstOpening(y.path, 5);
    EXPECT_EQ(out.status, OpeningOutcome::Status::Done);
    EXPECT_EQ(out.notice.text, "ACTIFO FIJO INICIALIZADO ");
    EXPECT_EQ(out.notice.title, "Inicialización");
    // One letter per month, January first. Opening month 5 puts P in the fifth place; March goes
    // from S back to N, and January, which the fixture had open, ends as N too.
    EXPECT_EQ(y.states(), "NNNNPNNNNNNN");
}

namespace {

// A company folder with the fiscal years 2023 (closed) and 2024 (made by the
// new fiscal year: a copy of 2023's register, no valuation rows).
struct TwoYears {
    // Declared before the year folders, so it is destroyed after them: members go in reverse order
    // of declaration, and both YearFolder objects work on paths inside this one.
    testsupport::TempFolder tmp;
    QString prevPath, curPath;
    std::unique_ptr<YearFolder> prev, cur;

    TwoYears() {
        QDir(tmp.path()).mkpath("01-EMPRE/2023");
        QDir(tmp.path()).mkpath("01-EMPRE/2024");
        prevPath = tmp.file("01-EMPRE/2023");
        curPath = tmp.file("01-EMPRE/2024");
        prev = std::make_unique<YearFolder>(12, 2, prevPath);
        // Closes January to November, which leaves December as the month still to be run and
        // closed by closePrevious.
        for (int m = 1; m <= 11; ++m) prev->setMonth(m, {{"PROCESADO", "S"}});
        prev->add("ACT-0001");
        // The land asset is the one closePrevious disposes of after the December run, so it must
        // be absent from the carried register.
        prev->add("ACT-0002", {{"CORRE", "00002"}, {"NO_RUBRO", kLand}});
        // A category only the previous year has: the copy of AF_RUBRO brings it.
        {
            auto rub = prev->open("AF_RUBRO");
            Record r = rub->blank();
            r.set("NO_RUBRO", 4);
            r.set("NOM_RUBRO", "VEHICULOS");
            rub->append(r);
        }
        cur = std::make_unique<YearFolder>(1, 2, curPath);
        // This year starts with both assets of the previous register. A carry-over that merged
        // instead of replacing would therefore leave more than the one row the tests expect.
        for (const auto& r : prev->rows("AF_ITEMS")) cur->open("AF_ITEMS")->append(r);
        {
            auto cierr = cur->open("AF_CIERR");
            // A leftover blank row, so that finding AF_CIERR empty after the carry-over proves
            // that it was cleared.
            cierr->append(cierr->blank());
        }
        auto list = cur->open("AF_DBFS");
        // Besides tables that can be carried, the list has a month control that must stay, a name
        // with a path into the other folder, and a table that exists in the previous year alone.
        // The plain closing text expected later shows that none of these three is reported to the
        // user.
        for (const char* n : {"AF_RUBRO", "AF_ITEMS", "AF_ITEMM", "AF_CTRLM", "../2023/AF_RUBRO", "AF_SOLO"}) {
            Record r = list->blank();
            r.set("CAMPO", n);
            list->append(r);
        }
        // Both year folders belong to company 01; this year's month control
        // is the new fiscal year's own.
        company(prevPath, "01", "2023");
        company(curPath, "01", "2024");
        // The year 2025 and the date 31/01/2025 are marker values found nowhere in the previous
        // folder. Finding them after a carry-over shows that AF_CTRLM kept its own rows and only
        // had its month states changed.
        for (int m = 1; m <= 12; ++m) cur->setMonth(m, {{"NO_ANIO", 2025}, {"FE_INI", QDate(2025, 1, 31)}});
        // A table of the previous year that this year lacks is not copied.
        data::TableDef solo{"AF_SOLO", {{"CAMPO", 'C', 10, 0}}, {}};
        Table::create(prevPath, solo);
    }

    // Leaves exactly one live row in EMPRESAS: the rows already there are marked deleted before
    // the new one is appended. The code and the year in SDIR2 are what the carry-over compares to
    // recognise the previous year. FECHA_FIN is not set here, and the carry-over accepts such a
    // folder.
    static void company(const QString& folder, const char* code, const char* year) {
        auto t = Table::open(folder, "EMPRESAS");
        for (int recno : t->scan()) t->markDeleted(recno);
        Record r = t->blank();
        r.set("COD_EMP", code);
        r.set("EMPRESA", QStringLiteral("EMPRESA %1").arg(code));
        r.set("SDIR2", year);
        t->append(r);
    }

    // December of 2023 run and closed; ACT-0002 disposed of after the run.
    void closePrevious() {
        // The run has to come before the disposal below, so that December has a valuation row for
        // ACT-0002 to mark deleted. A failed ASSERT leaves this helper but not the test that
        // called it.
        ASSERT_EQ(runYes(*prev, monthInput(12, 2, "2.300000", "2.311500")).status,
                  valuation::RunOutcome::Status::Done);
        // The asset is marked deleted in the register and in the valuation rows alike, which
        // leaves ACT-0001 as the one live December row.
        for (const char* t : {"AF_ITEMS", "AF_ITEMM"}) {
            auto tab = prev->open(t);
            for (int recno : tab->scan())
                if (tab->value(recno, "CNO_CODIGO").toString() == "ACT-0002") tab->markDeleted(recno);
        }
        shell::RecordingMessenger msg;
        // The queued yes answers the question that closing the month asks; without it the month
        // would stay open and the carry-over would be refused.
        msg.answers = {true};
        ASSERT_EQ(valuation::closeMonth(prevPath, 12, msg).status, valuation::ClosingOutcome::Status::Done);
    }

    // A valid request for calendar year 2024 with 2023 as its source. Tests change single fields
    // of it, so a refusal can be traced to the field that was changed.
    valuation::CarryOverInput input() const {
        valuation::CarryOverInput in;
        in.month = 1;
        in.fiscalStart = QDate(2024, 1, 1);
        in.fiscalEnd = QDate(2024, 12, 31);
        in.sourceFolder = prevPath;
        in.previousYear = "2023";
        return in;
    }
};

// Carries over with one yes queued for the confirmation. Tests that need the recorded messages, or
// a no, call carryOver directly with their own messenger.
OpeningOutcome carryYes(const TwoYears& f, const valuation::CarryOverInput& in) {
    shell::RecordingMessenger msg;
    msg.answers = {true};
    return valuation::carryOver(f.curPath, in, msg);
}

}  // namespace

// closePrevious is deliberately not called here, so the unchanged input is itself refused, as the
// last case shows. A different text in any earlier case therefore also proves that its check comes
// before the one for the unclosed month.
TEST(CarryOver, RefusalsWriteNothing) {
    TwoYears f;
    struct Case {
        const char* name;
        // Runs inside the loop, not when the table is built. The expected texts that hold a path
        // are built up front from the name alone, and the folder is created when its case runs.
        std::function<void(valuation::CarryOverInput&)> change;
        QString text, title;
        Icon icon;
    };
    // The cases follow the checks from the request itself to the source folder. The current folder
    // is given as "/../2024", a different spelling of the same place, so comparing the two path
    // strings would not be enough to catch it.
    const std::vector<Case> cases = {
        {"no month", [](auto& in) { in.month = 0; }, "ERROR!!! No fue seleccionado el mes de inicio  ", kInit,
         Icon::Exclamation},
        {"no start date", [](auto& in) { in.fiscalStart = QDate(); }, "No existe la fecha inicial para  apertura",
         "Inicializar Activo Fijo", Icon::Exclamation},
        {"no folder", [](auto& in) { in.sourceFolder.clear(); }, "INGRESE LA RUTA DE LA GESTION ANTERIOR ",
         "NO EXISTE DATO", Icon::None},
        {"the current folder", [&](auto& in) { in.sourceFolder = f.curPath + "/../2024"; },
         "ERROR!!! La ubicación de la Gestión Anterior es la carpeta de la Gestión actual, seleccione la carpeta "
         "de la Gestión 2023",
         kInit, Icon::Exclamation},
        {"a folder without valuation rows", [&](auto& in) { in.sourceFolder = f.tmp.path(); },
         "ERROR!!! No Existe La Gestión.. 2023", kInit, Icon::Exclamation},
        {"another company's folder",
         [&](auto& in) {
             QDir(f.tmp.path()).mkpath("02-EMPRE/2023");
             const QString other = f.tmp.file("02-EMPRE/2023");
             // AF_ITEMM must exist, even without rows, or the refusal would be that the year does
             // not exist and the company would not be looked at.
             for (const char* t : {"AF_ITEMM", "EMPRESAS"}) Table::create(other, *data::findTableDef(t));
             TwoYears::company(other, "02", "2023");
             in.sourceFolder = other;
         },
         "ERROR!!! La carpeta " + QDir::toNativeSeparators(f.tmp.file("02-EMPRE/2023")) +
             " pertenece a otra empresa (02 EMPRESA 02); seleccione la carpeta de la Gestión 2023 de EMPRESA 01",
         kInit, Icon::Exclamation},
        {"an earlier year of the same company",
         [&](auto& in) {
             QDir(f.tmp.path()).mkpath("01-EMPRE/2022");
             const QString older = f.tmp.file("01-EMPRE/2022");
             for (const char* t : {"AF_ITEMM", "EMPRESAS"}) Table::create(older, *data::findTableDef(t));
             // The company code matches here and just the year differs, so this case gets past the
             // company check and stops at the year.
             TwoYears::company(older, "01", "2022");
             in.sourceFolder = older;
         },
         "ERROR!!! La carpeta " + QDir::toNativeSeparators(f.tmp.file("01-EMPRE/2022")) +
             " es de la Gestión 2022, no de la Gestión anterior 2023; seleccione la carpeta de la Gestión 2023",
         kInit, Icon::Exclamation},
        {"a year that does not end the day before this one starts",
         [&](auto& in) {
             QDir(f.tmp.path()).mkpath("01-EMPRE/2023b");
             const QString odd = f.tmp.file("01-EMPRE/2023b");
             for (const char* t : {"AF_ITEMM", "EMPRESAS"}) Table::create(odd, *data::findTableDef(t));
             TwoYears::company(odd, "01", "2023");
             auto e = Table::open(odd, "EMPRESAS");
             // Company and year both match, so the end date alone decides. This year starts on
             // 01/01/2024, so the previous one has to end on 31/12/2023; 31/03/2023 does not fit.
             for (int r : e->scan()) e->replace(r, {{"FECHA_FIN", data::Value(QDate(2023, 3, 31))}});
             in.sourceFolder = odd;
         },
         "ERROR!!! La carpeta " + QDir::toNativeSeparators(f.tmp.file("01-EMPRE/2023b")) +
             " es de la Gestión 2023 (hasta el 31/03/2023), no de la Gestión anterior 2023; seleccione la carpeta "
             "de la Gestión 2023",
         kInit, Icon::Exclamation},
        {"a folder without its company row",
         [&](auto& in) {
             QDir(f.tmp.path()).mkpath("sin-empresa");
             // Creates the valuation table without EMPRESAS. With no company row to compare, the
             // folder is refused rather than accepted unchecked.
             Table::create(f.tmp.file("sin-empresa"), *data::findTableDef("AF_ITEMM"));
             in.sourceFolder = f.tmp.file("sin-empresa");
         },
         "ERROR!!! La carpeta " + QDir::toNativeSeparators(f.tmp.file("sin-empresa")) +
             " no tiene los datos de la empresa (EMPRESAS); no se puede verificar que sea la Gestión 2023 de esta "
             "empresa",
         kInit, Icon::Exclamation},
        {"the previous year's last month not closed", [](auto&) {},
         "Debe actualizar el periodo anterior y realizar el cierre", "Inicializar Activo Fijo", Icon::Information},
    };
    // One snapshot serves the whole test. It is compared once at the end, so a write by any of the
    // cases would show there, though not which case made it.
    const auto before = snapshot(f.curPath);
    for (const auto& c : cases) {
        auto in = f.input();
        c.change(in);
        shell::RecordingMessenger msg;
        // A yes is queued although no question is expected: if one were asked, it would be
        // answered and would add an entry to the count checked below.
        msg.answers = {true};
        auto out = valuation::carryOver(f.curPath, in, msg);
        EXPECT_EQ(out.status, OpeningOutcome::Status::Refused) << c.name;
        EXPECT_EQ(out.notice.text, c.text) << c.name;
        EXPECT_EQ(out.notice.title, c.title) << c.name;
        EXPECT_EQ(out.notice.icon, c.icon) << c.name;
        EXPECT_EQ(msg.entries.size(), 1u) << c.name;   // no question asked
    }
    // December run but not closed: still refused.
    ASSERT_EQ(runYes(*f.prev, monthInput(12, 2, "2.300000", "2.311500")).status,
              valuation::RunOutcome::Status::Done);
    // Gives the same text as the last case, so running December is not enough; the month has to be
    // closed.
    EXPECT_EQ(carryYes(f, f.input()).notice.text, "Debe actualizar el periodo anterior y realizar el cierre");
    EXPECT_TRUE(snapshot(f.curPath) == before);
}

// Carried again after this year has recorded work: the question says what
// would be replaced; No keeps it.
TEST(CarryOver, TheQuestionNamesWhatThisYearHasRecorded) {
    TwoYears f;
    f.closePrevious();
    ASSERT_EQ(carryYes(f, f.input()).status, OpeningOutcome::Status::Done);
    // Two months closed and one asset added with NEW_ALTA are the counts that the warning must
    // name: "2 mes(es) cerrado(s), 1 alta(s)".
    f.cur->setMonth(1, {{"PROCESADO", "S"}});
    f.cur->setMonth(2, {{"PROCESADO", "S"}});
    {
        auto items = f.cur->open("AF_ITEMS");
        Record r = items->blank();
        r.set("CNO_CODIGO", "ACT-0100");
        r.set("NEW_ALTA", 1);
        items->append(r);
    }
    const auto before = snapshot(f.curPath);
    // No answer is queued, and the messenger then answers no, so the outcome is Cancelled and not
    // Refused.
    shell::RecordingMessenger no;
    EXPECT_EQ(valuation::carryOver(f.curPath, f.input(), no).status, OpeningOutcome::Status::Cancelled);
    ASSERT_EQ(no.entries.size(), 1u);
    EXPECT_EQ(no.entries[0].text,
              "Ya fue inicializado el Activo Fijo desea inicializar nuevamente \n\nATENCIÓN: esta Gestión ya tiene "
              "2 mes(es) cerrado(s), 1 alta(s) de activos. La inicialización los reemplaza por el registro de la "
              "Gestión 2023: se pierde todo lo registrado en esta Gestión.");
    EXPECT_TRUE(snapshot(f.curPath) == before);
}

TEST(CarryOver, NoAtTheQuestionAndABusyTable) {
    TwoYears f;
    f.closePrevious();
    const auto before = snapshot(f.curPath);
    shell::RecordingMessenger no;
    auto out = valuation::carryOver(f.curPath, f.input(), no);
    EXPECT_EQ(out.status, OpeningOutcome::Status::Cancelled);
    ASSERT_EQ(no.entries.size(), 1u);
    // Compared in full: this year has no closed month and no added asset yet, so the question
    // comes without the warning paragraph.
    EXPECT_EQ(no.entries[0].text, "Ya fue inicializado el Activo Fijo desea inicializar nuevamente ");
    EXPECT_EQ(no.entries[0].title, "Inicialización del Activo Fijo ");
    {
        // Holds one of the tables open while the carry-over runs. Even with a yes, a table in use
        // must refuse the whole operation, before the other tables are touched; the snapshot after
        // this block checks that.
        auto other = f.cur->open("AF_CIERR");
        out = carryYes(f, f.input());
        EXPECT_EQ(out.status, OpeningOutcome::Status::Refused);
        EXPECT_EQ(out.notice.text, data::busyTableText("AF_CIERR"));
    }
    EXPECT_TRUE(snapshot(f.curPath) == before);
}

TEST(CarryOver, TheRegisterFromThePreviousYearsLastMonth) {
    TwoYears f;
    f.closePrevious();
    const auto prevBefore = snapshot(f.prevPath);
    const auto dec2023 = f.prev->rows("AF_ITEMM");
    // The live rows alone are returned: ACT-0002 was valued in December too, but its row is marked
    // deleted.
    ASSERT_EQ(dec2023.size(), 1u);

    // The second pass starts from the folder written by the first, so values that were added up
    // instead of replaced would show here.
    for (int pass = 1; pass <= 2; ++pass) {   // repeated, it gives the same result
        shell::RecordingMessenger msg;
        msg.answers = {true};
        auto out = valuation::carryOver(f.curPath, f.input(), msg);
        ASSERT_EQ(out.status, OpeningOutcome::Status::Done) << out.notice.text.toStdString();
        EXPECT_EQ(out.notice.text, "ACTIFO FIJO INICIALIZADO ");
        EXPECT_EQ(out.rows, 1);
        // The entries are the question, the wait notice and at least one more, so the indexes used
        // below exist.
        ASSERT_GE(msg.entries.size(), 3u);
        EXPECT_EQ(msg.entries[1].kind, shell::RecordingMessenger::Entry::Wait);
        EXPECT_EQ(msg.entries[1].text, "COPIANDO DATOS ");

        auto items = f.cur->rows("AF_ITEMS");
        ASSERT_EQ(items.size(), 1u) << "the asset disposed of after December's run is not carried";
        const Record& r = items[0];
        const Record& d = dec2023[0];
        EXPECT_EQ(r.str("CNO_CODIGO"), "ACT-0001");
        // December's closing figures become the opening figures: the revalued cost goes to
        // VALORINI and the total depreciation to DEPACUM, and likewise for the dollar columns
        // ending in S.
        EXPECT_EQ(r.num("VALORINI"), d.num("VALORINIA"));
        EXPECT_EQ(r.num("DEPACUM"), d.num("TDEPACUM"));
        EXPECT_EQ(r.num("VALORINIS"), d.num("VALORINIAS"));
        EXPECT_EQ(r.num("DEPACUMS"), d.num("TDEPACUMS"));
        // Fixed numbers as well as the comparison with December, so that two equally wrong values
        // cannot pass. 12000.00 x 2.3115 / 2.3 = 12060.00, and 287.36 + 28.74 = 316.10.
        EXPECT_EQ(r.num("VALORINI"), dec("12060.00"));
        EXPECT_EQ(r.num("DEPACUMS"), dec("316.10"));
        // The columns a run fills in must come back as zero, or December's results would look like
        // results of this year.
        for (const char* zero : {"VALORINIA", "VALORINIAS", "TDEPACUM", "TDEPACUMS", "TC_INI", "TC_FIN", "NEW_ALTA",
                                 "GEST_ACTUA"})
            EXPECT_TRUE(r.num(zero).isZero()) << zero;
        EXPECT_FALSE(r.date("FE_INI").isValid());
        EXPECT_FALSE(r.date("FE_FIN").isValid());
        // One month of life was used by the December run, 50 to 49, and the carry-over takes it as
        // it stands without a second deduction.
        EXPECT_EQ(r.get("VIDRESTM").toInt(), 49);
        EXPECT_EQ(r.get("NO_MES").toInt(), 12);

        EXPECT_EQ(f.cur->count("AF_ITEMM"), 0);
        EXPECT_EQ(f.cur->count("AF_CIERR"), 0);
        EXPECT_EQ(f.cur->states(), "PNNNNNNNNNNN");
        for (const auto& m : f.cur->rows("AF_CTRLM")) {
            // The new fiscal year's month control, though AF_DBFS lists it.
            EXPECT_EQ(m.get("SW_REP_CTA").toInt(), 0);
            EXPECT_EQ(m.get("NO_ANIO").toInt(), 2025);
            EXPECT_EQ(m.date("FE_INI"), QDate(2025, 1, 31));
        }
        EXPECT_EQ(f.cur->rows("EMPRESAS")[0].str("SDIR2"), "2024");
        // The three categories of the fixture plus VEHICULOS, which was added to the previous year
        // alone.
        EXPECT_EQ(f.cur->rows("AF_RUBRO").size(), 4u);
        EXPECT_FALSE(Table::exists(f.curPath, "AF_SOLO"));
        EXPECT_TRUE(snapshot(f.prevPath) == prevBefore) << "the previous year's folder changed";
    }

    // The next month runs from the carried values.
    ASSERT_EQ(runYes(*f.cur, monthInput(1, 2, "2.311500", "2.334615")).status, valuation::RunOutcome::Status::Done);
    // The index rises by 2.334615 / 2.3115 = 1.01, so 12060.00 becomes 12180.60. Starting from the
    // uncarried 12000.00 would give 12120.00.
    EXPECT_EQ(f.cur->rows("AF_ITEMM")[0].num("VALORINIA"), dec("12180.60"));
}

// A fiscal year that starts in July checks June of the previous year and
// opens July.
TEST(CarryOver, JulyYear) {
    TwoYears f;
    {
        auto itemm = f.prev->open("AF_ITEMM");
        auto item = f.prev->asset("ACT-0001");
        // Two months with different depreciation, 5 and 6, so that the result tells which one was
        // read. December is still open in the previous year and must not matter here.
        for (int month : {5, 6}) {
            Record r = reshaped(item, itemm->blank(),
                                {{"NO_MES", month}, {"PROCESADO", "S"}, {"VALORINIA", dec("100.00")},
                                 {"TDEPACUM", Decimal(month)}});
            itemm->append(r);
        }
    }
    auto in = f.input();
    // The month in the input stays 1. That July is opened and June is read follows from this start
    // date.
    in.fiscalStart = QDate(2024, 7, 1);
    in.fiscalEnd = QDate(2025, 6, 30);
    auto out = carryYes(f, in);
    ASSERT_EQ(out.status, OpeningOutcome::Status::Done) << out.notice.text.toStdString();
    EXPECT_EQ(f.cur->states(), "NNNNNNPNNNNN");
    auto items = f.cur->rows("AF_ITEMS");
    // The previous register has two assets, but ACT-0002 has no June row: the carried register is
    // made from the valuation rows.
    ASSERT_EQ(items.size(), 1u);
    // 6 is June's depreciation; 5 would mean that May had been taken.
    EXPECT_EQ(items[0].num("DEPACUM"), Decimal(6));
}

TEST(CarryOver, TablesStayInExclusiveUseUntilTheirNewFileIsInPlace) {
    TwoYears f;
    f.closePrevious();
    QStringList refused, opened;
    data::setTestHook([&](const QString& at) {
        // The hook is told other points too, such as "header:" and "commit:". Those that begin
        // with "rename:" carry the table name, which starts at position 7, the length of the
        // prefix.
        if (!at.startsWith("rename:")) return;
        // Another workstation trying to save into the table about to be replaced.
        try {
            Table::open(f.curPath, at.mid(7));
            opened << at.mid(7);
        } catch (const data::TableError&) {
            refused << at.mid(7);
        }
    });
    const auto out = carryYes(f, f.input());
    // The hook refers to local variables of this test, so it is removed before the ASSERT, which
    // could leave the function and let a later test call it.
    data::setTestHook({});
    ASSERT_EQ(out.status, OpeningOutcome::Status::Done) << out.notice.text.toStdString();
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
    for (const char* t : {"AF_ITEMS", "AF_ITEMM", "AF_CIERR", "AF_RUBRO"}) EXPECT_TRUE(refused.contains(t)) << t;
}

// The carry-over ended at any point (the process gone): the next opening of
// the folder ends it whole, the old year's tables or the new ones, the month
// control with them, every file as long as its header says.
TEST(CarryOver, EndedAnywhereItIsWholeAtTheNextOpening) {
    // Puts the state of this year's folder into one string, so that the old and the new state can
    // be compared in one step and a mixture of both equals neither.
    auto summary = [](const TwoYears& f) {
        QStringList codes;
        for (const auto& r : f.cur->rows("AF_ITEMS")) codes << r.str("CNO_CODIGO") + "/" + QString::number(r.get("NO_MES").toInt());
        return QStringLiteral("items %1 itemm %2 cierr %3 rubro %4 months %5")
            .arg(codes.join(','))
            .arg(f.cur->count("AF_ITEMM"))
            .arg(f.cur->count("AF_CIERR"))
            .arg(f.cur->rows("AF_RUBRO").size())
            .arg(f.cur->states());
    };
    // The expected final state comes from an undisturbed carry-over in a folder of its own, not
    // from a text written by hand.
    QString carried;
    {
        TwoYears f;
        f.closePrevious();
        ASSERT_EQ(carryYes(f, f.input()).status, OpeningOutcome::Status::Done);
        carried = summary(f);
    }
    // The flag tells which state recovery must produce. Up to "commit:listed" the old tables stay;
    // from "commit:rename" on, the work is finished forward, even if just some of the files have
    // been renamed.
    const std::vector<std::pair<const char*, bool>> points = {
        {"header:AF_CTRLM", false},    {"commit:listed", false},  {"commit:rename", true},
        {"rename:AF_ITEMS", true},     {"rename:AF_CIERR", true}, {"commit:done", true},
    };
    for (const auto& [point, done] : points) {
        SCOPED_TRACE(point);
        TwoYears f;
        f.closePrevious();
        const QString before = summary(f);
        // If both states read the same, the comparison after recovery would prove nothing.
        ASSERT_NE(before, carried);
        // The carry-over runs in a child process so that it can really die halfway, while the test
        // keeps running and looks at the files left on disk.
        const pid_t pid = ::fork();
        if (pid == 0) {
            data::setTestHook([p = QString(point)](const QString& at) {
                // _exit ends the process without running destructors or flushing buffers, so
                // nothing gets tidied up on the way out, as with a killed program.
                if (at == p) ::_exit(9);
            });
            carryYes(f, f.input());
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        // 9 comes from the hook. 0 would mean that the carry-over ran to its end without passing
        // the point, and the case would test nothing.
        ASSERT_EQ(WEXITSTATUS(status), 9) << "the point was not reached";
        const data::Recovery r = data::recoverFolder(f.curPath, data::sleepingWait());
        ASSERT_EQ(r.told.size(), 1);
        EXPECT_TRUE(r.told[0].startsWith("El traspaso de la gestión anterior fue interrumpido")) << r.told[0].toStdString();
        EXPECT_EQ(summary(f), done ? carried : before);
        for (const char* t : {"AF_ITEMS", "AF_ITEMM", "AF_CIERR", "AF_CTRLM", "AF_RUBRO"})
            EXPECT_EQ(testsupport::wholeFileProblem(Table::findFile(f.curPath, t)), "");
        // No work files may be left behind, whichever way the recovery went.
        EXPECT_TRUE(QDir(f.curPath).entryList({"_*", "AF_TX_*"}, QDir::Files).isEmpty());
    }
}

// One list says what may come from another folder: the users, their rights,
// the company records, the settings and the rate tables stay this year's
// whatever AF_DBFS lists, and the closing message names each one refused.
TEST(CarryOver, OnlyCatalogsAndRegistersAreCarried) {
    TwoYears f;
    f.closePrevious();
    // The order matters: the closing message lists the refused tables in the order in which they
    // are appended to AF_DBFS.
    const char* kept[] = {"USUARIO", "CN_OPCIO", "EMPRESAS", "AF_CODIG", "CN_CODIG", "CN_TC", "CN_UFV"};
    {
        auto list = f.cur->open("AF_DBFS");
        for (const char* n : kept) {
            Record r = list->blank();
            r.set("CAMPO", n);
            list->append(r);
        }
    }
    for (const char* n : kept) {
        if (QString(n) == "EMPRESAS") continue;   // both folders have their own
        for (const QString& folder : {f.prevPath, f.curPath}) {
            Table::create(folder, *data::findTableDef(n));
            auto t = Table::open(folder, n);
            t->append(t->blank());
            // Two rows in the previous year against one in this year make a copy visible: the
            // count would become 2.
            if (folder == f.prevPath) t->append(t->blank());   // the previous year's: two rows
        }
    }
    const auto out = carryYes(f, f.input());
    ASSERT_EQ(out.status, OpeningOutcome::Status::Done) << out.notice.text.toStdString();
    EXPECT_EQ(out.notice.text,
              "ACTIFO FIJO INICIALIZADO \n\nTablas no copiadas de la Gestión anterior (no son catálogos ni "
              "registros de activos): USUARIO, CN_OPCIO, EMPRESAS, AF_CODIG, CN_CODIG, CN_TC, CN_UFV");
    for (const char* n : kept) {
        if (QString(n) == "EMPRESAS") continue;
        EXPECT_EQ(f.cur->count(n), 1) << n;
    }
    // EMPRESAS was left out of the row count, so its year is what shows that the row was not
    // replaced by the one of 2023.
    EXPECT_EQ(f.cur->rows("EMPRESAS")[0].str("SDIR2"), "2024");
    EXPECT_EQ(f.cur->rows("AF_RUBRO").size(), 4u);   // the catalog did come
}
