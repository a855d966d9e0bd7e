// One asset through two runs and two closings, every stored field checked.
#include "Fixture.h"

#include "valuation/Closing.h"
#include "valuation/RowValuation.h"
#include <QDateTime>
#include <QFile>

using namespace vt;

namespace {

// Answers the closing's single question with Yes. No month to close is passed: closeMonth works on
// whichever month the folder has open, so the same call closes January the first time and February
// the second. The messenger is local, so a caller sees the messages only through the returned
// outcome.
valuation::ClosingOutcome closeYes(const YearFolder& y, int lastMonth = 12) {
    shell::RecordingMessenger msg;
    msg.answers = {true};
    return valuation::closeMonth(y.path, lastMonth, msg);
}

}  // namespace

TEST(ValuationCycle, TwoRunsAndTwoClosings) {
    YearFolder y(1, 2);
    y.add("ACT-0001");
    // Read before the run, because the run stamps this same register row. It is the base from
    // which January's expected rows are built.
    const Record original = y.rows("AF_ITEMS")[0];
    // The blank records serve as layouts for reshaped(): a field absent from the base row keeps
    // its blank value, so the comparison also covers columns the run should leave empty.
    const Record itemmBlank = y.open("AF_ITEMM")->blank();
    const Record itemsBlank = y.open("AF_ITEMS")->blank();

    // January: the UFV rises by 0.5 %.
    ASSERT_EQ(runYes(y, monthInput(1, 2, "2.300000", "2.311500")).status, valuation::RunOutcome::Status::Done);
    // The stamp is what the run writes to both tables. The start date is the last day of the
    // previous month, as monthInput() sets it.
    const Fields janStamp = {{"FE_INI", QDate(2023, 12, 31)}, {"FE_FIN", QDate(2024, 1, 31)},
                             {"UFV_INI", dec("2.3")}, {"UFV_FIN", dec("2.3115")}, {"NMESES", 1}};
    // Only the stamp differs from the original row: the run leaves VALORINI, DEPACUM and the
    // remaining life in the register alone until the closing.
    const Record janItems = reshaped(original, itemsBlank, janStamp);
    expectSameRow(y.rows("AF_ITEMS")[0], janItems, "register after January's run");
    Fields janResults = janStamp;
    // Worked from the fixture's asset: 12000.00 x 2.3115 / 2.3 = 12060.00 and 2000.00 x 1.005 =
    // 2010.00. The charge is 12060.00 / 60 months = 201.00, so 2211.00 is accumulated and 9849.00
    // remains. The dollar values are not revalued: 1724.14 / 60 = 28.74 and 287.36 + 28.74 =
    // 316.10. COEFICIENT is the category's 10.00, not the 20.00 stored with the asset.
    for (const auto& f : Fields{{"PROCESADO", "P"}, {"NO_MES", 1}, {"ANIO_GEST", 2024}, {"TC_UFV", 2},
                                {"COEFICIENT", dec("10.00")}, {"VIDRESTM", 49}, {"SW_VAL_LIB", 0},
                                {"VALORINIA", dec("12060.00")}, {"AVALORINI", dec("60.00")},
                                {"DEPACUMA", dec("2010.00")}, {"ADEPACUM", dec("10.00")},
                                {"DEPGEST", dec("201.00")}, {"TDEPACUM", dec("2211.00")},
                                {"RESIDUAL", dec("9849.00")}, {"VALORINIAS", dec("1724.14")},
                                {"AVALORINIS", dec("0")}, {"DEPACUMAS", dec("287.36")}, {"ADEPACUMS", dec("0")},
                                {"DEPGESTS", dec("28.74")}, {"TDEPACUMS", dec("316.10")},
                                {"RESIDUALS", dec("1408.04")}})
        janResults.push_back(f);
    const Record janRow = reshaped(original, itemmBlank, janResults);
    // Fatal on purpose, since the next check indexes the first row.
    ASSERT_EQ(y.rows("AF_ITEMM").size(), 1u);
    expectSameRow(y.rows("AF_ITEMM")[0], janRow, "January's valuation row");
    {
        // The fixture appends the months in order, so row 0 is January.
        auto jan = y.rows("AF_CTRLM")[0];
        EXPECT_EQ(jan.date("FE_INI"), QDate(2023, 12, 31));
        EXPECT_EQ(jan.date("FE_FIN"), QDate(2024, 1, 31));
        EXPECT_EQ(jan.num("UFV_INI"), dec("2.3"));
        EXPECT_EQ(jan.num("UFV_FIN"), dec("2.3115"));
        EXPECT_EQ(jan.get("SW_REP_CTA").toInt(), 1);
        EXPECT_EQ(jan.get("TC_UFV").toInt(), 2);
        // With index kind 2 only the UFV pair is filled in, so the exchange rate stays at zero.
        EXPECT_EQ(jan.num("TC_INI"), dec("0"));
    }

    // January's closing.
    auto closed = closeYes(y);
    ASSERT_EQ(closed.status, valuation::ClosingOutcome::Status::Done) << closed.notice.text.toStdString();
    // Compared exactly, including the two spaces before the month name.
    EXPECT_EQ(closed.notice.text, "Se realizó el Proceso de cierre al mes de  ENERO");
    EXPECT_EQ(closed.notice.title, "Activo Fijo");
    // One letter per month: January has gone from P to S, and February from N to P.
    EXPECT_EQ(y.states(), "SPNNNNNNNNNN");
    // The closing turns results into opening values: VALORINIA 12060.00 becomes VALORINI and
    // TDEPACUM 2211.00 becomes DEPACUM, likewise in dollars. The result fields then go to zero and
    // the dates are cleared, so February starts without January's period.
    const Fields janRoll = {{"VALORINI", dec("12060.00")}, {"VALORINIS", dec("1724.14")},
                            {"DEPACUM", dec("2211.00")}, {"DEPACUMS", dec("316.10")},
                            {"VALORINIA", dec("0")}, {"VALORINIAS", dec("0")}, {"TDEPACUM", dec("0")},
                            {"TDEPACUMS", dec("0")}, {"FE_INI", QDate()}, {"FE_FIN", QDate()},
                            {"TC_INI", dec("0")}, {"TC_FIN", dec("0")}, {"NEW_ALTA", 0}};
    // Built on the valuation row, not on the old register row, so fields missing from the roll
    // list, such as the remaining life of 49 and the 10.00 coefficient, carry over into the
    // register too.
    const Record febOpening = reshaped(janRow, itemsBlank, janRoll);
    ASSERT_EQ(y.rows("AF_ITEMS").size(), 1u);
    expectSameRow(y.rows("AF_ITEMS")[0], febOpening, "register after January's closing");
    ASSERT_EQ(y.rows("AF_ITEMSM").size(), 1u);
    // The archive keeps the register as it stood after the run, with January's opening values, not
    // the rolled ones.
    expectSameRow(y.rows("AF_ITEMSM")[0], janItems, "register archive of January");
    ASSERT_EQ(y.rows("AF_CIERR").size(), 1u);
    // Compared with the row as it was before the closing; the S mark is expected only in AF_ITEMM,
    // below.
    expectSameRow(y.rows("AF_CIERR")[0], janRow, "closing archive of January");
    const Record janClosed = reshaped(janRow, itemmBlank, {{"PROCESADO", "S"}});
    ASSERT_EQ(y.rows("AF_ITEMM").size(), 1u);
    expectSameRow(y.rows("AF_ITEMM")[0], janClosed, "January's row after the closing");

    // February (29 days in 2024): the UFV rises by 1 %.
    auto feb = monthInput(2, 2, "2.311500", "2.334615");
    // Guards the helper itself: the month's end must follow the leap year.
    EXPECT_EQ(feb.endDate, QDate(2024, 2, 29));
    ASSERT_EQ(runYes(y, feb).status, valuation::RunOutcome::Status::Done);
    const Fields febStamp = {{"FE_INI", QDate(2024, 1, 31)}, {"FE_FIN", QDate(2024, 2, 29)},
                             {"UFV_INI", dec("2.3115")}, {"UFV_FIN", dec("2.334615")}, {"NMESES", 1}};
    const Record febItems = reshaped(febOpening, itemsBlank, febStamp);
    Fields febResults = febStamp;
    // February compounds on the rolled values: 12060.00 x 1.01 = 12180.60 and 2211.00 x 1.01 =
    // 2233.11. The charge is 12180.60 / 60 = 203.01, giving 2436.12 accumulated and 9744.48 left.
    // The dollar charge stays at 28.74 because its base never moves.
    for (const auto& f : Fields{{"PROCESADO", "P"}, {"NO_MES", 2}, {"ANIO_GEST", 2024}, {"TC_UFV", 2},
                                {"COEFICIENT", dec("10.00")}, {"VIDRESTM", 48}, {"SW_VAL_LIB", 0},
                                {"VALORINIA", dec("12180.60")}, {"AVALORINI", dec("120.60")},
                                {"DEPACUMA", dec("2233.11")}, {"ADEPACUM", dec("22.11")},
                                {"DEPGEST", dec("203.01")}, {"TDEPACUM", dec("2436.12")},
                                {"RESIDUAL", dec("9744.48")}, {"VALORINIAS", dec("1724.14")},
                                {"AVALORINIS", dec("0")}, {"DEPACUMAS", dec("316.10")}, {"ADEPACUMS", dec("0")},
                                {"DEPGESTS", dec("28.74")}, {"TDEPACUMS", dec("344.84")},
                                {"RESIDUALS", dec("1379.30")}})
        febResults.push_back(f);
    const Record febRow = reshaped(febOpening, itemmBlank, febResults);
    auto itemm = y.rows("AF_ITEMM");
    // AF_ITEMM keeps the closed months, whereas the register holds one row per asset.
    ASSERT_EQ(itemm.size(), 2u);
    // A run may replace rows of its own month only; January's closed row must come through
    // unchanged.
    expectSameRow(itemm[0], janClosed, "January's row after February's run");
    expectSameRow(itemm[1], febRow, "February's valuation row");

    closed = closeYes(y);
    ASSERT_EQ(closed.status, valuation::ClosingOutcome::Status::Done) << closed.notice.text.toStdString();
    EXPECT_EQ(closed.notice.text, "Se realizó el Proceso de cierre al mes de  FEBRERO");
    EXPECT_EQ(closed.openedMonth, 3);
    EXPECT_EQ(y.states(), "SSPNNNNNNNNN");
    const Record marOpening = reshaped(
        febRow, itemsBlank,
        {{"VALORINI", dec("12180.60")}, {"VALORINIS", dec("1724.14")}, {"DEPACUM", dec("2436.12")},
         {"DEPACUMS", dec("344.84")}, {"VALORINIA", dec("0")}, {"VALORINIAS", dec("0")}, {"TDEPACUM", dec("0")},
         {"TDEPACUMS", dec("0")}, {"FE_INI", QDate()}, {"FE_FIN", QDate()}, {"TC_INI", dec("0")},
         {"TC_FIN", dec("0")}, {"NEW_ALTA", 0}});
    ASSERT_EQ(y.rows("AF_ITEMS").size(), 1u);
    expectSameRow(y.rows("AF_ITEMS")[0], marOpening, "register after February's closing");
    auto itemsm = y.rows("AF_ITEMSM");
    // Archives grow by one row per asset and closing, so index 1 is February.
    ASSERT_EQ(itemsm.size(), 2u);
    expectSameRow(itemsm[1], febItems, "register archive of February");
    auto cierr = y.rows("AF_CIERR");
    ASSERT_EQ(cierr.size(), 2u);
    expectSameRow(cierr[1], febRow, "closing archive of February");
    // Read again because the earlier vector holds copies taken before the closing.
    itemm = y.rows("AF_ITEMM");
    ASSERT_EQ(itemm.size(), 2u);
    expectSameRow(itemm[1], reshaped(febRow, itemmBlank, {{"PROCESADO", "S"}}), "February's row after the closing");
}

// A second run of the month after a rate correction replaces the first run's
// rows; the superseded rows are compacted away.
TEST(ValuationCycle, RerunReplacesTheMonthsRows) {
    YearFolder y(1, 2);
    y.add("ACT-0001");
    y.add("ACT-0002", {{"CORRE", "00002"}, {"NO_RUBRO", kLand}});
    // The mistaken end rate would give 12000.00 x 2.4 / 2.3 = 12521.74, clearly apart from the
    // corrected 12060.00 expected below.
    ASSERT_EQ(runYes(y, monthInput(1, 2, "2.300000", "2.400000")).status, valuation::RunOutcome::Status::Done);
    auto out = runYes(y, monthInput(1, 2, "2.300000", "2.311500"));
    ASSERT_EQ(out.status, valuation::RunOutcome::Status::Done);
    EXPECT_FALSE(out.compactionPending);
    EXPECT_EQ(out.rows, 2);
    EXPECT_EQ(y.count("AF_ITEMM"), 2);   // nothing left marked deleted
    auto rows = y.rows("AF_ITEMM");
    ASSERT_EQ(rows.size(), 2u);
    // The second run starts again from the register's 12000.00; it does not compound on the first
    // run's result.
    EXPECT_EQ(rows[0].num("VALORINIA"), dec("12060.00"));
    EXPECT_EQ(rows[0].num("UFV_FIN"), dec("2.3115"));
    EXPECT_EQ(rows[1].str("CNO_CODIGO"), "ACT-0002");
    EXPECT_EQ(y.rows("AF_CTRLM")[0].num("UFV_FIN"), dec("2.3115"));
}

// No at the confirmation: the stamps stay, the valuation rows do not change.
TEST(ValuationCycle, NoAtTheConfirmation) {
    YearFolder y(1, 2);
    y.add("ACT-0001");
    ASSERT_EQ(runYes(y, monthInput(1, 2, "2.300000", "2.311500")).status, valuation::RunOutcome::Status::Done);
    shell::RecordingMessenger msg;   // answers No
    auto out = valuation::runMonth(y.path, monthInput(1, 2, "2.300000", "2.400000"), msg);
    EXPECT_EQ(out.status, valuation::RunOutcome::Status::Cancelled);
    // The question is the only message: cancelling adds no further notice.
    ASSERT_EQ(msg.entries.size(), 1u);
    EXPECT_EQ(msg.entries[0].kind, shell::RecordingMessenger::Entry::Ask);
    EXPECT_EQ(msg.entries[0].text,
              "Verifique los datos : (Fecha Inicio y Final) (UFV Inicio y Final) \n\n"
              "Fecha Inicio : 31/12/2023    Fecha Final : 31/01/2024\n"
              "UFV Inicio : 2.300000    UFV Final : 2.400000\n\n Desea Continuar ?");
    EXPECT_EQ(msg.entries[0].title, "Verificación de Datos");
    auto rows = y.rows("AF_ITEMM");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].num("UFV_FIN"), dec("2.3115"));
    EXPECT_EQ(rows[0].num("VALORINIA"), dec("12060.00"));
    // The stamps are written before the question is asked, so after a No the control row and the
    // register carry 2.4 while the valuation rows still carry 2.3115.
    EXPECT_EQ(y.rows("AF_CTRLM")[0].num("UFV_FIN"), dec("2.4"));
    EXPECT_EQ(y.rows("AF_ITEMS")[0].num("UFV_FIN"), dec("2.4"));
}

// The two-step form reports its progress and the question of the
// exchange-rate kind.
TEST(ValuationCycle, TwoStepRunWithProgress) {
    YearFolder y(1, 1);
    for (int i = 0; i < 3; ++i) y.add(QString("ACT-%1").arg(i), {{"CORRE", QString("0000%1").arg(i)}});
    valuation::MonthlyRun run(y.path, data::sleepingWait());
    // Must come before confirmation() and execute(); a result that tests true would mean the run
    // cannot go on.
    ASSERT_FALSE(run.prepare(monthInput(1, 1, "6.960", "6.970")));
    EXPECT_EQ(run.confirmation().text,
              "Verifique los datos : (Fecha Inicio y Final) (Tipo de Cambio Inicio y Final) \n\n"
              "Fecha Inicio : 31/12/2023    Fecha Final : 31/01/2024\n"
              "Tipo de Cambio Inicio : 6.960    Tipo de Cambio Final : 6.970\n\n Desea Continuar ?");
    std::vector<std::pair<int, int>> seen;
    auto out = run.execute([&](int done, int total) { seen.emplace_back(done, total); });
    EXPECT_EQ(out.status, valuation::RunOutcome::Status::Done);
    ASSERT_FALSE(seen.empty());
    // The total for three assets is 6, so it counts steps of work, not assets.
    EXPECT_EQ(seen.back(), std::make_pair(6, 6));
    EXPECT_EQ(y.count("AF_ITEMM"), 3);
}

TEST(ValuationCycle, ARunEndedMidwayLeavesNoFileBehindAfterTheNextRun) {
    YearFolder y(1, 2);
    y.add("ACT-0001");
    // What a run ended by force leaves: its working table (with a memo file)
    // and a half-written rebuild of AF_ITEMM, of a process that is gone.
    data::TableDef work = y.open("AF_ITEMM")->def();
    // Same columns as AF_ITEMM under a working table's name, without the index tags.
    work.name = "_1A2B3C4";
    work.tags.clear();
    data::Table::create(y.path, work);
    QFile memo(y.path + "/_1A2B3C4.FPT");
    ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
    memo.close();
    const QString rebuild = y.path + "/.AF_ITEMM.new-999999-0A1B2C3D.tmp";
    QFile half(rebuild);
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write(QByteArray(4096, 'x'));
    half.close();
    // Opened again because setFileTime needs an open file, and only after the writing is finished,
    // so that the write cannot renew the time. The file then looks an hour old.
    ASSERT_TRUE(half.open(QIODevice::ReadOnly));
    ASSERT_TRUE(half.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    half.close();
    // A temporary table in use by a screen stays.
    data::TempTable inUse(y.path, work);

    ASSERT_EQ(runYes(y, monthInput(1, 2, "2.300000", "2.311500")).status, valuation::RunOutcome::Status::Done);
    EXPECT_FALSE(data::Table::exists(y.path, "_1A2B3C4"));
    EXPECT_FALSE(QFile::exists(y.path + "/_1A2B3C4.FPT"));
    EXPECT_FALSE(QFile::exists(rebuild));
    // The TempTable object is still alive here and has the same structure as the leftover table,
    // so the cleanup has to tell them apart by use, not by layout.
    EXPECT_TRUE(data::Table::exists(y.path, inUse.name()));
}

// An asset added at another workstation while the run's question is open is
// valued with the run, and its register row receives the run's stamp: after
// the run, every register row carries the stamp of its valuation row.
TEST(ValuationCycle, AnAssetAddedWhileTheQuestionIsOpenIsStampedWithTheRun) {
    struct Case {
        const char* name;
        bool runBefore;      // the month was run before: its rows are replaced
        bool fieldByField;
    };
    const Case cases[] = {
        {"first run", false, false},
        {"run again", true, false},
        {"first run, field by field", false, true},
        {"run again, field by field", true, true},
    };
    for (const Case& c : cases) {
        valuation::detail::fieldByField = c.fieldByField;
        // A new folder for each case, so no rows or stamps pass from one to the next.
        YearFolder y(1, 2);
        y.add("ACT-0001");
        const auto in = monthInput(1, 2, "2.300000", "2.311500");
        if (c.runBefore) {
            ASSERT_EQ(runYes(y, in).status, valuation::RunOutcome::Status::Done) << c.name;
        }
        // The two-step form is needed here: the asset is added between prepare() and execute(),
        // which is where the question would be open.
        valuation::MonthlyRun run(y.path, data::sleepingWait());
        ASSERT_FALSE(run.prepare(in)) << c.name;
        // Bought within the month, with a UFV of its own, so its stamp must differ from that of
        // the older asset.
        y.add("ACT-0002", {{"CORRE", "00002"}, {"NEW_ALTA", 1}, {"FE_COMP", QDate(2024, 1, 10)},
                           {"UFV", dec("2.305000")}});
        ASSERT_EQ(run.execute().status, valuation::RunOutcome::Status::Done) << c.name;
        valuation::detail::fieldByField = false;

        const auto items = y.rows("AF_ITEMS");
        const auto month = y.rows("AF_ITEMM");
        ASSERT_EQ(items.size(), 2u) << c.name;
        // In the rerun cases a third row would mean that the earlier run's row for ACT-0001 had
        // survived.
        ASSERT_EQ(month.size(), 2u) << c.name;
        for (size_t i = 0; i < items.size(); ++i) {
            // Rows are paired by position, so the codes are checked first; otherwise the stamps of
            // two different assets could be compared.
            EXPECT_EQ(items[i].str("CNO_CODIGO"), month[i].str("CNO_CODIGO")) << c.name;
            for (const char* f : {"FE_INI", "FE_FIN", "UFV_INI", "UFV_FIN", "NMESES"})
                EXPECT_TRUE(items[i].get(f) == month[i].get(f))
                    << c.name << ": " << items[i].str("CNO_CODIGO").toStdString() << " " << f;
        }
        // A new asset counts from its purchase: 10 January and 2.305 instead of 31 December and
        // 2.3. The end date is the same as for the others.
        EXPECT_EQ(items[1].date("FE_INI"), QDate(2024, 1, 10)) << c.name;
        EXPECT_EQ(items[1].num("UFV_INI"), dec("2.305")) << c.name;
        EXPECT_EQ(items[1].date("FE_FIN"), QDate(2024, 1, 31)) << c.name;
        // The closing must also accept the late asset and keep both in the register.
        EXPECT_EQ(closeYes(y).status, valuation::ClosingOutcome::Status::Done) << c.name;
        EXPECT_EQ(y.rows("AF_ITEMS").size(), 2u) << c.name;
    }
}
