// The company-data editor's rules: what it shows, its refusals and its save.
#include "Fixture.h"
#include "utilities/CompanyData.h"

using namespace utilities;
using namespace utilities::test;

// The fixture stores telephone and tax number as numbers, and the loader is expected to hand them
// back as text: 2441234 becomes "2441234". The 1 April 2020 start yields year 2020 and period 1.
TEST(CompanyData, ShownFromTheYearCopy) {
    YearFolder y;
    const CompanyData d = loadCompanyData(y.path(), QDate(2020, 4, 1));
    EXPECT_EQ(d.empresa, QStringLiteral("EMPRESA DEMO S.A."));
    EXPECT_EQ(d.telefono, QStringLiteral("2441234"));
    EXPECT_EQ(d.nit, QStringLiteral("1020304050"));
    EXPECT_EQ(d.year, 2020);
    EXPECT_EQ(d.period, 1);
    EXPECT_EQ(d.nomResp, QStringLiteral("JUAN PEREZ"));
    EXPECT_EQ(d.docResp, QStringLiteral("1234567 LP"));

    // A start month outside 1, 4, 7, 10: no period, no responsible person.
    const CompanyData bad = loadCompanyData(y.path(), QDate(2020, 2, 1));
    // -1 is also the value the save refuses with "Seleccione el Periodo", so data loaded this way
    // cannot be saved until a period is chosen.
    EXPECT_EQ(bad.period, -1);
    EXPECT_TRUE(bad.nomResp.isEmpty());
    EXPECT_TRUE(bad.docResp.isEmpty());
    // The company's own fields come through whatever the start month is; only the period and the
    // responsible person depend on it.
    EXPECT_EQ(bad.empresa, QStringLiteral("EMPRESA DEMO S.A."));
}

// The first three cases spoil two fields at once, so the text returned also proves which check
// runs first. With name and city both blank, the name is the one reported; with city and year both
// bad, the city is.
TEST(CompanyData, RefusalsInOrderChangeNothing) {
    YearFolder y;
    const CompanyData good = loadCompanyData(y.path(), QDate(2020, 4, 1));
    struct Case {
        std::function<void(CompanyData&)> spoil;
        const char* text;
        const char* focus;
    } cases[] = {
        {[](CompanyData& d) { d.empresa = "  "; d.ciudad.clear(); }, "Ingrese Nombre de la Empresa", "txtempresa"},
        {[](CompanyData& d) { d.ciudad = " "; d.year = 0; }, "Ingrese Nombre de la Ciudad", "txtciudad"},
        {[](CompanyData& d) { d.year = 0; d.period = -1; }, "Seleccione el año", "spn_anio"},
        {[](CompanyData& d) { d.period = -1; }, "Seleccione el Periodo", "cbo_periodo"},
    };
    for (const Case& c : cases) {
        // Each case starts again from the good data; otherwise the blank name of the first case
        // would hide the later refusals.
        CompanyData d = good;
        c.spoil(d);
        const auto n = saveCompanyData(y.path(), d, data::sleepingWait());
        // The save returns an empty optional on success and a notice on refusal. ASSERT stops here
        // because the next lines dereference n.
        ASSERT_TRUE(n.has_value()) << c.text;
        EXPECT_EQ(n->text, QString::fromUtf8(c.text));
        EXPECT_EQ(n->focus, QString::fromLatin1(c.focus));
    }
    // The fixture writes "Bolivia" and a successful save writes "BOLIVIA", so the old spelling
    // shows that none of the four attempts reached the table.
    EXPECT_EQ(column(y.path(), "EMPRESAS", "PAIS"), QStringList{"Bolivia"});
}

TEST(CompanyData, SaveTrimsWritesTwinsAndTaxNumber) {
    YearFolder y;
    CompanyData d;
    d.empresa = "  NUEVA EMPRESA S.R.L.  ";
    d.direccion = " Calle 5 ";
    d.telefono = "";
    d.nit = "998877";
    d.ciudad = " Sucre ";
    d.ptronal = "  ";
    d.nomResp = "  ANA ROJAS ";
    d.docResp = " 55 CH";
    d.year = 2020;
    d.period = 1;
    // The two optional arguments, the data as loaded and its start date, are left out here; the
    // test of a row changed elsewhere passes them.
    ASSERT_FALSE(saveCompanyData(y.path(), d, data::sleepingWait()).has_value());

    auto t = data::Table::open(y.path(), "EMPRESAS");
    const data::Record r = t->read(t->scan().front());
    EXPECT_EQ(r.str("EMPRESA"), QStringLiteral("NUEVA EMPRESA S.R.L."));
    // One input feeds two columns: the name goes to EMPRESA and RAZON_S, the address to DIRECCION
    // and DIR. The fixture never fills DIR, so its value can only come from this save.
    EXPECT_EQ(r.str("RAZON_S"), QStringLiteral("NUEVA EMPRESA S.R.L."));
    EXPECT_EQ(r.str("DIRECCION"), QStringLiteral("Calle 5"));
    EXPECT_EQ(r.str("DIR"), QStringLiteral("Calle 5"));
    // An empty telephone is stored as 0, replacing the fixture's 2441234.
    EXPECT_EQ(r.get("NO_TELF").toInt(), 0);
    EXPECT_EQ(r.num("NO_RUC").toString(), QStringLiteral("998877"));
    EXPECT_EQ(r.str("CIUDAD"), QStringLiteral("Sucre"));
    // The fixture had "P-77" here: a blank input clears the stored value instead of keeping it.
    EXPECT_EQ(r.str("PTRONAL"), QString());
    EXPECT_EQ(r.str("NO_CNS"), QString());
    EXPECT_EQ(r.str("NOM_RESP"), QStringLiteral("ANA ROJAS"));
    EXPECT_EQ(r.str("NO_CI_RESP"), QStringLiteral(" 55 CH"));   // as typed
    // CompanyData is given no country in this test; the save writes this one by itself.
    EXPECT_EQ(r.str("PAIS"), QStringLiteral("BOLIVIA"));
    // The fiscal year itself is not touched.
    EXPECT_EQ(r.str("SDIR2"), QStringLiteral("2020"));
    EXPECT_EQ(r.date("FECHA_INI"), QDate(2020, 4, 1));
    // CN_CODIG takes the new tax number in place of the fixture's 1 but keeps its own company
    // name, which the fixture makes different so that a copied name would show.
    EXPECT_EQ(column(y.path(), "CN_CODIG", "NIT"), QStringList{"998877"});
    EXPECT_EQ(column(y.path(), "CN_CODIG", "EMPRESA"), QStringList{"OTRO NOMBRE"});
}

// A year folder whose EMPRESAS or CN_CODIG has no row: the save is refused
// and neither table is written.
TEST(CompanyData, AMissingRowRefusesTheWholeSave) {
    struct Case {
        const char* emptied;
        const char* text;
    } const cases[] = {
        {"EMPRESAS", "No existen los datos de la empresa en la gestión"},
        {"CN_CODIG", "No existe la configuración de la gestión (CN_CODIG); no se guardaron los datos de la empresa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.emptied);
        YearFolder y;
        // Loaded while both rows still exist, so d is complete and the missing row is the only
        // reason left for a refusal.
        CompanyData d = loadCompanyData(y.path(), QDate(2020, 4, 1));
        d.empresa = "OTRA";
        d.nit = "5";
        {
            auto t = data::Table::open(y.path(), c.emptied);
            // The rows are marked, not removed from the file; scan() and column() pass over marked
            // rows, so the table counts as having no row. The inner braces close it before the
            // save runs.
            for (int r : t->scan()) t->markDeleted(r);
        }
        const auto n = saveCompanyData(y.path(), d, data::sleepingWait());
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(n->text, QString::fromUtf8(c.text));
        EXPECT_EQ(n->icon, shell::Icon::Stop);
        // The table that was not emptied is the telling one: with CN_CODIG emptied, a company row
        // written too early would show "OTRA" here; with EMPRESAS emptied, a NIT written too early
        // would show "5" below.
        EXPECT_FALSE(column(y.path(), "EMPRESAS", "EMPRESA").contains(QStringLiteral("OTRA")));
        EXPECT_FALSE(column(y.path(), "CN_CODIG", "NIT").contains(QStringLiteral("5")));
    }
}

// Another workstation changed the company row after the editor loaded it:
// the save says so and writes nothing; a save against the current row goes
// through.
TEST(CompanyData, ARowChangedElsewhereIsNotOverwritten) {
    YearFolder y;
    const QDate start(2020, 4, 1);
    const CompanyData loaded = loadCompanyData(y.path(), start);
    {
        auto other = data::Table::open(y.path(), "EMPRESAS");
        // The other station changes the city while the editor changes only the name. The save must
        // still refuse, although the two edits touch different fields.
        other->replace(other->scan().front(), {{QStringLiteral("CIUDAD"), data::Value(QStringLiteral("Tarija"))}});
    }
    CompanyData d = loaded;
    d.empresa = "OTRA";
    // &loaded is the data as the editor first read it and start the date it was read with;
    // together they let the save compare the current row with what the user saw.
    const auto n = saveCompanyData(y.path(), d, data::sleepingWait(), &loaded, start);
    ASSERT_TRUE(n.has_value());
    EXPECT_TRUE(n->text.startsWith("Los datos de la empresa fueron modificados en otra estación"));
    // d still holds the old city "La Paz", so a save that went through would have undone the other
    // station's change.
    EXPECT_EQ(column(y.path(), "EMPRESAS", "CIUDAD"), QStringList{"Tarija"});
    EXPECT_FALSE(column(y.path(), "EMPRESAS", "EMPRESA").contains(QStringLiteral("OTRA")));

    // Loading again brings "Tarija" into both d and the comparison copy, so the row matches and
    // the same edit is accepted.
    const CompanyData now = loadCompanyData(y.path(), start);
    d = now;
    d.empresa = "OTRA";
    EXPECT_FALSE(saveCompanyData(y.path(), d, data::sleepingWait(), &now, start).has_value());
    EXPECT_EQ(column(y.path(), "EMPRESAS", "EMPRESA"), QStringList{"OTRA"});
}
