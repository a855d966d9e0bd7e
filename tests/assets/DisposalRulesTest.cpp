// The rules of the disposal: the checks in their order, the numbering, the
// write into the register and the deletions, and the document's inputs.
#include "DisposalFixture.h"
#include "assets/DisposalRules.h"

#include <functional>

using namespace assets;
using namespace assets::test;
using shell::Icon;

namespace {

// Exercises the disposal rules with no screen involved. Two tests run tables of cases through the
// pure checks, which return an optional notice with text, title, icon and focus. The other two
// work on the tables of a YearFolder: they number disposals, write the register row, delete the
// asset's rows and then read the result back through y.rows. recordDisposal takes its four tables
// as open handles plus a lock waiter, and returns either a RecordedDisposal or a notice.
MonthState openMarch() { return MonthState{OpenMonth{3, QStringLiteral("Marzo")}, true}; }

// Meets the waiter parameter of recordDisposal without pausing; no other handle holds a lock in
// the test that uses it.
struct CountingWait : data::LockWait {
    int calls = 0;
    void waiting(const QString&, int) override { ++calls; }
};

}  // namespace

// The order of the checks is month state, month number, addition date, then fiscal period. A date
// that breaks two rules shows the text of the earlier one: 20/03/2025 lies both before the fiscal
// year that starts on 01/04/2025 and before the addition on 10/03/2026, and the addition text
// wins.
TEST(DisposalChecks, DateCheckInOrder) {
    struct Case {
        const char* what;
        QDate date, addition, first, last;
        MonthState month;
        // Null is the marker for an accepted date; title and icon are then not compared.
        const char* text;   // nullptr: accepted
        const char* title;
        Icon icon;
    };
    const QDate jan(2026, 1, 1), dec31(2026, 12, 31), added(2026, 3, 10);
    // A fiscal year from April 2025 to March 2026 with March open.
    const QDate apr(2025, 4, 1), mar31(2026, 3, 31);
    const char* period = "La fecha no corresponde al periodo   01/01/2026  -  31/12/2026";
    // With no open month, the second member of MonthState picks the text: true gives CERRADA,
    // false gives NO FUE APERTURADA. The month check compares month numbers without the year, so
    // 12/03/2027 passes it with March open and is stopped by the period check instead.
    const Case cases[] = {
        {"no month open, year closed", QDate(2026, 3, 12), added, jan, dec31, MonthState{std::nullopt, true},
         "!!!ERROR GESTION ---> CERRADA", "Fecha de Baja", Icon::Stop},
        {"never opened", QDate(2026, 3, 12), added, jan, dec31, MonthState{},
         "!!!ERROR GESTION ---> NO FUE APERTURADA", "Fecha de Baja", Icon::Stop},
        {"another month", QDate(2026, 4, 1), added, jan, dec31, openMarch(), "!!!ERROR El Mes Vigente es Marzo",
         "Fecha de Baja", Icon::None},
        {"empty date has month 0", QDate(), added, jan, dec31, openMarch(), "!!!ERROR El Mes Vigente es Marzo",
         "Fecha de Baja", Icon::None},
        {"March of the year after", QDate(2027, 3, 12), added, jan, dec31, openMarch(), period, "Fecha de baja",
         Icon::Stop},
        {"the day before the addition", QDate(2026, 3, 9), added, jan, dec31, openMarch(),
         "!!!ERROR en fecha , La Fecha de baja no debe ser antes de la fecha de alta ", "Fecha", Icon::None},
        {"the addition date itself", added, added, jan, dec31, openMarch(), nullptr, "", Icon::None},
        {"April-March year: March of the year before is before the addition", QDate(2025, 3, 20), added, apr, mar31,
         openMarch(), "!!!ERROR en fecha , La Fecha de baja no debe ser antes de la fecha de alta ", "Fecha",
         Icon::None},
        {"April-March year, April open: April of the second year", QDate(2026, 4, 2), QDate(2025, 4, 1), apr, mar31,
         MonthState{OpenMonth{4, QStringLiteral("ABRIL")}, false},
         "La fecha no corresponde al periodo   01/04/2025  -  31/03/2026", "Fecha de baja", Icon::Stop},
        {"a date of the open month", QDate(2026, 3, 31), added, jan, dec31, openMarch(), nullptr, "", Icon::None},
    };
    for (const Case& c : cases) {
        const auto n = disposalDateRefusal(c.date, c.addition, c.first, c.last, c.month);
        if (!c.text) {
            // The notice is read for the failure message only if there is one, because
            // dereferencing an empty optional is undefined.
            EXPECT_FALSE(n.has_value()) << c.what << ": " << (n ? n->text.toStdString() : "");
            continue;
        }
        // ASSERT leaves the whole test here, since the comparisons below dereference n.
        ASSERT_TRUE(n.has_value()) << c.what;
        EXPECT_EQ(n->text, QString::fromUtf8(c.text)) << c.what;
        // Titles are compared with their case: the period refusal says "Fecha de baja", the month
        // refusals "Fecha de Baja".
        EXPECT_EQ(n->title, QString::fromUtf8(c.title)) << c.what;
        EXPECT_EQ(n->icon, c.icon) << c.what;
    }
    const auto noReason = disposalReasonRefusal(std::nullopt);
    ASSERT_TRUE(noReason);
    EXPECT_EQ(noReason->text, QStringLiteral("Seleccione motivo de la baja "));
    EXPECT_EQ(noReason->focus, QStringLiteral("cmbnom_baja"));
    // A name of blanks counts as no reason even though the number 3 is given, so the name decides.
    EXPECT_TRUE(disposalReasonRefusal(Reason{QStringLiteral("  "), 3}));
    EXPECT_FALSE(disposalReasonRefusal(Reason{QStringLiteral("ROBO"), 2}));
}

// Some cases break two things at once to pin the order. The first also zeroes the receipt, yet the
// month text must win; the second also zeroes the unit, yet the missing asset must win over the
// missing selection.
TEST(DisposalChecks, ActionChecksInOrder) {
    struct Case {
        const char* what;
        std::function<void(AssetEntry&, MonthState&)> change;
        const char* text;
        const char* focus;
    };
    const Case cases[] = {
        {"no open month", [](AssetEntry& e, MonthState& m) { m.open.reset(); e.receipt = 0; },
         "!!!ERROR Todos los meses fueron ya cerrados", ""},
        {"no asset shown", [](AssetEntry& e, MonthState&) { e.receipt = 0; e.unit = 0; },
         "Error!!! No existen Bienes (Activo) ", ""},
        {"no type of addition", [](AssetEntry& e, MonthState&) { e.kind = 0; }, "Error!!! No existen Bienes (Activo) ",
         ""},
        {"no addition date", [](AssetEntry& e, MonthState&) { e.date = QDate(); },
         "Error!!! No existen Bienes (Activo) ", ""},
        {"no unit", [](AssetEntry& e, MonthState&) { e.unit = 0; e.code.clear(); }, "Seleccione activo para dar de baja",
         "cmd_go"},
        {"no code", [](AssetEntry& e, MonthState&) { e.code = QStringLiteral("  "); },
         "Seleccione activo para dar de baja", "cmd_go"},
    };
    for (const Case& c : cases) {
        // A new entry and month for each case keep one case's damage out of the next.
        AssetEntry e = goodEntry();
        MonthState m = openMarch();
        c.change(e, m);
        const auto n = disposalRefusal(m, e);
        ASSERT_TRUE(n) << c.what;
        EXPECT_EQ(n->text, QString::fromUtf8(c.text)) << c.what;
        EXPECT_EQ(n->title, QStringLiteral("Baja de Activo")) << c.what;
        // Qt treats a null and an empty QString as equal, so "" also matches a notice whose focus
        // was not set.
        EXPECT_EQ(n->focus, QString::fromLatin1(c.focus)) << c.what;
    }
    EXPECT_FALSE(disposalRefusal(openMarch(), goodEntry()));
}

TEST(DisposalRegister, NumberingTitleAndReasons) {
    YearFolder y;
    addReasons(y);
    auto bajas = y.open(kBajas);
    EXPECT_EQ(nextDisposalNumber(*bajas), 1) << "an empty register starts at 1";
    // Numbers run over units and calendar years together.
    y.add("AF_BAJAS", {{"CNO_CODIGO", "X1"}, {"NO_DISTR", 2}, {"NO_BAJA", 41}, {"ANIOB", 2025}});
    y.add("AF_BAJAS", {{"CNO_CODIGO", "X2"}, {"NO_DISTR", 1}, {"NO_BAJA", 7}, {"ANIOB", 2026}});
    auto again = y.open(kBajas);
    // The highest number plus one, 41 + 1, and not the last row's 7 + 1. Counting per unit or per
    // year would give 8 for unit 1 or for 2026, and so repeat numbers later.
    EXPECT_EQ(nextDisposalNumber(*again), 42);
    // The result is the record position, starting at 1, and not the disposal number, which is 7
    // for X2. Blanks around the code are ignored, and 0 means not found.
    EXPECT_EQ(findDisposal(*again, QStringLiteral(" X2 ")), 2);
    EXPECT_EQ(findDisposal(*again, QStringLiteral("X3")), 0);

    // In AF_BAJA the field NO_BAJA numbers a reason, while in AF_BAJAS it numbers a disposal. The
    // fixture stores the first name with blanks around it, and the list must return it trimmed.
    auto baja = y.open(kBaja);
    const auto reasons = disposalReasons(*baja);
    ASSERT_EQ(reasons.size(), 2u);
    EXPECT_EQ(reasons[0].name, QStringLiteral("OBSOLESCENCIA"));
    EXPECT_EQ(reasons[1].number, 2);

    auto ctrlm = y.open(kCtrlm);
    EXPECT_EQ(disposalTitle(monthState(*ctrlm)),
              QStringLiteral("BAJA DE ACTIVOS FIJOS") + QString(20, u' ') + QStringLiteral(" MES APERTURADO ---> 3 - MARZO"));
    EXPECT_EQ(disposalTitle(MonthState{std::nullopt, true}),
              QStringLiteral("BAJA DE ACTIVOS FIJOS") + QString(20, u' ') + QStringLiteral(" GESTION ---> CERRADA"));
}

TEST(DisposalRegister, RecordsTheAssetAndDeletesItsRows) {
    YearFolder y;
    // The same code in two units, with rows for a closed and an open month, shows that the
    // deletions match on unit and month as well as on code.
    addAsset(y, 1, "PC-001", 3, "00004");
    addAsset(y, 2, "PC-001", 4);   // the same code in another unit stays
    addMonthRow(y, 1, "PC-001", 2, "S");
    addMonthRow(y, 1, "PC-001", 3, "P");
    addMonthRow(y, 2, "PC-001", 3, "P");
    // An earlier number 9 makes the new disposal number 10.
    y.add("AF_BAJAS", {{"CNO_CODIGO", "OLD"}, {"NO_BAJA", 9}, {"ANIOB", 2025}});
    auto bajas = y.open(kBajas);
    auto itemm = y.open(kItemm);
    auto items = y.open(kItems);
    auto recep = y.open(kRecep);

    AssetEntry shown = goodEntry();
    // The blanks must be trimmed both to find the asset and to store its code.
    shown.code = QStringLiteral(" PC-001 ");
    shown.receipt = 3;
    shown.date = QDate(2026, 3, 2);
    shown.respoA = 12;   // another authoriser picked on the screen
    shown.respoAName = QStringLiteral("  OTRA PERSONA ");
    shown.respoACargo = QStringLiteral("AUDITOR");
    shown.ubicaName.clear();   // an office missing from its catalog
    const DisposalChoice choice{QDate(2026, 3, 20), QStringLiteral("ROBO"), 2};
    CountingWait wait;
    // The argument 3 is the open month, whose AF_ITEMM row is to be deleted.
    auto r = recordDisposal(DisposalTables{*bajas, *itemm, *items, *recep}, shown, choice, 3, wait);
    // The streamed text is evaluated only when the assertion fails, so std::get does not throw on
    // success.
    ASSERT_TRUE(std::holds_alternative<RecordedDisposal>(r)) << std::get<shell::Notice>(r).text.toStdString();
    const auto done = std::get<RecordedDisposal>(r);
    EXPECT_EQ(done.number, 10);
    EXPECT_EQ(done.itemsDeleted, 1);
    EXPECT_EQ(done.itemmDeleted, 1);
    EXPECT_EQ(done.recepDeleted, 1);
    // The handles are released before the tables are read back.
    bajas.reset(), itemm.reset(), items.reset(), recep.reset();

    const auto reg = y.rows("AF_BAJAS");
    ASSERT_EQ(reg.size(), 2u);
    const data::Record& b = reg[1];
    EXPECT_EQ(b.str("CNO_CODIGO"), QStringLiteral("PC-001"));
    EXPECT_EQ(b.num("NO_BAJA").toLongLong(), 10);
    EXPECT_EQ(b.date("FE_BAJA"), QDate(2026, 3, 20));
    EXPECT_EQ(b.num("ANIOB").toLongLong(), 2026);
    EXPECT_EQ(b.num("ANIO").toLongLong(), 2026);
    EXPECT_EQ(b.str("MOTIVO"), QStringLiteral("ROBO"));
    EXPECT_EQ(b.num("NO_MOTIVO").toLongLong(), 2);
    EXPECT_EQ(b.str("CORRE"), QStringLiteral("00004"));
    // The fixture's purchase value VAL_BS is 6960.00, so this also tells the two values apart.
    EXPECT_EQ(b.num("VALORINI"), dec("7200.50")) << "the opening value of the open month";
    EXPECT_EQ(b.num("DEPACUM"), dec("1200.25"));
    EXPECT_EQ(b.num("VIDRESTM").toLongLong(), 40);
    EXPECT_EQ(b.date("FE_RECE"), QDate(2026, 3, 2));
    EXPECT_EQ(b.str("NOM_DISTR"), QStringLiteral("OFICINA CENTRAL"));
    // A missing office name is stored empty and does not stop the disposal.
    EXPECT_EQ(b.str("NOM_UBICA"), QString());
    EXPECT_EQ(b.str("NOM_RUBRO"), QStringLiteral("EQUIPOS DE COMPUTACIÓN"));
    EXPECT_EQ(b.str("NOM_RESPOA"), QStringLiteral("OTRA PERSONA"));
    EXPECT_EQ(b.str("CARGOA"), QStringLiteral("AUDITOR"));
    // The stored asset row has 7 here, so 12 can only come from the entry shown on the screen.
    EXPECT_EQ(b.num("NO_RESPOA").toLongLong(), 12) << "number, name and position of the same person";

    const auto left = y.rows("AF_ITEMS");
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].num("NO_DISTR").toLongLong(), 2);
    const auto months = y.rows("AF_ITEMM");
    ASSERT_EQ(months.size(), 2u) << "the closed month's row and the other unit's row stay";
    EXPECT_EQ(months[0].str("PROCESADO"), QStringLiteral("S"));
    EXPECT_EQ(months[1].num("NO_DISTR").toLongLong(), 2);
    EXPECT_EQ(y.rows("AF_RECEP").size(), 1u);
    EXPECT_EQ(y.rows("AF_ALTAS").size(), 2u) << "the additions journal keeps the asset";

    // Gone meanwhile: nothing written.
    auto bajas2 = y.open(kBajas);
    auto itemm2 = y.open(kItemm);
    auto items2 = y.open(kItems);
    auto recep2 = y.open(kRecep);
    // Unit 2 still has PC-001 in AF_ITEMS, so finding the asset by code alone would dispose of the
    // wrong one.
    auto again = recordDisposal(DisposalTables{*bajas2, *itemm2, *items2, *recep2}, shown, choice, 3, wait);
    ASSERT_TRUE(std::holds_alternative<shell::Notice>(again));
    EXPECT_EQ(std::get<shell::Notice>(again).text, QStringLiteral(" No existe ningún activo seleccionado "));
    bajas2.reset();
    EXPECT_EQ(y.rows("AF_BAJAS").size(), 2u);
}

// Two handles on the same register stand for two workstations. The first attempts meet the lock,
// the waiter is called after each, and its second call releases the lock so that the next attempt
// succeeds.
TEST(DisposalRegister, LockedRegisterMakesTheDisposalWait) {
    YearFolder y;
    addAsset(y, 1, "A1", 1);
    auto other = y.open(kBajas);   // another workstation
    ASSERT_TRUE(other->tryLock());
    auto bajas = y.open(kBajas);
    auto itemm = y.open(kItemm);
    auto items = y.open(kItems);
    auto recep = y.open(kRecep);
    struct Release : data::LockWait {
        data::Table* t;
        int calls = 0;
        void waiting(const QString& m, int ms) override {
            EXPECT_EQ(m, QString::fromLatin1(data::kBusyMessage));
            EXPECT_EQ(ms, data::kBusyWaitMs);
            // Unlocking on the second call, not the first, proves that the wait is repeated and
            // not tried just once.
            if (++calls == 2) t->unlock();
        }
    } wait;
    wait.t = other.get();
    AssetEntry shown = goodEntry();
    shown.code = QStringLiteral("A1");
    auto r = recordDisposal(DisposalTables{*bajas, *itemm, *items, *recep}, shown,
                            DisposalChoice{QDate(2026, 3, 20), QStringLiteral("ROBO"), 2}, 3, wait);
    EXPECT_TRUE(std::holds_alternative<RecordedDisposal>(r));
    EXPECT_EQ(wait.calls, 2);
    // The register was empty, so waiting used up no number.
    EXPECT_EQ(std::get<RecordedDisposal>(r).number, 1);
}
