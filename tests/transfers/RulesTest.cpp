// The transfer's checks in their order, the date box, the numbering, the
// holder tables, the list of recorded transfers and the number lookup.

#include "TransfersFixture.h"
#include "transfers/TransferRules.h"

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "data/Transaction.h"

namespace transfers::test {
namespace {

// The period is the whole of 2026 and March its open month, so a date can fail by its month, by
// its year or by both.
const QDate kFirst(2026, 1, 1), kLast(2026, 12, 31);
const assets::OpenMonth kMarch{3, QStringLiteral("Marzo")};

// An input that passes the checks. Tests spoil a fresh copy at chosen points, so that a refusal
// can be put down to that change.
TransferInput goodInput() {
    TransferInput in;
    in.unit = 1;
    in.unitName = QStringLiteral("OFICINA CENTRAL");
    in.number = 1;
    in.date = QDate(2026, 3, 20);
    in.origin = {{1, "La Paz"}, {1, "EDIFICIO CENTRAL"}, {1, "CONTABILIDAD"}, {5, "JUAN PEREZ"}, "CONTADOR"};
    in.destination = {{1, "La Paz"}, {2, "ANEXO"}, {1, "ALMACEN"}, {7, "ANA LOPEZ"}, "GERENTE"};
    in.authoriser = {11, "MARIA QUISPE"};
    in.cargoA = "DIRECTORA";
    return in;
}

// Each case spoils a good input and states the whole notice expected. Cases that break more than
// one rule show which refusal wins, so moving a check in transferRefusal can fail a case even
// though the rule itself is unchanged.
TEST(TransferChecks, FirstFailingCheckInOrder) {
    struct Case {
        const char* what;
        std::function<void(TransferInput&)> change;
        // True passes std::nullopt as the open month instead of March.
        bool noMonth;
        // An empty focus means that the notice names no control to go to.
        QString text, title, focus;
        shell::Icon icon;
    };
    using shell::Icon;
    const QString input = QStringLiteral("Ingreso de datos"), goods = QStringLiteral("Transferencia de bienes");
    // Texts are compared exactly, trailing and doubled blanks included. The two date titles differ
    // by one capital: "Fecha de transferencia" goes with the month refusals, "Fecha de
    // Transferencia" with the period refusal.
    const Case cases[] = {
        {"no open month (before everything else)", [](TransferInput& i) { i.authoriser = {}; }, true,
         "!!!ERROR Todos los meses fueron ya cerrados", "Fecha de transferencia", "", Icon::None},
        {"another month", [](TransferInput& i) { i.date = QDate(2026, 4, 1); }, false,
         "!!!ERROR la fecha no corresponde al mes aperturado", "Fecha de transferencia", "", Icon::None},
        {"empty date counts as month 0", [](TransferInput& i) { i.date = QDate(); }, false,
         "!!!ERROR la fecha no corresponde al mes aperturado", "Fecha de transferencia", "", Icon::None},
        {"open month's number of another year", [](TransferInput& i) { i.date = QDate(2027, 3, 2); }, false,
         "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026", "Fecha de Transferencia", "", Icon::Stop},
        {"no authoriser (before the origin)",
         [](TransferInput& i) {
             i.authoriser = {};
             i.origin = {};
         },
         false, "No existe la autorización ", goods, "", Icon::None},
        {"origin city", [](TransferInput& i) { i.origin.city = {}; }, false, "Seleccione Ciudad ", input,
         "Cmd_Nucleo", Icon::None},
        {"origin building name", [](TransferInput& i) { i.origin.building.name.clear(); }, false,
         "Seleccione Edificio ", input, "Cmd_Ugral", Icon::None},
        {"origin office", [](TransferInput& i) { i.origin.office = {}; }, false, "Seleccione Ubicacion", input,
         "Cmd_ubica", Icon::None},
        {"origin holder", [](TransferInput& i) { i.origin.holder = {}; }, false, "Seleccione Responsable ", input,
         "Cmd_respo", Icon::None},
        {"destination city", [](TransferInput& i) { i.destination.city = {}; }, false,
         "Seleccione Ciudad Destino ", input, "Cmd_NucleoD", Icon::None},
        {"destination building", [](TransferInput& i) { i.destination.building = {}; }, false,
         "Seleccione Edificio Destino ", input, "Cmd_UgralD", Icon::None},
        {"destination office", [](TransferInput& i) { i.destination.office = {}; }, false,
         "Seleccione Ubicacion Destino", input, "Cmd_ubicaD", Icon::None},
        {"destination holder", [](TransferInput& i) { i.destination.holder = {}; }, false,
         "Seleccione Responsable Destino ", input, "Cmd_respoD", Icon::None},
        {"no unit", [](TransferInput& i) { i.unit = 0; }, false, "Error en los datos de origen  ", goods,
         "Cmd_Nucleo", Icon::None},
        {"same place and holder",
         [](TransferInput& i) { i.destination = i.origin; }, false,
         "ERROR!!! Origen y Destino no debe ser el mismo ", "Transferencia", "", Icon::None},
    };
    for (const Case& c : cases) {
        TransferInput in = goodInput();
        c.change(in);
        // The month test looks at the month number alone: 2 March 2027 passes it (3 = 3) and is
        // stopped by the period, while 1 April 2026 lies inside the period and is stopped by the
        // month. An invalid QDate has month 0, which matches no open month.
        const auto n = transferRefusal(in, kFirst, kLast, c.noMonth ? std::nullopt : std::optional(kMarch));
        // Has to be an ASSERT, since the lines below dereference n.
        ASSERT_TRUE(n.has_value()) << c.what;
        EXPECT_EQ(n->text, c.text) << c.what;
        EXPECT_EQ(n->title, c.title) << c.what;
        EXPECT_EQ(n->focus, c.focus) << c.what;
        EXPECT_EQ(n->icon, c.icon) << c.what;
    }
    // The unspoilt input must pass, or the cases above might be refused for something other than
    // their change.
    EXPECT_FALSE(transferRefusal(goodInput(), kFirst, kLast, kMarch));
}

// Origin and destination count as the same only when place and holder both match. Changing the
// holder alone, or the office alone with the same holder, makes a valid transfer.
TEST(TransferChecks, AnotherHolderOrAnotherOfficeIsAccepted) {
    TransferInput holder = goodInput();
    holder.destination = holder.origin;
    holder.destination.holder = {7, "ANA LOPEZ"};
    EXPECT_FALSE(transferRefusal(holder, kFirst, kLast, kMarch));
    TransferInput office = goodInput();
    office.destination = office.origin;
    office.destination.office = {2, "GERENCIA"};
    EXPECT_FALSE(transferRefusal(office, kFirst, kLast, kMarch));
}

// The optional last argument receives how many origin levels are filled, from the city down,
// before the first gap. With the office missing, city and building pass, which gives 2.
TEST(TransferChecks, OriginLevelsPassedFeedThePickerContext) {
    TransferInput in = goodInput();
    in.origin.office = {};
    // Starts at a value that no count can have, so the 2 expected below must have been written by
    // the call.
    int passed = -1;
    transferRefusal(in, kFirst, kLast, kMarch, &passed);
    EXPECT_EQ(passed, 2);
    EXPECT_EQ(showRefusal(in.date, kFirst, kLast, in.origin, &passed)->text, "Seleccione Ubicacion");
    EXPECT_EQ(passed, 2);
    // "Mostrar Activos" makes no open-month test, only the period.
    EXPECT_FALSE(showRefusal(QDate(2026, 7, 1), kFirst, kLast, goodInput().origin));
    // One day before the period begins, which shows that the period is still tested here although
    // the open month is not.
    EXPECT_EQ(showRefusal(QDate(2025, 12, 31), kFirst, kLast, goodInput().origin)->title, "Fecha de Transferencia");
}

// Where transferRefusal stops at the first refusal, dateNotices returns a list, because one date
// can call for more than one message. The order of the list is the order in which they are
// expected.
TEST(DateBox, ClosedYearAndPeriodMessagesInTurn) {
    auto texts = [](const std::vector<shell::Notice>& ns) {
        QStringList t;
        for (const auto& n : ns) t << n.text;
        return t;
    };
    EXPECT_TRUE(dateNotices(QDate(2026, 3, 31), kFirst, kLast, kMarch).empty());
    EXPECT_EQ(texts(dateNotices(QDate(2026, 5, 2), kFirst, kLast, kMarch)),
              QStringList{"ERROR!!! la fecha no corresponde al mes aperturado"});
    // March 2025 has the open month's number, so only the period message comes.
    EXPECT_EQ(texts(dateNotices(QDate(2025, 3, 2), kFirst, kLast, kMarch)),
              QStringList{"La fecha no corresponde al periodo   01/01/2026  -  31/12/2026"});
    // With no month open, the closed period is reported first; 5 January 2027 also lies outside
    // the period, so the second message follows.
    EXPECT_EQ(texts(dateNotices(QDate(2027, 1, 5), kFirst, kLast, std::nullopt)),
              (QStringList{"ERROR!!! El periodo 01/01/2026  -  31/12/2026 ya fue cerrado ",
                           "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026"}));
}

// The next number is one above the highest in the register, whatever its year or unit: an empty
// register gives 1, numbers 4 and 5 give 6, and a 9 filed under 2024 gives 10.
TEST(Numbering, RunsOnOverTheWholeRegister) {
    YearFolder y(false);
    auto trans = y.open("AF_TRANS");
    EXPECT_EQ(nextTransferNumber(*trans), 1);
    y.add("AF_TRANS", {{"NO_TRANS", 4}, {"ANIO", 2025}, {"NO_DISTR", 2}});
    y.add("AF_TRANS", {{"NO_TRANS", 5}, {"ANIO", 2025}, {"NO_DISTR", 1}});
    // The table was opened before these rows were added, so the number has to come from the rows
    // as they are now and not from what was there at opening.
    EXPECT_EQ(nextTransferNumber(*trans), 6);
    // A folder that also holds an earlier year's higher numbers (rows copied
    // from a later year): the number stays distinct from every one of them.
    y.add("AF_TRANS", {{"NO_TRANS", 9}, {"ANIO", 2024}, {"NO_DISTR", 1}});
    EXPECT_EQ(nextTransferNumber(*trans), 10);
}

// buildHolders fills the table with the holders of the assets at one place and takes names and
// positions from AF_RESPO. It returns a notice only when it refuses. Holder 5 has three assets at
// this office and still gets a single row.
TEST(Holders, OneRowPerHolderInCodeOrderWithNames) {
    YearFolder y;
    auto items = y.open("AF_ITEMS");
    auto respo = y.open("AF_RESPO");
    data::TempTable holders(y.path(), *data::findTableDef("AF_RESPO"));
    EXPECT_FALSE(buildHolders(*items, *respo, holders.table(), 1, 1, 1, 1, false));
    QStringList got;
    for (int rec : holders->scan()) {
        const auto r = holders->read(rec);
        got << QStringLiteral("%1 %2 %3").arg(r.num("NO_RESPO").toLongLong()).arg(r.str("NOM_RESPO"), r.str("CARGO"));
    }
    EXPECT_EQ(got, (QStringList{"5 JUAN PEREZ CONTADOR", "7 ANA LOPEZ GERENTE", "9 LUIS ROJAS AUXILIAR"}));

    // No asset at the office: the side's message; a holder missing from the catalog.
    EXPECT_EQ(buildHolders(*items, *respo, holders.table(), 1, 1, 1, 2, false)->text, "Seleccione ORIGEN.. ");
    // The last argument picks the side named in the message for an office without assets: false
    // gives ORIGEN, true gives DESTINO.
    EXPECT_EQ(buildHolders(*items, *respo, holders.table(), 1, 1, 1, 2, true)->text, "Seleccione DESTINO.. ");
    y.asset("GHOST-1", 14, 99, 1, dec("1.00"));
    items = y.open("AF_ITEMS");
    // A holder without a catalog row has a text of its own, with three dots instead of two, and it
    // says ORIGEN here even with the last argument true.
    EXPECT_EQ(buildHolders(*items, *respo, holders.table(), 1, 1, 1, 1, true)->text, "Seleccione ORIGEN... ");
}

// Two opens of one folder: the other workstation moves PC-001 and disposes
// of PC-002 after the listing. The transfer moves PC-003 only and names the
// two others with their reasons; with none of them left it writes nothing
// and keeps the document table's rows.
TEST(TransferWrite, AssetsGoneOrMovedMeanwhileAreNamed) {
    YearFolder y;
    auto items = y.open("AF_ITEMS");
    auto itemm = y.open("AF_ITEMM");
    auto trans = y.open("AF_TRANS");
    auto rubro = y.open("AF_RUBRO");
    const TransferInput in = goodInput();
    data::TempTable doc(y.path(), *data::findTableDef("AF_TRANS"));
    ASSERT_EQ(listAssets(*items, *rubro, doc.table(), 1, in.origin), 3);
    for (int rec : doc->scan()) doc->replace(rec, {{"S_N", 1}});
    {
        // The block destroys this second open before the transfer starts, so the changes come from
        // a table that is no longer in use.
        auto other = y.open("AF_ITEMS");
        for (int rec : other->scan()) {
            const QString code = other->read(rec).str("CNO_CODIGO");
            if (code == "PC-001") other->replace(rec, {{"NO_RESPO", 9}});
            if (code == "PC-002") other->markDeleted(rec);
        }
    }
    // Asking does not alter the list: the ticked rows stay, and the notice further down still
    // counts 3 of them.
    const std::vector<LeftOut> before = notAtOrigin(*items, doc.table(), in);
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].code, "PC-001");
    EXPECT_EQ(before[0].reason, "ya no está en la ubicación de origen");
    EXPECT_EQ(before[1].reason, "ya no existe en el registro de activos");

    data::LockWait& wait = data::sleepingWait();
    // The result is a variant: Recorded when at least one asset could be moved, a shell::Notice
    // when none was left.
    auto r = recordTransfer(*items, *itemm, *trans, doc.table(), in, 3, wait);
    ASSERT_TRUE(std::holds_alternative<Recorded>(r));
    const Recorded done = std::get<Recorded>(r);
    // Three assets were ticked and two are left out, so one moves and the notice reads 1 de 3.
    EXPECT_EQ(done.moved, 1);
    EXPECT_EQ(transferredNotice(done).text, "Datos Trasferidos : 1 de 3 bienes marcados.\nNo se trasfirieron:\n"
                                            "   PC-001 : ya no está en la ubicación de origen\n"
                                            "   PC-002 : ya no existe en el registro de activos");
    // With nothing left out and the recorded number equal to the shown one, both 7, the notice
    // keeps to its short text.
    EXPECT_EQ(transferredNotice(Recorded{7, 2, 0, {}, 7}).text, "Datos Trasferidos ");
    EXPECT_EQ(done.shown, in.number);
    EXPECT_EQ(doc->scan().size(), 1u) << "the document lists what was recorded";

    // Listed again for PC-001's old place: nothing is there any more.
    data::TempTable stale(y.path(), *data::findTableDef("AF_TRANS"));
    // Builds a list as it would look if drawn up before the other workstation's change: it still
    // names PC-001, ticked, under the old holder.
    data::Record row = stale->blank();
    row.set("CNO_CODIGO", "PC-001");
    row.set("S_N", 1);
    stale->append(row);
    // PC-001 is the only ticked asset and now belongs to holder 9, so nothing can be moved and a
    // notice comes back instead of Recorded.
    auto none = recordTransfer(*items, *itemm, *trans, stale.table(), in, 3, wait);
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(none));
    EXPECT_TRUE(std::get<shell::Notice>(none).text.endsWith("PC-001 : ya no está en la ubicación de origen"));
    EXPECT_EQ(stale->scan().size(), 1u) << "the ticked list is kept";
    // The one row is that of PC-003 from the first transfer; the refused call added none.
    EXPECT_EQ(y.rows("AF_TRANS").size(), 1u);

    // The list belongs to its origin.
    EXPECT_FALSE(originChangedRefusal(in.origin, in.origin));
    Side elsewhere = in.origin;
    elsewhere.office = {2, "GERENCIA"};
    // A different office is enough to make the list belong to another origin, and the notice sends
    // the user to the control ctl::kShow.
    const auto changed = originChangedRefusal(in.origin, elsewhere);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->focus, ctl::kShow);
}

// Two opens of one folder, both shown number 1: the second transfer is
// recorded under 2, and the user is told so.
TEST(TransferWrite, ANumberTakenMeanwhileIsSaid) {
    YearFolder y;
    const TransferInput in = goodInput();
    // Records one asset with its own opens of the tables, as a separate workstation would. Both
    // calls use the same input, so both ask for number 1.
    auto transferOne = [&](const char* code) {
        auto items = y.open("AF_ITEMS");
        auto itemm = y.open("AF_ITEMM");
        auto trans = y.open("AF_TRANS");
        auto rubro = y.open("AF_RUBRO");
        data::TempTable doc(y.path(), *data::findTableDef("AF_TRANS"));
        listAssets(*items, *rubro, doc.table(), 1, in.origin);
        for (int rec : doc->scan())
            if (doc->read(rec).str("CNO_CODIGO") == code) doc->replace(rec, {{"S_N", 1}});
        dropUnticked(doc.table());
        auto r = recordTransfer(*items, *itemm, *trans, doc.table(), in, 3, data::sleepingWait());
        EXPECT_TRUE(std::holds_alternative<Recorded>(r));
        return std::get<Recorded>(r);
    };
    const Recorded first = transferOne("PC-001");
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(transferredNotice(first).text, "Datos Trasferidos ");
    // Number 1 is in the register by now, so the transfer gets 1 + 1 = 2. The notice can name both
    // numbers because Recorded keeps the one shown beside the one recorded.
    const Recorded second = transferOne("PC-002");
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(transferredNotice(second).text,
              "Datos Trasferidos \n\nEl Nº 1 fue tomado por otra estación de trabajo: la transferencia se registró "
              "con el Nº 2");
}

// A transfer is identified by number and year together. The list has one entry for each such pair,
// ordered by number and then year, so the two rows of 3/2026 become one entry and 3/2025 stands
// before it.
TEST(RecordedTransfers, ListOnePerYearAndNumberAndLookupByNumber) {
    YearFolder y(false);
    // One call writes one asset's row; rows with the same number and year form one transfer.
    auto row = [&](int number, int year, int unit, QDate date, const char* code) {
        y.add("AF_TRANS", {{"NO_TRANS", number}, {"ANIO", year}, {"NO_DISTR", unit}, {"FE_TRANS", date},
                           {"CNO_CODIGO", code}, {"NOM_NUCLEO", "La Paz"}, {"NOM_RESPOA", "MARIA QUISPE"}});
    };
    row(3, 2026, 1, QDate(2026, 3, 2), "A");
    row(3, 2026, 1, QDate(2026, 3, 2), "B");
    row(2, 2026, 2, QDate(2026, 2, 1), "C");
    row(3, 2025, 2, QDate(2025, 5, 1), "D");   // the same number a year earlier, another unit
    row(4, 2026, 1, QDate(2026, 3, 9), "E");
    auto trans = y.open("AF_TRANS");
    data::TempTable list(y.path(), *data::findTableDef("AF_TRANS"));
    buildTransferList(*trans, list.table());
    QStringList got;
    for (const auto& t : listedTransfers(list.table())) got << QStringLiteral("%1/%2").arg(t.number).arg(t.year);
    EXPECT_EQ(got, (QStringList{"2/2026", "3/2025", "3/2026", "4/2026"}));

    data::TempTable doc(y.path(), *data::findTableDef("AF_TRANS"));
    // Number and year name one transfer; the earlier year's 3 is unit 2's.
    Lookup l = loadTransfer(*trans, doc.table(), 1, 3, 2025);
    EXPECT_TRUE(l.found);
    EXPECT_EQ(l.date, QDate(2025, 5, 1));
    // The transfer exists, so found and the date are set, but its only row belongs to unit 2 and
    // unit 1 gets none.
    EXPECT_EQ(l.rows, 0);
    l = loadTransfer(*trans, doc.table(), 1, 3, 2026);
    EXPECT_EQ(l.date, QDate(2026, 3, 2));
    // Assets A and B share number 3, year 2026 and unit 1.
    EXPECT_EQ(l.rows, 2);
    l = loadTransfer(*trans, doc.table(), 2, 3, 2025);
    // The same transfer asked for by its own unit gives row D, and the header is filled from it.
    EXPECT_EQ(l.rows, 1);
    EXPECT_EQ(l.header.origin.city.name, "La Paz");
    EXPECT_EQ(l.header.authoriser.name, "MARIA QUISPE");
    // Without a year the unit's own transfer of that number comes first.
    EXPECT_EQ(loadTransfer(*trans, doc.table(), 1, 3).rows, 2);
    l = loadTransfer(*trans, doc.table(), 1, 4, 2026);
    EXPECT_EQ(l.rows, 1);
    // Number 4 exists in 2026 only, so a given year must match; number 77 is in no year at all.
    EXPECT_FALSE(loadTransfer(*trans, doc.table(), 1, 4, 2025).found);
    EXPECT_FALSE(loadTransfer(*trans, doc.table(), 1, 77).found);
    // The row still there is asset E of 4/2026, loaded by the last lookup that succeeded.
    EXPECT_EQ(doc->scan().size(), 1u);  // a failed lookup leaves the table as it was
}

}  // namespace
}  // namespace transfers::test

#include "transfers/NumberPicker.h"

#include <QTableWidget>

namespace transfers::test {
namespace {

// The picker sorts the list it is given, takes a choice from the number column only, and puts the
// chosen number both in result() and in the session's cod_cta_. The year is kept apart in
// chosenYear(), since the number alone may stand for several transfers.
TEST(NumberPicker, ListsByNumberAndReturnsDigitsOnly) {
    YearFolder y(false);
    Desk desk(y);
    data::TempTable list(y.path(), *data::findTableDef("AF_TRANS"));
    auto add = [&](long long n, int year) {
        data::Record r = list->blank();
        // Ten digits do not fit a 32-bit int, whose largest value is 2147483647, hence the Decimal
        // made from a long long.
        r.set("NO_TRANS", data::Decimal(n));
        r.set("ANIO", year);
        r.set("FE_TRANS", QDate(year, 2, 3));
        list->append(r);
    };
    add(9999999999LL, 2026);
    add(3, 2025);
    add(3, 2026);
    NumberPicker picker(desk.session, list.table());
    // Ten blanks mean that nothing has been chosen yet.
    EXPECT_EQ(desk.session.cod_cta_, QString(10, ' '));
    QTableWidget* g = picker.grid();
    // Added as 9999999999, 3/2025 and 3/2026, the rows must appear as 3/2025, 3/2026 and
    // 9999999999, by number and then by year.
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->item(0, 0)->text(), "3");
    EXPECT_EQ(g->item(1, 2)->text(), "2026");
    EXPECT_EQ(g->item(2, 1)->text(), "03/02/2026");
    picker.choose(2, 1);  // the date column chooses nothing
    EXPECT_EQ(picker.result(), QString(10, ' '));
    picker.choose(2, 0);
    EXPECT_EQ(picker.result(), "9999999999");
    EXPECT_EQ(desk.session.cod_cta_, "9999999999");
    EXPECT_EQ(picker.chosenYear(), 2026);

    // Number 3 is listed once per year; the row chosen tells its year.
    NumberPicker byYear(desk.session, list.table());
    byYear.choose(0, 0);
    EXPECT_EQ(byYear.result(), "3");
    EXPECT_EQ(byYear.chosenYear(), 2025);

    NumberPicker left(desk.session, list.table());  // "Salir"
    left.cancel();
    // Leaving gives an asterisk, which a caller can tell from both a number and the blanks of no
    // choice.
    EXPECT_EQ(left.result(), "*");

}

}  // namespace
}  // namespace transfers::test

namespace transfers::test {
namespace {

// Ended between its tables (the process gone) the transfer is undone at the
// next open; failing at a write-back it is an error and nothing stays.
TEST(TransferWrite, InterruptedBetweenItsTablesIsWholeOrNothing) {
    // Turns the three tables into one text, deleted rows included and marked with an asterisk.
    // Equal texts therefore mean the same rows in the same order with the same values and marks.
    // Record numbers start at 1.
    auto dump = [](const YearFolder& y) {
        QStringList out;
        for (const char* name : {"AF_ITEMM", "AF_ITEMS", "AF_TRANS"}) {
            auto t = y.open(name);
            for (int r = 1; r <= t->recordCount(); ++r) {
                const data::Record rec = t->read(r);
                QStringList f;
                for (int i = 0; i < rec.size(); ++i) f << rec.at(i).toString();
                out << QString(name) + (t->isDeleted(r) ? "*" : " ") + f.join('|');
            }
        }
        return out.join('\n');
    };
    // Ticks and transfers all assets of the origin, and tells whether they were recorded. It opens
    // its tables itself, so the forked child and the parent can each run it without sharing an
    // open table.
    auto transfer = [](const YearFolder& y) {
        auto items = y.open("AF_ITEMS"), itemm = y.open("AF_ITEMM"), trans = y.open("AF_TRANS");
        auto rubro = y.open("AF_RUBRO");
        const TransferInput in = goodInput();
        data::TempTable doc(y.path(), *data::findTableDef("AF_TRANS"));
        listAssets(*items, *rubro, doc.table(), 1, in.origin);
        for (int rec : doc->scan()) doc->replace(rec, {{"S_N", 1}});
        return std::holds_alternative<Recorded>(
            recordTransfer(*items, *itemm, *trans, doc.table(), in, 3, data::sleepingWait()));
    };
    // Each point names the table whose write-back is cut short, and both kinds of failure below
    // are tried at each.
    for (const char* point : {"writeback:AF_ITEMS", "writeback:AF_TRANS"}) {
        SCOPED_TRACE(point);
        {
            YearFolder y;
            const QString before = dump(y);
            // The process has to vanish in the middle of the write, with no destructor or rollback
            // run, so the transfer takes place in a forked child. The hook is set there only and
            // leaves the parent's transfers alone.
            const pid_t pid = ::fork();
            if (pid == 0) {
                data::setTestHook([p = QString(point)](const QString& at) {
                    if (at == p) ::_exit(9);
                });
                transfer(y);
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(pid, &status, 0);
            // Code 9 proves that the hook was reached; 0 would mean that the child finished its
            // transfer without passing this point.
            ASSERT_EQ(WEXITSTATUS(status), 9);
            // Part of the transfer must already be in the files, or the recovery below would have
            // nothing to undo.
            EXPECT_NE(dump(y), before);
            data::recoverTransactions(y.path(), data::sleepingWait());
            EXPECT_EQ(dump(y), before);
            EXPECT_TRUE(transfer(y));
            // A transfer after recovery must leave the same tables as one in a folder that was
            // never interrupted, so that the undone attempt has no effect on numbers or rows.
            YearFolder reference;
            EXPECT_TRUE(transfer(reference));
            EXPECT_EQ(dump(y), dump(reference));
        }
        {
            YearFolder y;
            const QString before = dump(y);
            // Here the process lives on and the write fails with an exception. No
            // recoverTransactions call stands between the throw and the comparison, so the failing
            // call is expected to put the tables back.
            data::setTestHook([p = QString(point)](const QString& at) {
                if (at == p) throw data::TableError("No queda espacio en el disco");
            });
            EXPECT_THROW(transfer(y), data::TableError);
            // The hook stays set until it is replaced; left in place it would also break the
            // parent's transfers in the next round.
            data::setTestHook({});
            EXPECT_EQ(dump(y), before);
        }
    }
}

}  // namespace
}  // namespace transfers::test
