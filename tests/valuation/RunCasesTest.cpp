// One asset through the month's run: the valuation of each kind of asset,
// and the refusals that stop the run.
#include "Fixture.h"

#include "valuation/MonthControl.h"

using namespace vt;
using valuation::RunOutcome;

namespace {

// One row of the table below: the fields that differ from the fixture's default asset, the figures
// expected and, where a case needs them, other run settings. The members with defaults come last,
// so that a case can stop after the expected values.
struct SingleCase {
    const char* name;
    Fields asset;
    std::vector<std::pair<const char*, const char*>> expect;   // AF_ITEMM field, value
    // 2 revalues by the UFV index and 1 by the exchange rate; the same number is expected back in
    // TC_UFV.
    int kind = 2;
    // The default pair gives a factor of 2.3115 / 2.3 = 1.005, so 12000.00 becomes 12060.00 and an
    // accumulated 2000.00 becomes 2010.00.
    const char* i0 = "2.300000";
    const char* i1 = "2.311500";
    // With 1 the asset's own flags count. In the case that uses it ACTUALIZAR is 0, so the value
    // stays 12000.00, the charge is 12000.00 / 60 = 200.00 and the total depreciation 2200.00.
    int dPorItem = 0;
    int perDayEnd = 0;            // day of January of a per-day run
    // When set, the run must be refused with this text, and the expected values are not looked at.
    const char* refusal = nullptr;
};

// Expected field value: numbers compared as decimals, dates as yyyy-mm-dd.
void expectField(const Record& r, const char* field, const char* want, const char* name) {
    // The type letter of the field in the table definition chooses the comparison. Numbers are
    // compared by value, so an expected "2.3" matches a stored 2.300000. The field name is part of
    // the failure message because one case checks many fields.
    const auto& def = *r.def();
    const auto& f = def.fields[def.fieldIndex(field)];
    if (f.type == 'N')
        EXPECT_TRUE(r.num(field) == dec(want))
            << name << ": " << field << " is " << r.num(field).toString().toStdString() << ", expected " << want;
    else if (f.type == 'D')
        EXPECT_EQ(r.date(field).toString(Qt::ISODate), QString::fromLatin1(want)) << name << ": " << field;
    else
        EXPECT_EQ(r.str(field), QString::fromLatin1(want)) << name << ": " << field;
}

}  // namespace

// Values one asset per case, in a folder of its own, through the January run, and reads back the
// single row that the run writes to AF_ITEMM.
TEST(SingleAssetRun, EveryKindOfAsset) {
    // The floor case: 100.00 / 12 would charge 8.33, but just 5.00 of book value is left, so the
    // charge is cut to 4.00 and 1.00 remains. The life left drops from 3 to 0 and SW_VAL_LIB
    // becomes 1. Its dollar side stands at 14.37 - 13.65 = 0.72, already below 1, and takes no
    // charge. By contrast, a book value of 0 is left at 0 with the flag at 0.
    const std::vector<SingleCase> cases = {
        {"UFV index, revalued and depreciated", {},
         {{"VALORINI", "12000.00"}, {"VALORINIA", "12060.00"}, {"AVALORINI", "60.00"}, {"DEPACUMA", "2010.00"},
          {"ADEPACUM", "10.00"}, {"DEPGEST", "201.00"}, {"TDEPACUM", "2211.00"}, {"RESIDUAL", "9849.00"},
          {"VIDRESTM", "49"}, {"SW_VAL_LIB", "0"}, {"VALORINIAS", "1724.14"}, {"AVALORINIS", "0"},
          {"DEPACUMAS", "287.36"}, {"ADEPACUMS", "0"}, {"DEPGESTS", "28.74"}, {"TDEPACUMS", "316.10"},
          {"RESIDUALS", "1408.04"}, {"COEFICIENT", "10.00"}, {"UFV_INI", "2.3"}, {"UFV_FIN", "2.3115"},
          {"FE_INI", "2023-12-31"}, {"FE_FIN", "2024-01-31"}, {"TC_UFV", "2"}, {"NMESES", "1"},
          {"PROCESADO", "P"}, {"NO_MES", "1"}, {"ANIO_GEST", "2024"}}},
        // The rates enter with 3 decimals: 6.9604 and 6.9704 are taken as 6.960 and 6.970.
        {"exchange-rate index, land",
         {{"NO_RUBRO", kLand}, {"VALORINI", dec("100000.00")}, {"DEPACUM", dec("0")}, {"DEPACUMS", dec("0")}},
         {{"VALORINIA", "100143.68"}, {"AVALORINI", "143.68"}, {"DEPGEST", "0"}, {"TDEPACUM", "0"},
          {"RESIDUAL", "100143.68"}, {"VIDRESTM", "50"}, {"TC_INI", "6.96"}, {"TC_FIN", "6.97"},
          {"UFV_INI", "0"}, {"TC_UFV", "1"}},
         1, "6.96040", "6.97040"},
        {"not revalued, the floor to 1 in bolivianos; dollars already below 1 stay",
         {{"NO_RUBRO", kPlain}, {"VALORINI", dec("100.00")}, {"DEPACUM", dec("95.00")}, {"VIDUTILM", 12},
          {"VIDRESTM", 3}, {"VALORINIS", dec("14.37")}, {"DEPACUMS", dec("13.65")}},
         {{"VALORINIA", "100.00"}, {"AVALORINI", "0"}, {"DEPACUMA", "0"}, {"ADEPACUM", "0"}, {"DEPGEST", "4.00"},
          {"TDEPACUM", "99.00"}, {"RESIDUAL", "1.00"}, {"VIDRESTM", "0"}, {"SW_VAL_LIB", "1"},
          {"DEPGESTS", "0"}, {"TDEPACUMS", "13.65"}, {"RESIDUALS", "0.72"}, {"DEPACUMAS", "0"},
          {"COEFICIENT", "25.00"}}},
        {"dollars already below 1, no charge",
         {{"NO_RUBRO", kPlain}, {"VALORINI", dec("1000.00")}, {"DEPACUM", dec("0")}, {"VIDUTILM", 12},
          {"VIDRESTM", 5}, {"VALORINIS", dec("10.00")}, {"DEPACUMS", dec("9.50")}},
         {{"DEPGEST", "83.33"}, {"TDEPACUM", "83.33"}, {"RESIDUAL", "916.67"}, {"VIDRESTM", "4"},
          {"SW_VAL_LIB", "0"}, {"DEPGESTS", "0"}, {"TDEPACUMS", "9.50"}, {"RESIDUALS", "0.50"}}},
        {"life used up, revalued by 0.2 %",
         {{"VALORINI", dec("5000.00")}, {"DEPACUM", dec("4999.00")}, {"VIDRESTM", 0}, {"SW_VAL_LIB", 1},
          {"VALORINIS", dec("718.39")}, {"DEPACUMS", dec("717.39")}},
         {{"VALORINIA", "5010.00"}, {"DEPACUMA", "5009.00"}, {"ADEPACUM", "10.00"}, {"DEPGEST", "0"},
          {"TDEPACUM", "5009.00"}, {"RESIDUAL", "1.00"}, {"VIDRESTM", "0"}, {"SW_VAL_LIB", "1"},
          {"VALORINIAS", "718.39"}, {"ADEPACUMS", "0.00"}, {"TDEPACUMS", "717.39"}, {"RESIDUALS", "1.00"}},
         2, "2.300000", "2.304600"},
        {"the last month of life charges the normal amount",
         {{"NO_RUBRO", kPlain}, {"VALORINI", dec("1200.00")}, {"DEPACUM", dec("1000.00")}, {"VIDUTILM", 12},
          {"VIDRESTM", 1}, {"VALORINIS", dec("172.41")}, {"DEPACUMS", dec("143.68")}},
         {{"DEPGEST", "100.00"}, {"TDEPACUM", "1100.00"}, {"RESIDUAL", "100.00"}, {"VIDRESTM", "0"},
          {"SW_VAL_LIB", "1"}, {"DEPGESTS", "14.37"}, {"TDEPACUMS", "158.05"}, {"RESIDUALS", "14.36"}}},
        {"no life left, book value above 0",
         {{"NO_RUBRO", kPlain}, {"VALORINI", dec("100.00")}, {"DEPACUM", dec("90.00")}, {"VIDUTILM", 12},
          {"VIDRESTM", 0}, {"VALORINIS", dec("14.37")}, {"DEPACUMS", dec("12.93")}},
         {{"DEPGEST", "9.00"}, {"TDEPACUM", "99.00"}, {"RESIDUAL", "1.00"}, {"VIDRESTM", "0"}, {"SW_VAL_LIB", "1"},
          {"DEPGESTS", "0.44"}, {"TDEPACUMS", "13.37"}, {"RESIDUALS", "1.00"}}},
        {"no life left, book value 0",
         {{"NO_RUBRO", kPlain}, {"VALORINI", dec("100.00")}, {"DEPACUM", dec("100.00")}, {"VIDUTILM", 12},
          {"VIDRESTM", 0}, {"VALORINIS", dec("14.37")}, {"DEPACUMS", dec("14.37")}},
         {{"DEPGEST", "0"}, {"TDEPACUM", "100.00"}, {"RESIDUAL", "0"}, {"VIDRESTM", "0"}, {"SW_VAL_LIB", "0"},
          {"DEPGESTS", "0"}, {"TDEPACUMS", "14.37"}, {"RESIDUALS", "0"}}},
        {"land: revalued, not depreciated",
         {{"NO_RUBRO", kLand}, {"VALORINI", dec("50000.00")}, {"DEPACUM", dec("100.00")},
          {"VALORINIS", dec("7183.91")}, {"DEPACUMS", dec("14.37")}},
         {{"VALORINIA", "50250.00"}, {"DEPACUMA", "100.50"}, {"ADEPACUM", "0.50"}, {"DEPGEST", "0"},
          {"TDEPACUM", "100.50"}, {"RESIDUAL", "50149.50"}, {"VIDRESTM", "50"}, {"DEPACUMAS", "14.37"},
          {"TDEPACUMS", "14.37"}, {"RESIDUALS", "7169.54"}, {"COEFICIENT", "0"}}},
        {"D_POR_ITEM other than 0: the asset's own flags, the rate scaled to its life",
         {{"DEPRECIAR", 1}, {"ACTUALIZAR", 0}},
         {{"VALORINIA", "12000.00"}, {"DEPACUMA", "0"}, {"ADEPACUM", "0"}, {"DEPGEST", "200.00"},
          {"TDEPACUM", "2200.00"}, {"RESIDUAL", "9800.00"}, {"VIDRESTM", "49"}, {"COEFICIENT", "5.00"},
          {"DEPRECIAR", "1"}, {"ACTUALIZAR", "0"}, {"DEPGESTS", "28.74"}},
         2, "2.300000", "2.311500", 1},
        {"an asset added in the month starts at its purchase date and index",
         {{"NEW_ALTA", 1}, {"FE_COMP", QDate(2024, 1, 10)}, {"UFV", dec("2.305000")}, {"DEPACUM", dec("0")},
          {"DEPACUMS", dec("0")}, {"VIDRESTM", 60}},
         {{"FE_INI", "2024-01-10"}, {"UFV_INI", "2.305"}, {"VALORINIA", "12033.84"}, {"DEPGEST", "200.56"},
          {"TDEPACUM", "200.56"}, {"RESIDUAL", "11833.28"}, {"VIDRESTM", "59"}, {"DEPGESTS", "28.74"},
          {"RESIDUALS", "1695.40"}, {"NEW_ALTA", "1"}}},
        // The per-day charge is rounded to 2 decimals, so value = depreciation + book value.
        {"per-day month",
         {{"NO_RUBRO", kPlain}, {"VALORINI", dec("1000.00")}, {"DEPACUM", dec("0")}, {"VIDRESTM", 60},
          {"VALORINIS", dec("143.68")}, {"DEPACUMS", dec("0")}},
         // 16.67 / 30 x 15 = 8.335 and 2.39 / 30 x 15 = 1.195: unrounded, the stored
         // depreciation and book value would each round up and no longer add up to the value.
         {{"DEPGEST", "8.34"}, {"TDEPACUM", "8.34"}, {"RESIDUAL", "991.66"}, {"DEPGESTS", "1.20"},
          {"TDEPACUMS", "1.20"}, {"RESIDUALS", "142.48"}, {"FE_FIN", "2024-01-15"}, {"VIDRESTM", "59"}},
         2, "2.300000", "2.311500", 0, 15},
        {"a missing category", {{"NO_RUBRO", 99}}, {}, 2, "2.300000", "2.311500", 0, 0,
         "ERROR!!! RUBRO NO FUE ENCONTRADO...OPCION CANCELADA  \n\nEl activo con código ACT-0001 tiene el rubro 99, "
         "que no existe en los Rubros Contables"},
    };

    // The cases share nothing, so their order does not matter, and a new one can be added
    // anywhere.
    for (const auto& c : cases) {
        YearFolder y(1, c.kind);
        y.add("ACT-0001", c.asset);
        auto in = monthInput(1, c.kind, c.i0, c.i1);
        in.dPorItem = c.dPorItem;
        // 0 means a run for the whole month. Any other value is the day in January on which the
        // per-day run ends, and that needs the switch, the control date and the end date set
        // together.
        if (c.perDayEnd) {
            in.swActFe = 1;
            in.feCtrl = QDate(2024, 1, 31);
            in.endDate = QDate(2024, 1, c.perDayEnd);
        }
        RunOutcome out = runYes(y, in);
        // A refused run must leave no valuation row, not even a partly filled one. There is no row
        // to compare, so the case ends here.
        if (c.refusal) {
            EXPECT_EQ(out.status, RunOutcome::Status::Refused) << c.name;
            EXPECT_EQ(out.notice.text, QString::fromUtf8(c.refusal)) << c.name;
            EXPECT_EQ(y.count("AF_ITEMM"), 0) << c.name;
            continue;
        }
        // Reading the row needs a finished run. A failure here ends the whole test, so the cases
        // after it are not run.
        ASSERT_EQ(out.status, RunOutcome::Status::Done) << c.name << ": " << out.notice.text.toStdString();
        auto rows = y.rows("AF_ITEMM");
        ASSERT_EQ(rows.size(), 1u) << c.name;
        // Checks the listed fields alone; a field that a case leaves out is not compared.
        for (const auto& [f, v] : c.expect) expectField(rows[0], f, v, c.name);
        // Applied to each valued case, so figures that match the table one by one must also agree
        // with each other. The names of the broken rules go into the failure message.
        EXPECT_TRUE(valuation::brokenIdentities(rows[0]).isEmpty())
            << c.name << ": " << valuation::brokenIdentities(rows[0]).join(",").toStdString();
    }
}

// The checks that stop the run, in their order, each before anything is
// written.
TEST(SingleAssetRun, RefusalsBeforeAnyWrite) {
    struct Case {
        const char* name;
        // Receives the folder and the input, because some refusals come from the stored tables and
        // others from what the user chose.
        std::function<void(YearFolder&, valuation::RunInput&)> setup;
        const char* text;
        const char* title;
        shell::Icon icon;
    };
    using shell::Icon;
    // Each case starts from a folder and an input that would run, and spoils what its check looks
    // at. The exact text and title tell the checks apart, as several would otherwise refuse the
    // same month.
    const std::vector<Case> cases = {
        {"empty register",
         [](YearFolder& y, valuation::RunInput&) {
             // The table is opened for exclusive use because zap removes the rows for good instead
             // of marking them deleted.
             auto t = y.open("AF_ITEMS", data::OpenMode::Exclusive);
             t->zap();
         },
         "No existe Items ", "Archivo Vacio", Icon::Information},
        {"per-day end outside the month",
         [](YearFolder&, valuation::RunInput& in) {
             in.swActFe = 1;
             in.feCtrl = QDate(2024, 1, 31);
             // The control date lies in January and this end date in February, so the day does not
             // belong to the month being run.
             in.endDate = QDate(2024, 2, 3);
         },
         "La actualización y Depreciación por dia debe ser del MES SELECCIONADO",
         "Actualización y Depreciación por Dia", Icon::Stop},
        {"no month chosen", [](YearFolder&, valuation::RunInput& in) { in.month = 0; },
         "Seleccione el mes a procesar", "Mes de proceso", Icon::None},
        {"no row for the month", [](YearFolder&, valuation::RunInput& in) { in.month = 13; },
         "ERROR! en el cierre del mes ", "Error de datos", Icon::None},
        {"a later month while one is open", [](YearFolder&, valuation::RunInput& in) { in.month = 2; },
         "El mes de  ENERO  no fué cerrado, cierre para procesar el siguiente mes", "Error!!! en cierre de Mes",
         Icon::None},
        {"no month open",
         [](YearFolder& y, valuation::RunInput& in) {
             // January was the open month; set back to N it leaves no P in the year, which gives
             // another text than choosing the wrong month.
             y.setMonth(1, {{"PROCESADO", "N"}});
             in.month = 2;
         },
         "Todos los meses fueron cerrados o no fue aperturado la Gestion ", "Error!!! en cierre de Mes", Icon::None},
        {"a closed month",
         [](YearFolder& y, valuation::RunInput&) {
             y.setMonth(1, {{"PROCESADO", "S"}});
             // February is open, so the year does have an open month, and the refusal is about
             // January, the month chosen, being closed.
             y.setMonth(2, {{"PROCESADO", "P"}});
         },
         "El mes de  ENERO  fué PROCESADO", "Error! en cierre de Mes", Icon::None},
        {"a second open row is not the open month",
         [](YearFolder& y, valuation::RunInput& in) {
             // January and February are both P now. The first one counts as the open month, so
             // choosing February is refused, with another text than when February is not open.
             y.setMonth(2, {{"PROCESADO", "P"}});
             in.month = 2;
         },
         "Mes Seleccionado no permitido", "Error! en selección del Mes", Icon::None},
        {"no end date", [](YearFolder&, valuation::RunInput& in) { in.endDate = QDate(); },
         "Fecha  Inexistente, Seleccione el mes  ", "Fecha ", Icon::None},
        {"no UFV", [](YearFolder&, valuation::RunInput& in) { in.ufvFin = Decimal(0); },
         "Indice UFV Inexistente, Registre en Indice UFV ", "Indice UFV ", Icon::None},
        {"no exchange rate",
         [](YearFolder& y, valuation::RunInput& in) {
             // The index kind is read from the month's own row: the input was built for UFV, yet
             // the run now asks for exchange rates. The start rate is given and the end rate is
             // not, which is enough to refuse.
             y.setMonth(1, {{"TC_UFV", 1}});
             in.tcIni = dec("6.96");
         },
         "Tipo de Cambio Inexistente, Registre en Tipos de Cambio  ", "Tipo Cambio ", Icon::None},
        {"no index kind", [](YearFolder& y, valuation::RunInput&) { y.setMonth(1, {{"TC_UFV", 0}}); },
         "Seleccione el tipo de Actualización (UFV ó TC)  ", "Tipo de Actualiozación ", Icon::None},
        // An asset without its start index is named by its code, and nothing is stamped.
        {"an added asset without its UFV",
         [](YearFolder& y, valuation::RunInput&) { y.add("NUEVO-7", {{"NEW_ALTA", 1}, {"UFV", dec("0")}}); },
         "EL ACTIVO CON CODIGO --->NUEVO-7 NO TIENE UFV", "UFV", Icon::Information},
        {"an added asset without its exchange rate",
         [](YearFolder& y, valuation::RunInput& in) {
             y.setMonth(1, {{"TC_UFV", 1}});
             in.tcIni = dec("6.96");
             // Both rates of the month are present this time, so the run gets as far as the asset,
             // whose own starting rate in TASA is 0.
             in.tcFin = dec("6.97");
             y.add("NUEVO-8", {{"NEW_ALTA", 1}, {"TASA", dec("0")}});
         },
         "EL ACTIVO CON CODIGO --->NUEVO-8 NO TIENE TIPO DE CAMBIO", "TIPO DE CAMBIO", Icon::Information},
        {"life left without a total life",
         [](YearFolder& y, valuation::RunInput&) { y.add("SINVIDA", {{"VIDUTILM", 0}, {"VIDRESTM", 5}}); },
         "EL ACTIVO CON CODIGO --->SINVIDA TIENE VIDA RESTANTE PERO NO TIENE VIDA UTIL, corrija la vida útil del "
         "activo",
         "VIDA UTIL", Icon::Information},
        // A category missing from AF_RUBRO is found before anything is stamped.
        {"an asset without its category",
         [](YearFolder& y, valuation::RunInput&) { y.add("SINRUBRO", {{"NO_RUBRO", 77}}); },
         "ERROR!!! RUBRO NO FUE ENCONTRADO...OPCION CANCELADA  \n\nEl activo con código SINRUBRO tiene el rubro 77, "
         "que no existe en los Rubros Contables",
         "Rubro Contable ", Icon::Information},
    };
    for (const auto& c : cases) {
        YearFolder y(1, 2);
        // A valid asset stands in the register before any faulty one that setup adds. The register
        // has to be checked to its end before the first write, or this asset would already be
        // stamped when the faulty one is found.
        y.add("ACT-0001");
        auto in = monthInput(1, 2, "2.300000", "2.311500");
        // Called after the valid input is built, so that a case can overwrite single fields of it.
        c.setup(y, in);
        shell::RecordingMessenger msg;
        // With a yes ready, a run that wrongly got past its checks would go on to the end and fail
        // the expectations below, instead of stopping at the question.
        msg.answers = {true};
        RunOutcome out = valuation::runMonth(y.path, in, msg);
        EXPECT_EQ(out.status, RunOutcome::Status::Refused) << c.name;
        EXPECT_EQ(out.notice.text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(out.notice.title, QString::fromUtf8(c.title)) << c.name;
        EXPECT_EQ(out.notice.icon, c.icon) << c.name;
        // The refusal must be the one message shown, so the user is not asked to confirm a run
        // that cannot be done.
        EXPECT_EQ(msg.shown(), std::vector<QString>{QString::fromUtf8(c.text)}) << c.name;
        EXPECT_EQ(y.count("AF_ITEMM"), 0) << c.name;
        // Neither the month rows nor the register may have received a start date: a refusal that
        // came after the stamping would leave one behind even with AF_ITEMM empty.
        for (const auto& r : y.rows("AF_CTRLM")) EXPECT_FALSE(r.date("FE_INI").isValid()) << c.name;
        for (const auto& r : y.rows("AF_ITEMS")) EXPECT_FALSE(r.date("FE_INI").isValid()) << c.name;
    }
}
