// The inventory's rules over a small year folder: checks, the working list,
// reading codes, numbering, storing, reopening and the print table.
#include "Fixture.h"

namespace inventory::test {
namespace {

using data::Table;
using data::TempTable;

// The working list and the two catalogs it is filled from, opened on one YearFolder. Tests hand
// list(), items and rubro to buildWorkingList and readCode together. The folder is declared before
// this struct in the tests, so the tables close before the folder goes.
struct Lists {
    explicit Lists(const YearFolder& y)
        : working(y.path(), workingListDef()), items(y.open(kItems)), rubro(y.open("AF_RUBRO")) {}
    TempTable working;
    std::unique_ptr<Table> items, rubro;
    Table& list() { return working.table(); }
    // Walks the list to the first row with exactly this code and stops there, because the callback
    // returns false. A code that is not in the list gives -1, so a missing row cannot pass for a
    // flag of 0.
    long long flag(const QString& code, const char* field) {
        long long v = -1;
        list().forEach([&](int, const data::Record& r) {
            if (r.str("CNO_CODIGO") != code) return true;
            v = r.num(QString::fromLatin1(field)).toLongLong();
            return false;
        });
        return v;
    }
};

// Each case makes one change to a complete header and gives it to both countRefusal and
// saveRefusal. The two run their checks in different orders and with different texts, so the
// expected text shows which check came first when several would fail.
TEST(InventoryChecks, CountAndSaveRefusalsInOrder) {
    const Period p = fiscal2026();
    const OpenMonth march{3, QStringLiteral("Marzo")};
    const QDate today(2026, 3, 20);
    struct Case {
        const char* name;
        // 1 is add, 2 is edit and 0 is no mode chosen. It goes to saveRefusal alone; countRefusal
        // takes no mode.
        int mode;
        std::function<void(Header&)> change;
        // Empty when no month is open. The count accepts that header, while the save answers with
        // kAllClosed.
        std::optional<OpenMonth> open;
        QString countText;  // empty: accepted
        QString saveText;   // empty: accepted
        // Compared when the save is refused. Left empty there, it expects a refusal that names no
        // box to go to.
        QString saveFocus;
    };
    // Today is 20 March 2026 and March is the open month. An edit dated 21 March is therefore
    // refused as later than today, while an add dated 30 March passes, since it still lies in the
    // open month. The trailing blanks in the expected texts are part of the comparison.
    const std::vector<Case> cases = {
        {"complete", 1, [](Header&) {}, march, {}, {}, {}},
        {"date in the open month of another year", 1, [](Header& h) { h.date = QDate(2025, 3, 2); }, march,
         "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026",
         "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026", {}},
        {"add: empty date fails the month test first", 1, [](Header& h) { h.date = QDate(); }, march,
         "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026", "!!!ERROR El Mes Vigente es Marzo",
         focus::kDate},
        {"add: no open month", 1, [](Header&) {}, std::nullopt, {}, text::kAllClosed, {}},
        {"add: later than today in the open month", 1, [](Header& h) { h.date = QDate(2026, 3, 30); }, march,
         {}, {}, {}},
        {"add: outside the open month, refused before the count", 1,
         [](Header& h) { h.date = QDate(2026, 2, 10); }, march, "!!!ERROR El Mes Vigente es Marzo",
         "!!!ERROR El Mes Vigente es Marzo", focus::kDate},
        {"edit: outside the open month", 2, [](Header& h) { h.date = QDate(2026, 2, 10); }, march,
         "!!!ERROR El Mes Vigente es Marzo", {}, {}},
        {"edit: a reopened inventory of an earlier fiscal year", 2,
         [](Header& h) { h.date = QDate(2025, 11, 3); }, march,
         "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026",
         "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026", {}},
        {"edit: later than today", 2, [](Header& h) { h.date = QDate(2026, 3, 21); }, march, {},
         "!!!ERROR en fecha de Inventariación, no debe ser posterior a la fecha de hoy ", {}},
        {"no mode: empty date", 0, [](Header& h) { h.date = QDate(); }, march,
         "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026", "Ingrese fecha de Inventariación ",
         focus::kDate},
        {"number 0", 1, [](Header& h) { h.number = 0; }, march, {}, "Error en Número de Inventariación", {}},
        {"no unit", 1, [](Header& h) { h.unit = {}; }, march, "Seleccione unidad ", "Seleccione unidad ",
         focus::kUnit},
        {"unit with a code but no name counts", 1, [](Header& h) { h.unit.name.clear(); }, march, {}, {}, {}},
        {"city without a name", 1, [](Header& h) { h.city.name = "  "; }, march, "Seleccione Ciudad ",
         "Seleccione Nucleo ", focus::kCity},
        {"no building", 1, [](Header& h) { h.building = {}; }, march, "Seleccione Edificio ",
         "Seleccione Ubicación General ", focus::kBuilding},
        {"no office", 1, [](Header& h) { h.office = {}; }, march, "Seleccione Ubicacion", "Seleccione Ubicacion",
         focus::kOffice},
        {"no counter", 1, [](Header& h) { h.counter = {}; }, march, "Seleccione Responsable ",
         "Seleccione Responsable ", focus::kCounter},
        {"no authoriser: the count does not care", 1, [](Header& h) { h.authoriser = {}; }, march, {},
         "Seleccione Autorizado ", focus::kAuthoriser},
        {"counter checked before the location on saving", 1,
         [](Header& h) {
             // Either gap alone is refused by both functions, so both are made at once to reveal
             // the order: the count names the unit first, the save names the counter first.
             h.counter = {};
             h.unit = {};
         },
         march, "Seleccione unidad ", "Seleccione Responsable ", focus::kCounter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new header for each case, so that one case's change does not carry over to the next.
        Header h = officeHeader();
        c.change(h);
        auto count = countRefusal(h, p, c.open);
        // No refusal becomes an empty string here, which is how an empty countText stands for an
        // accepted header.
        EXPECT_EQ(count ? count->text : QString(), c.countText);
        auto save = saveRefusal(c.mode, h, c.open, p, today);
        EXPECT_EQ(save ? save->text : QString(), c.saveText);
        // The focus can be read only from a refusal that exists; for accepted cases save holds no
        // value.
        if (save) {
            EXPECT_EQ(save->focus, c.saveFocus);
        }
    }
    // 1 January 2027 is the first day past the period, which ends on 31 December 2026.
    EXPECT_EQ(countRefusal(officeHeader(1, QDate(2027, 1, 1)), p, OpenMonth{3, "Marzo"})->icon, shell::Icon::Stop);
}

// The open month comes from the control table and drives both the screen title and how strict the
// date box is. The first folder has March open; the second one has no open month.
TEST(InventoryChecks, DateBoxAndTitle) {
    YearFolder y;
    auto ctrlm = y.open(kCtrlm);
    EXPECT_EQ(screenTitle(*ctrlm), "INVENTARIO FISICO DE ACTIVO FIJOS" + QString(20, ' ') +
                                       " MES APERTURADO ---> MARZO");
    const Period p = fiscal2026();
    // 1 July is outside the open month of March but inside the fiscal year. The box compares with
    // the period alone, so it gives no notice; the month is tested by countRefusal and
    // saveRefusal.
    EXPECT_FALSE(checkDateBox(QDate(2026, 7, 1), openMonth(*ctrlm), p).notice);
    DateCheck out = checkDateBox(QDate(2027, 1, 1), openMonth(*ctrlm), p);
    EXPECT_TRUE(out.blocks);
    // The same date as before, now without an open month: there is still a notice, with the text
    // for a closed period, but it does not block.
    DateCheck closed = checkDateBox(QDate(2027, 1, 1), std::nullopt, p);
    EXPECT_FALSE(closed.blocks);
    EXPECT_EQ(closed.notice->text, "!!!ERROR El periodo 01/01/2026  -  31/12/2026 ya fue cerrado ");

    // Built with false, the folder has no open month: openMonth returns nothing and the title ends
    // with the closed text.
    YearFolder closedYear(false);
    auto c2 = closedYear.open(kCtrlm);
    EXPECT_TRUE(screenTitle(*c2).endsWith(" GESTION ---> CERRADA"));
    EXPECT_FALSE(openMonth(*c2));
}

// buildWorkingList empties the list, copies in the assets of the header's office and returns how
// many there are. The three builds here run on the same list, so each also shows that the rows of
// the one before are gone.
TEST(InventoryList, CountTakesTheOfficesLiveAssetsAllMissing) {
    YearFolder y;
    Lists l(y);
    EXPECT_EQ(buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader()), 3);
    EXPECT_EQ(codes(l.list()), QStringList({"PC-001", "ESC-01", "SIL-01"}));
    // NO_IFISICO is still 0 because a count has no number until it is stored; storeInventory
    // writes it into the list.
    const data::Record first = l.list().read(l.list().scan().front());
    EXPECT_EQ(first.str("NOM_RUBRO"), "EQUIPOS DE COMPUTACIÓN");
    EXPECT_EQ(first.str("DESCRIP"), "Computadora de escritorio");
    EXPECT_EQ(first.num("VAL_BS").toString(2), "1500.50");
    EXPECT_EQ(first.num("NO_IFISICO").toLongLong(), 0);
    // A new list takes every asset as missing. Reading a code later turns FALTANTE to 0 and CONTEO
    // to 1 on its row.
    for (const QString& c : codes(l.list())) {
        EXPECT_EQ(l.flag(c, "FALTANTE"), 1);
        EXPECT_EQ(l.flag(c, "CONTEO"), 0);
        EXPECT_EQ(l.flag(c, "SOBRANTE"), 0);
    }
    // Office 1 of unit 2 has the same numbers below the unit: only its own asset.
    Header alto = officeHeader();
    // Only the unit changes. A build that compared the codes below the unit alone would mix the
    // assets of both units.
    alto.unit = {2, "SUCURSAL EL ALTO"};
    EXPECT_EQ(buildWorkingList(*l.items, *l.rubro, l.list(), alto), 1);
    EXPECT_EQ(codes(l.list()), QStringList({"ALTO-1"}));
    Header empty = officeHeader();
    empty.office = {9, "VACIA"};
    // An office without assets is no error: the result is 0 and the list ends up empty instead of
    // keeping ALTO-1 from the build before.
    EXPECT_EQ(buildWorkingList(*l.items, *l.rubro, l.list(), empty), 0);
    EXPECT_TRUE(l.list().scan().empty());
}

// The cases run in order on one list and build on each other. It starts with 3 rows; GER-01 brings
// it to 4 and ALTO-1 to 5, so moving or removing a case changes the row counts after it.
TEST(InventoryList, ReadingCodes) {
    YearFolder y;
    Lists l(y);
    buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader());
    struct Case {
        QString code;
        ReadOutcome outcome;
        int rows;  // rows of the list afterwards
    };
    const std::vector<Case> cases = {
        {"PC-001", ReadOutcome::Counted, 3},
        {"PC-001", ReadOutcome::Unchanged, 3},          // twice counts once
        {"  ESC-01 ", ReadOutcome::Counted, 3},         // blanks around are dropped
        {"sil-01", ReadOutcome::NotFound, 3},           // letter case counts
        {"GER-01", ReadOutcome::Surplus, 4},            // another office of the same building
        {"ALTO-1", ReadOutcome::Surplus, 5},            // another unit
        {"ALTO-1", ReadOutcome::Unchanged, 5},
        {"NO-EXISTE", ReadOutcome::NotFound, 5},
        {"BAJA-1", ReadOutcome::NotFound, 5},           // disposed of
        {"", ReadOutcome::NotFound, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const ReadResult r = readCode(l.list(), *l.items, *l.rubro, c.code);
        EXPECT_EQ(r.outcome, c.outcome);
        // recno is the row to show for the code. It is 0 exactly when nothing was found; a
        // repeated read still gives the row it was counted on.
        EXPECT_EQ(r.recno != 0, c.outcome != ReadOutcome::NotFound);
        EXPECT_EQ(static_cast<int>(l.list().scan().size()), c.rows);
    }
    // A listed asset that is read moves from missing to counted. SIL-01 stays missing, since its
    // code was read in lower case. A surplus row carries SOBRANTE alone, neither counted nor
    // missing, so the three flags can be added up separately in the sheet's totals.
    EXPECT_EQ(l.flag("PC-001", "CONTEO"), 1);
    EXPECT_EQ(l.flag("PC-001", "FALTANTE"), 0);
    EXPECT_EQ(l.flag("SIL-01", "FALTANTE"), 1);
    EXPECT_EQ(l.flag("ALTO-1", "SOBRANTE"), 1);
    EXPECT_EQ(l.flag("ALTO-1", "CONTEO"), 0);
    EXPECT_EQ(l.flag("ALTO-1", "FALTANTE"), 0);
    // Surplus rows are appended, so the last one read is at the end of the list.
    const data::Record alto = l.list().read(l.list().scan().back());
    EXPECT_EQ(alto.num("NO_DISTR").toLongLong(), 2);  // keeps its own place
    EXPECT_EQ(alto.str("NOM_RUBRO"), "EQUIPOS DE COMPUTACIÓN") << "a surplus row is named as a listed one";
    EXPECT_EQ(notFound().text, "Activo no fué encontrado");
    EXPECT_EQ(notFound().title, "Busca Activo");

    // Building the list again drops counts and surplus rows.
    buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader());
    EXPECT_EQ(codes(l.list()), QStringList({"PC-001", "ESC-01", "SIL-01"}));
    EXPECT_EQ(l.flag("PC-001", "FALTANTE"), 1);
}

// The register grows step by step and later checks rely on the earlier ones: inventory 1 with 4
// rows, inventory 2 with 4 rows, then two edits of inventory 1.
TEST(InventoryRegister, NumberingStoringAndTheNumberList) {
    YearFolder y;
    auto reg = y.open(kRegister);
    auto respo = y.open("AF_RESPO");
    TempTable numbers(y.path(), numberListDef());
    // With nothing stored the first number is 1 and the number list has no rows.
    EXPECT_EQ(proposedNumber(*reg), 1);
    buildNumberList(*reg, *respo, numbers.table());
    EXPECT_TRUE(numbers->scan().empty());

    Lists l(y);
    buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader());
    // One listed asset and one surplus asset are read, so the stored copy holds both kinds: 3
    // listed rows and 1 surplus row make 4.
    readCode(l.list(), *l.items, *l.rubro, "PC-001");
    readCode(l.list(), *l.items, *l.rubro, "ALTO-1");
    Stored s1 = storeInventory(*reg, l.list(), officeHeader(1), {}, data::sleepingWait());
    EXPECT_EQ(s1.number, 1);
    EXPECT_EQ(s1.rows, 4);
    // Inventory 2 dated in an earlier calendar year, counted by someone no
    // longer in the catalog.
    Header second = officeHeader(2, QDate(2025, 12, 30));
    // Code 99 has no row in AF_RESPO, and the name in the header is not stored. The number list
    // later shows the code with a blank name.
    second.counter = {99, "YA NO ESTA"};
    storeInventory(*reg, l.list(), second, {}, data::sleepingWait());
    // The proposal is one above the highest stored number, whatever the dates: inventory 2 is
    // dated in 2025, yet the next number is 3 and does not start again by year.
    EXPECT_EQ(proposedNumber(*reg), 3);

    const auto stored = y.rows(kRegister);
    // 4 rows for each of the two inventories. It must hold before going on, as the rows are then
    // taken by position: 3 is the surplus row of inventory 1, 4 the first row of inventory 2.
    ASSERT_EQ(stored.size(), 8u);
    const data::Record& alto = stored[3];
    EXPECT_EQ(alto.str("CNO_CODIGO"), "ALTO-1");
    EXPECT_EQ(alto.num("AA_IFISICO").toLongLong(), 2026);
    EXPECT_EQ(alto.num("NO_IFISICO").toLongLong(), 1);
    EXPECT_EQ(alto.date("FE_IFISICO"), QDate(2026, 3, 15));
    // Two places are kept on each row: the NO_IF fields hold where the count was made, unit 1, and
    // NO_DISTR holds the asset's own unit, 2.
    EXPECT_EQ(alto.num("NO_IFDISTR").toLongLong(), 1);
    EXPECT_EQ(alto.num("NO_DISTR").toLongLong(), 2);
    EXPECT_EQ(alto.num("NO_IFRESPO").toLongLong(), 5);
    EXPECT_EQ(alto.num("NO_IFRESPA").toLongLong(), 7);
    EXPECT_EQ(alto.num("SOBRANTE").toLongLong(), 1);
    // The year is taken from the inventory's date, not from the fiscal year of the folder.
    EXPECT_EQ(stored[4].num("AA_IFISICO").toLongLong(), 2025);

    // Inventory 1 edited twice: only the rows of its last save stay live.
    for (int pass = 0; pass < 2; ++pass) {
        // The reload has to come first in each pass, because r.replaced() tells the save which
        // stored rows it takes the place of. The second pass replaces the rows written by the
        // first.
        Reloaded r = reloadInventory(*reg, l.list(), 1, {});
        ASSERT_EQ(r.rows, 4);
        Header h = r.header;
        h.counter.name = "JUAN PEREZ";
        // A different day in each pass, 16 and then 17 March, so that the number list shows which
        // save is the live one.
        h.date = QDate(2026, 3, 16 + pass);
        storeInventory(*reg, l.list(), h, r.replaced(), data::sleepingWait());
    }
    EXPECT_EQ(y.rows(kRegister).size(), 8u);
    // Replaced rows are marked deleted and stay in the table: 8 records from the first two saves
    // and 4 from each edit make 16, of which 8 are live.
    EXPECT_EQ(reg->recordCount(), 16);
    buildNumberList(*reg, *respo, numbers.table());
    std::vector<data::Record> list;
    for (int r : numbers->scan()) list.push_back(numbers->read(r));
    // One row for each inventory, not for each asset stored in it.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].num("NO_IFISICO").toLongLong(), 1);
    EXPECT_EQ(list[0].date("FE_IFISICO"), QDate(2026, 3, 17));
    EXPECT_EQ(list[0].str("NM_IFRESPO"), "JUAN PEREZ");
    EXPECT_EQ(list[0].str("NM_IFRESPA"), "ANA LOPEZ");
    EXPECT_EQ(list[1].num("NO_IFISICO").toLongLong(), 2);
    EXPECT_EQ(list[1].str("NM_IFRESPO"), "");
    EXPECT_EQ(list[1].num("NO_IFRESPO").toLongLong(), 99);
}

// A proposed number is not reserved. The save looks again and moves to the next number when
// another inventory already holds it, so callers must use the number in the result, not the one in
// the header.
TEST(InventoryRegister, ANumberTakenMeanwhileIsNotOverwritten) {
    YearFolder y;
    auto reg = y.open(kRegister);
    Lists l(y);
    buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader());
    // Two workstations were both proposed number 1; the first one stores it.
    storeInventory(*reg, l.list(), officeHeader(1), {}, data::sleepingWait());
    // The second stores in add mode, and in edit mode without a reload.
    EXPECT_EQ(storeInventory(*reg, l.list(), officeHeader(1), {}, data::sleepingWait()).number, 2);
    // The header asks for 1 again, but 1 and 2 are taken by now, so the rows go in under 3 and
    // nothing is replaced.
    EXPECT_EQ(storeInventory(*reg, l.list(), officeHeader(1), Replaced{5, {}}, data::sleepingWait()).number, 3);
    // Three saves of 3 rows each, all live.
    EXPECT_EQ(y.rows(kRegister).size(), 9u);
    // The working list shows the number it was stored under.
    EXPECT_EQ(l.list().read(l.list().scan().front()).num("NO_IFISICO").toLongLong(), 3);
}

// An edit save is refused when the stored inventory has changed since it was reloaded. Both
// reloads must come before the first save; otherwise the second workstation would hold the newer
// rows and there would be no conflict.
TEST(InventoryRegister, AnEditSavedMeanwhileByAnotherWorkstationIsNotOverwritten) {
    YearFolder y;
    {
        // The block closes this register and its working list before the two workstations open
        // theirs.
        auto reg = y.open(kRegister);
        Lists l(y);
        buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader());
        storeInventory(*reg, l.list(), officeHeader(1), {}, data::sleepingWait());
    }
    // Two workstations reopen inventory 1, each on its own open of the folder.
    auto regA = y.open(kRegister);
    auto regB = y.open(kRegister);
    Lists a(y), b(y);
    const Reloaded ra = reloadInventory(*regA, a.list(), 1, {});
    const Reloaded rb = reloadInventory(*regB, b.list(), 1, {});
    readCode(a.list(), *a.items, *a.rubro, "PC-001");
    readCode(b.list(), *b.items, *b.rubro, "ESC-01");
    const Stored first = storeInventory(*regA, a.list(), ra.header, ra.replaced(), data::sleepingWait());
    EXPECT_FALSE(first.refused);
    // Taken after the first save and through a new open, so that any record appended by the
    // refused save would show as a difference.
    const int count = y.open(kRegister)->recordCount();
    // The second save would drop the first one's read: it is refused, nothing written.
    const Stored second = storeInventory(*regB, b.list(), rb.header, rb.replaced(), data::sleepingWait());
    ASSERT_TRUE(second.refused);
    EXPECT_EQ(second.rows, 0);
    // Only the beginning of the message is compared.
    EXPECT_EQ(second.refused->text.left(62), "La inventariación Nº 1 fue guardada por otra estación de traba");
    auto fresh = y.open(kRegister);
    EXPECT_EQ(fresh->recordCount(), count);
    // -1 stands for a row that was not found, which would fail both checks below.
    long long counted = -1, escCounted = -1;
    for (int r : inventoryRows(*fresh, 1)) {
        const data::Record row = fresh->read(r);
        if (row.str("CNO_CODIGO") == "PC-001") counted = row.num("CONTEO").toLongLong();
        if (row.str("CNO_CODIGO") == "ESC-01") escCounted = row.num("CONTEO").toLongLong();
    }
    // The first workstation's read of PC-001 is stored; the refused one's read of ESC-01 is not.
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(escCounted, 0);
    // Reopened again, the second workstation saves on top of the first.
    const Reloaded again = reloadInventory(*regB, b.list(), 1, {});
    // The reload fills the list from the stored rows, which drops the refused read, so ESC-01 has
    // to be read again.
    readCode(b.list(), *b.items, *b.rubro, "ESC-01");
    EXPECT_FALSE(storeInventory(*regB, b.list(), again.header, again.replaced(), data::sleepingWait()).refused);
}

// The inventory belongs to unit 2, whose places use the same codes as those of unit 1. Names
// looked up by the last code alone could come from the wrong unit.
TEST(InventoryRegister, ReloadKeepsTheStoredCopyAndNamesTheOwnUnitsPlaces) {
    YearFolder y;
    auto reg = y.open(kRegister);
    Lists l(y);
    Header alto = officeHeader(1, QDate(2025, 11, 3));
    alto.unit = {2, "SUCURSAL EL ALTO"};
    buildWorkingList(*l.items, *l.rubro, l.list(), alto);
    storeInventory(*reg, l.list(), alto, {}, data::sleepingWait());
    // The asset changes afterwards: the stored copy does not.
    auto items = y.open(kItems);
    // The catalog now says "Cambiado", so the description checked after the reload shows whether
    // it came from the register or from the asset.
    for (int r : items->scan())
        if (items->read(r).str("CNO_CODIGO") == "ALTO-1") items->replace(r, {{"DESCRIP", data::Value("Cambiado")}});

    auto distr = y.open("AF_DISTR"), nucleo = y.open("AF_NUCLEO"), ugral = y.open("AF_UGRAL"),
         ubica = y.open("AF_UBICA"), respo = y.open("AF_RESPO");
    // Catalogs holds plain pointers. The unique_ptrs above keep ownership and must live as long as
    // c is used.
    const Catalogs c{distr.get(), nucleo.get(), ugral.get(), ubica.get(), respo.get()};
    // A row that belongs to no inventory is put in the list first, to show that a successful
    // reload empties the list before filling it.
    l.list().replace(l.list().append(l.list().blank()), {{"CNO_CODIGO", data::Value("LEFTOVER")}});
    Reloaded r = reloadInventory(*reg, l.list(), 1, c);
    EXPECT_EQ(r.rows, 1);
    EXPECT_EQ(codes(l.list()), QStringList({"ALTO-1"}));
    EXPECT_EQ(l.list().read(l.list().scan().front()).str("DESCRIP"), "Computadora El Alto");
    EXPECT_EQ(r.header.number, 1);
    EXPECT_EQ(r.header.unit.name, "SUCURSAL EL ALTO");
    EXPECT_EQ(r.header.city.name, "EL ALTO");
    EXPECT_EQ(r.header.building.name, "EDIFICIO EL ALTO");
    EXPECT_EQ(r.header.office.name, "CONTABILIDAD EL ALTO");
    EXPECT_EQ(r.header.counter.name, "JUAN PEREZ");
    EXPECT_EQ(r.header.authoriser.name, "ANA LOPEZ");
    // Dated in the previous fiscal year: loaded, then refused.
    auto refusal = reloadRefusal(r.header, fiscal2026());
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->text.startsWith("La fecha no corresponde al periodo"));
    r.header.date = QDate(2026, 3, 1);
    EXPECT_FALSE(reloadRefusal(r.header, fiscal2026()));
    r.header.authoriser = {};
    // A missing authoriser does not refuse a reload, just as it does not refuse a count. A blank
    // office name does, even though the office code is still set.
    EXPECT_FALSE(reloadRefusal(r.header, fiscal2026()));
    r.header.office.name.clear();
    EXPECT_EQ(reloadRefusal(r.header, fiscal2026())->text, "Seleccione Ubicacion");

    // A number no longer stored loads nothing and leaves the list as it was.
    Reloaded none = reloadInventory(*reg, l.list(), 42, c);
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.header.number, 0);
    EXPECT_EQ(codes(l.list()), QStringList({"ALTO-1"}));

    // The count sheet's names of the header codes, by the full key.
    const auto names = headerNames(l.list(), c);
    EXPECT_EQ(names.at("NOM_IFDISTR").toString(), "SUCURSAL EL ALTO");
    EXPECT_EQ(names.at("NOM_IFUBICA").toString(), "CONTABILIDAD EL ALTO");
    EXPECT_EQ(names.at("NOM_IFRESPO").toString(), "JUAN PEREZ");
    EXPECT_EQ(names.at("NOM_IFRESPA").toString(), "ANA LOPEZ");
}

// hasReads decides whether dropping the list would lose work: an empty list and a new count have
// nothing to lose, while a counted row or a surplus row does.
TEST(InventoryList, ReadsAreWhatANewCountWouldDrop) {
    YearFolder y;
    Lists l(y);
    EXPECT_FALSE(hasReads(l.list()));
    buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader());
    EXPECT_FALSE(hasReads(l.list()));
    readCode(l.list(), *l.items, *l.rubro, "PC-001");
    EXPECT_TRUE(hasReads(l.list()));
    // Building again removes the read of PC-001, so the surplus row is the only thing left that
    // can make hasReads true.
    buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader());
    readCode(l.list(), *l.items, *l.rubro, "ALTO-1");  // a surplus row alone
    EXPECT_TRUE(hasReads(l.list()));
}

// An edit save interrupted after any of its writes leaves the old or the
// new inventory, never neither and never a mix; so does an add save.
TEST(InventoryRegister, AnInterruptedSaveLeavesTheOldOrTheNewInventory) {
    YearFolder y;
    Lists l(y);
    auto reg = y.open(kRegister);
    buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader());
    storeInventory(*reg, l.list(), officeHeader(1), {}, data::sleepingWait());
    // Inventory 2 stored around it, so that the rows of 1 are not at the end.
    storeInventory(*reg, l.list(), officeHeader(2), {}, data::sleepingWait());
    const QStringList before = {"PC-001", "ESC-01", "SIL-01"};
    const QStringList after = {"PC-001", "ESC-01", "SIL-01", "ALTO-1"};
    // Opens the register anew on each call and so reports what is stored, not what an already open
    // table holds in memory.
    auto inventory = [&](long long number) {
        auto fresh = y.open(kRegister);
        QStringList out;
        for (int r : inventoryRows(*fresh, number)) out << fresh->read(r).str("CNO_CODIGO");
        return out;
    };
    // A type of its own, so the catch below takes only the planned stop and any other error still
    // fails the test.
    struct Interrupted {};
    // 4 rows appended, then 3 old rows marked deleted: 7 writes.
    for (int stop = 0; stop <= 7; ++stop) {
        SCOPED_TRACE(stop);
        // Each pass works in its own folder, starting from a copy of the live rows of reg. reg
        // itself is left alone, and so inventory 1 is still unchanged after the loop.
        YearFolder copy;
        Lists w(copy);
        auto r = copy.open(kRegister);
        for (int i : reg->scan()) r->append(reg->read(i));
        Reloaded loaded = reloadInventory(*r, w.list(), 1, {});
        ASSERT_EQ(loaded.rows, 3);
        readCode(w.list(), *w.items, *w.rubro, "ALTO-1");
        int writes = 0;
        const WriteProbe probe = [&] {
            if (++writes == stop) throw Interrupted{};
        };
        try {
            storeInventory(*r, w.list(), loaded.header, loaded.replaced(), data::sleepingWait(), probe);
        } catch (const Interrupted&) {
        }
        // Closes the table that was interrupted, so the checks read the files through a new open.
        r.reset();
        auto fresh = copy.open(kRegister);
        QStringList got;
        for (int i : inventoryRows(*fresh, 1)) got << fresh->read(i).str("CNO_CODIGO");
        // A save interrupted at any write is undone whole: the old inventory.
        EXPECT_EQ(got, stop == 0 ? after : before);
        QStringList other;
        for (int i : inventoryRows(*fresh, 2)) other << fresh->read(i).str("CNO_CODIGO");
        // Inventory 2 lies next to the rows being replaced and must come through every stop
        // untouched.
        EXPECT_EQ(other, before);
        // The next save of the number clears what the interruption left.
        auto again = copy.open(kRegister);
        // The reload gives 4 rows after the full pass and 3 after an undone one, as the ALTO-1
        // read was never stored there.
        Reloaded next = reloadInventory(*again, w.list(), 1, {});
        storeInventory(*again, w.list(), next.header, next.replaced(), data::sleepingWait());
        int live = 0;
        // Counts live rows by their number alone, without inventoryRows, so half-saved rows left
        // behind would make the total larger than next.rows.
        again->forEach([&](int, const data::Record& row) {
            live += row.num("NO_IFISICO").toLongLong() == 1;
            return true;
        });
        EXPECT_EQ(live, next.rows);
        // The number list shows the inventory once.
        auto respo = copy.open("AF_RESPO");
        TempTable numbers(copy.path(), numberListDef());
        buildNumberList(*again, *respo, numbers.table());
        EXPECT_EQ(numbers->scan().size(), 2u);
    }
    EXPECT_EQ(inventory(1), before);
    // An add save cut short stores no inventory at all.
    int writes = 0;
    try {
        storeInventory(*reg, l.list(), officeHeader(3), {}, data::sleepingWait(), [&] {
            // The second of the three rows is the stopping point, so one row had already been
            // written and must not show up as a short inventory 3.
            if (++writes == 2) throw Interrupted{};
        });
    } catch (const Interrupted&) {
    }
    EXPECT_TRUE(inventory(3).isEmpty());
    // Rows stored before the save marks are read as one inventory.
    auto old = y.open(kRegister);
    // Blanking PROCESADO on the rows of inventory 2 makes them look like rows stored without a
    // mark. inventoryRows must still return all three, in their order.
    for (int i : old->scan())
        if (old->read(i).num("NO_IFISICO").toLongLong() == 2) old->replace(i, {{"PROCESADO", data::Value("")}});
    old.reset();
    EXPECT_EQ(inventory(2), before);
}

TEST(InventoryRegister, TheUserIsToldTheNumberStoredUnder) {
    // The plain text appears when the number stored equals the number in the header. With 4 in the
    // header and 6 stored, the notice adds both numbers, so the user can write down the right one.
    EXPECT_EQ(savedNotice(officeHeader(4), Stored{4, 3, {}}).text, "Activos inventariados ");
    EXPECT_EQ(savedNotice(officeHeader(4), Stored{6, 3, {}}).text,
              "Activos inventariados \n\nEl Nº 4 fue tomado por otra estación de trabajo: la inventariación se "
              "guardó con el Nº 6");
}

// fillPrintTable copies the working list and looks the names up again in the catalogs; the order
// comes from reading the result with kPrintOrder.
TEST(InventorySheet, PrintTableNamesCategoriesAndTypesOfTheirOwnCategory) {
    YearFolder y;
    // Category 6 now has two names. The working list keeps the earlier one, as the last check
    // shows, while the print table takes the later one.
    y.add("AF_RUBRO", {{"NO_RUBRO", 6}, {"NOM_RUBRO", "MUEBLES (NOMBRE NUEVO)"}});  // the last row decides
    Lists l(y);
    auto srubro = y.open("AF_SRUBRO");
    TempTable sheet(y.path(), printTableDef());
    buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader());
    readCode(l.list(), *l.items, *l.rubro, "ALTO-1");
    // An asset whose category is not in the catalog.
    const int odd = l.list().append(l.list().blank());
    // Category 77 is in no catalog, so the sheet falls back to the name carried by the list. Its
    // type number 1 exists under other categories but must not borrow a name from them, so the
    // type stays blank.
    l.list().replace(odd, {{"CNO_CODIGO", data::Value("RARO-1")}, {"NO_RUBRO", data::Value(77)},
                           {"NO_SRUBRO", data::Value(1)}, {"NOM_RUBRO", data::Value("NOMBRE DE LA LISTA")}});
    // The second pass fills the same table again: still 5 rows, so filling replaces what was there
    // instead of adding to it.
    for (int pass = 0; pass < 2; ++pass) {
        fillPrintTable(l.list(), sheet.table(), *l.rubro, *srubro);
        std::vector<data::Record> rows;
        for (int r : sheet->ordered(kPrintOrder)) rows.push_back(sheet->read(r));
        ASSERT_EQ(rows.size(), 5u);
        QStringList order, categories, types;
        for (const auto& r : rows) {
            order << r.str("CNO_CODIGO");
            categories << r.str("NOM_RUBRO");
            types << r.str("NOM_SRUBRO");
        }
        // Category 6 comes first, then 14, then 77, although PC-001 of category 14 heads the
        // working list.
        EXPECT_EQ(order, QStringList({"ESC-01", "SIL-01", "PC-001", "ALTO-1", "RARO-1"}));
        EXPECT_EQ(categories, QStringList({"MUEBLES (NOMBRE NUEVO)", "MUEBLES (NOMBRE NUEVO)", "EQUIPOS DE COMPUTACIÓN",
                                           "EQUIPOS DE COMPUTACIÓN", "NOMBRE DE LA LISTA"}));
        EXPECT_EQ(types, QStringList({"ESCRITORIOS", "SILLAS", "COMPUTADORAS", "COMPUTADORAS", ""}));
    }
    // The working list is not touched.
    EXPECT_EQ(l.list().read(l.list().scan()[1]).str("NOM_RUBRO"), "MUEBLES Y ENSERES");
}

TEST(InventoryRegister, AnEditWhoseWriteBackFailsKeepsTheStoredInventory) {
    YearFolder y;
    auto reg = y.open(kRegister);
    Lists l(y);
    buildWorkingList(*l.items, *l.rubro, l.list(), officeHeader());
    readCode(l.list(), *l.items, *l.rubro, "PC-001");
    storeInventory(*reg, l.list(), officeHeader(1), {}, data::sleepingWait());
    const auto before = y.rows(kRegister);
    const int count = reg->recordCount();
    Reloaded r = reloadInventory(*reg, l.list(), 1, {});
    // Makes every step whose name starts with "writeback:" fail like a full disk, at the point
    // where the save writes its changes back.
    data::setTestHook([](const QString& at) {
        if (at.startsWith("writeback:")) throw data::TableError("No se pudo escribir: no queda espacio en el disco");
    });
    // The error must reach the caller, so the screen can report it. A failed EXPECT goes on, which
    // lets the hook be removed on the next line in either case.
    EXPECT_THROW(storeInventory(*reg, l.list(), r.header, r.replaced(), data::sleepingWait()), data::TableError);
    // The hook is set for the whole program, not for this table; left in place it would fail the
    // writes of later tests.
    data::setTestHook({});
    // The stored rows stay live, none of the new ones is there.
    EXPECT_EQ(y.rows(kRegister).size(), before.size());
    // The record count includes rows marked deleted, so an equal count shows that no new row was
    // left behind even in that state.
    EXPECT_EQ(y.open(kRegister)->recordCount(), count);
}

}  // namespace
}  // namespace inventory::test
