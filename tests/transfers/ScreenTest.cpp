// The transfer screen driven through its operations: the pickers and their
// context, the listing, a transfer that moves the ticked assets and records
// them, and the reprint screen's lookup and print.

#include "TransfersFixture.h"

#include "print/Print.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace transfers::test {
namespace {

using Mode = TransferScreen::Mode;

// Origin 1/1/1 held by JUAN PEREZ (5), destination 1/2/1 (an office
// without assets) to ANA LOPEZ (7) from all staff, authorised by MARIA
// QUISPE (11).
void chooseAll(Screen& s) {
    s.dialogs->answers = {"1", "1", "1", "5", "1", "2", "1", "7", "11"};
    s->pickCity(false);
    s->pickBuilding(false);
    s->pickOffice(false);
    s->pickHolder(false);
    s->pickCity(true);
    s->pickBuilding(true);
    s->pickOffice(true);
    s->pickStaff();
    s->pickAuthoriser();
}

void setDate(Screen& s, const QDate& d) { s.child<QLineEdit>("txtfe_trans")->setText(d.toString("dd/MM/yyyy")); }

QStringList listed(Screen& s) {
    auto* g = s.child<QTableWidget>("Grid1");
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r) out << g->item(r, 0)->text();
    return out;
}

TEST(TransferScreen, OpensWithNextNumberAndTitle) {
    YearFolder y;
    y.add("AF_TRANS", {{"NO_TRANS", 41}, {"ANIO", 2026}});
    Desk desk(y);
    Screen s(desk, Mode::Transfer);
    EXPECT_EQ(desk.menu.inputs, 1);
    EXPECT_EQ(s.child<QLineEdit>("txtno_trans")->text(), "42");
    EXPECT_EQ(s.child<QLabel>("LBL_TIT_FORM")->text(),
              "TRANSFERENCIA DE ACTIVOS" + QString(20, ' ') + " MES APERTURADO ---> MARZO");
    EXPECT_FALSE(s.child<QPushButton>("Cmd_Ok")->isEnabled());
    EXPECT_FALSE(s.child<QPushButton>("Cmd_Nucleo")->isEnabled());
    EXPECT_FALSE(s.child<QWidget>("Image4")->isEnabled()) << "the all-staff search waits with the other pickers";
    EXPECT_TRUE(s.child<QPushButton>("CMD_BNo_Trans")->isHidden());
    s->chooseUnit(0);
    EXPECT_FALSE(s.child<QComboBox>("cmbunidad")->isEnabled());
    EXPECT_TRUE(s.child<QPushButton>("Cmd_Nucleo")->isEnabled());
    EXPECT_TRUE(s.child<QWidget>("Image4")->isEnabled());
    EXPECT_TRUE(s.child<QPushButton>("Cmd_Ok")->isEnabled());
    EXPECT_FALSE(s.child<QPushButton>("CMD_Reporte")->isEnabled());
    EXPECT_EQ(s->pickerContext().unit, 1);
}

TEST(TransferScreen, PickersClearBelowAndShareOneContext) {
    YearFolder y;
    Desk desk(y);
    Screen s(desk, Mode::Transfer);
    s->pickCity(false);
    EXPECT_EQ(desk.msg.lastShown(), "Seleccione unidad ");
    s->chooseUnit(0);
    s->pickHolder(false);
    EXPECT_EQ(desk.msg.lastShown(), "Seleccione ORIGEN. ");
    chooseAll(s);
    EXPECT_EQ(s.dialogs->calls,
              (std::vector<QString>{"city 1", "building 1 1", "office 1 1 1", "person 2", "city 1", "building 1 1",
                                    "office 1 1 2", "staff", "person 1"}));
    EXPECT_EQ(s.child<QLineEdit>("TxtNom_respoD")->text(), "ANA LOPEZ");
    EXPECT_EQ(s.child<QLineEdit>("TxtCargoD")->text(), "GERENTE");
    // The context names the destination office now, yet each holder button
    // lists its own side's office: the origin's holders, and none at the
    // destination.
    s.dialogs->answers = {"*"};
    s->pickHolder(false);
    EXPECT_EQ(s.dialogs->holderCodes, (std::vector<long long>{5, 7, 9}));
    s->pickHolder(true);
    EXPECT_EQ(desk.msg.lastShown(), "Seleccione DESTINO.. ");
    // A cancelled city pick still clears the side's building and office.
    s->pickCity(true);
    EXPECT_EQ(s.child<QLineEdit>("Txtnom_nucleoD")->text(), "La Paz");
    EXPECT_EQ(s.child<QLineEdit>("Txtnom_ugralD")->text(), "");
    EXPECT_EQ(s.child<QLineEdit>("TxtNo_ubicaD")->text(), "0");
    EXPECT_EQ(s.child<QLineEdit>("TxtNom_respoD")->text(), "ANA LOPEZ");
    // "Mostrar Activos" writes the origin back; the origin holders list again.
    setDate(s, QDate(2026, 3, 20));
    s->showAssets();
    EXPECT_EQ(s->pickerContext().office, 1);
    EXPECT_EQ(s->pickerContext().building, 1);
    s.dialogs->answers = {"*"};
    s->pickHolder(false);
    EXPECT_EQ(s.dialogs->holderCodes, (std::vector<long long>{5, 7, 9}));
}

TEST(TransferScreen, TransferMovesTheTickedAssetsAndRecordsThem) {
    YearFolder y;
    y.add("AF_TRANS", {{"NO_TRANS", 6}, {"ANIO", 2025}, {"NO_DISTR", 2}, {"CNO_CODIGO", "OLD"}});
    Desk desk(y);
    Screen s(desk, Mode::Transfer);
    s->chooseUnit(0);
    chooseAll(s);
    setDate(s, QDate(2026, 3, 20));
    s->showAssets();
    EXPECT_EQ(listed(s), (QStringList{"PC-001", "PC-002", "PC-003"}));
    s->setTick(0, true);
    s->setTick(2, true);
    desk.msg.answers = {true, false};  // the transfer: yes; the document: no
    s->transfer();

    EXPECT_EQ(desk.msg.shown().back(), "Datos Trasferidos ");
    EXPECT_TRUE(s->isClosed());
    EXPECT_EQ(desk.menu.outputs, 1);
    EXPECT_EQ(s.prints, 0);
    for (const char* code : {"PC-001", "PC-003"}) {
        const auto r = y.item(code);
        EXPECT_EQ(r.num("NO_UGRAL").toLongLong(), 2) << code;
        EXPECT_EQ(r.num("NO_UBICA").toLongLong(), 1) << code;
        EXPECT_EQ(r.num("NO_RESPO").toLongLong(), 7) << code;
        EXPECT_EQ(r.num("NO_TRANS").toLongLong(), 7) << code;
        EXPECT_EQ(r.date("FE_TRANS"), QDate(2026, 3, 20)) << code;
        EXPECT_EQ(r.num("NO_RESPOA").toLongLong(), 11) << code;  // its own authoriser stays
    }
    EXPECT_EQ(y.item("PC-002").num("NO_RESPO").toLongLong(), 5);
    EXPECT_EQ(y.item("PC-002").num("NO_TRANS").toLongLong(), 0);
    // The open month's valuation rows move with the asset; closed months stay.
    for (const auto& r : y.rows("AF_ITEMM")) {
        const bool moved = (r.str("CNO_CODIGO") == "PC-001" || r.str("CNO_CODIGO") == "PC-003") &&
                           r.num("NO_MES").toLongLong() == 3;
        EXPECT_EQ(r.num("NO_UGRAL").toLongLong() == 2, moved) << r.str("CNO_CODIGO").toStdString();
        if (moved) {
            EXPECT_EQ(r.num("NO_RESPO").toLongLong(), 7);
        }
    }
    const auto rows = y.rows("AF_TRANS");
    ASSERT_EQ(rows.size(), 3u);
    QStringList codes;
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto& r = rows[i];
        codes << r.str("CNO_CODIGO");
        EXPECT_EQ(r.num("S_N").toLongLong(), 1);
        EXPECT_EQ(r.num("NO_TRANS").toLongLong(), 7);
        EXPECT_EQ(r.num("ANIO").toLongLong(), 2026);
        EXPECT_EQ(r.num("NO_DISTRD").toLongLong(), 1);
        EXPECT_EQ(r.str("NOM_DISTRD"), "OFICINA CENTRAL");
        EXPECT_EQ(r.str("NOM_RUBRO"), "EQUIPOS DE COMPUTACIÓN");
        EXPECT_EQ(r.str("NOM_UGRAL"), "EDIFICIO CENTRAL");
        EXPECT_EQ(r.str("NOM_UGRALD"), "ANEXO");
        EXPECT_EQ(r.str("NOM_NUCLED"), "La Paz");
        EXPECT_EQ(r.num("NO_RESPO").toLongLong(), 5);
        EXPECT_EQ(r.str("CARGO"), "CONTADOR");
        EXPECT_EQ(r.str("NOM_RESPOD"), "ANA LOPEZ");
        EXPECT_EQ(r.str("CARGOD"), "GERENTE");
        EXPECT_EQ(r.str("NOM_RESPOA"), "MARIA QUISPE");
        EXPECT_EQ(r.str("CARGOA"), "DIRECTORA");
        // Purchase data, not the month's values; the unfilled names stay blank.
        EXPECT_EQ(r.date("FE_HIS"), QDate(2025, 6, 15));
        EXPECT_EQ(r.num("TASA_HIS"), dec("6.96"));
        EXPECT_EQ(r.num("VIDRESTM").toLongLong(), 38);
        EXPECT_EQ(r.num("NO_FINAN").toLongLong(), 2);
        EXPECT_TRUE(r.str("NOM_FINAN").isEmpty() && r.str("NOM_DIVI").isEmpty() && r.str("NOM_SRUBRO").isEmpty());
        EXPECT_EQ(r.num("NO_DIVID").toLongLong(), 0);
    }
    EXPECT_EQ(codes, (QStringList{"PC-001", "PC-003"}));
    EXPECT_EQ(rows[2].num("VAL_BS"), dec("4300.00"));
}

TEST(TransferScreen, NamesWiderThanTheRegisterAreSaidAndPrintWhole) {
    const QString holder = QStringLiteral("ANA MARIA DE LOS ANGELES LOPEZ FERNANDEZ DE LA VEGA CORDOVA");
    const QString category = QStringLiteral("EQUIPOS DE COMPUTACIÓN, REDES Y TELECOMUNICACIONES DIGITALES");
    ASSERT_EQ(holder.size(), 59);  // the catalog holds 60, the register 50
    ASSERT_EQ(category.size(), 60);
    YearFolder y;
    y.open("AF_RESPO")->replace(2, {{QStringLiteral("NOM_RESPO"), holder}});
    y.open("AF_RUBRO")->replace(1, {{QStringLiteral("NOM_RUBRO"), category}});
    Desk desk(y);
    Screen s(desk, Mode::Transfer);
    QString printed;
    const auto render = [&](const QString& layout, const print::RowSource& rows, const print::Variables& vars) {
        print::Report report = print::Report::load(layout);
        report.setVariables(vars);
        const QString pdf = y.scratch(QStringLiteral("doc.pdf"));
        print::Result r = print::renderPdf(report, rows, pdf);
        QString out;
        testsupport::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &out);
        printed = out.simplified();
        return r;
    };
    s->setPrinter(render);
    s->chooseUnit(0);
    chooseAll(s);
    setDate(s, QDate(2026, 3, 20));
    s->showAssets();
    s->setTick(0, true);
    desk.msg.answers = {true, true};  // the transfer: yes; the document: yes
    s->transfer();

    // Said before the question, with each whole value.
    const auto shown = desk.msg.shown();
    const auto said = std::find_if(shown.begin(), shown.end(), [](const QString& t) {
        return t.startsWith(QStringLiteral("El registro de transferencias guarda"));
    });
    ASSERT_NE(said, shown.end());
    EXPECT_TRUE(said->contains(QStringLiteral("Responsable destino: ") + holder)) << said->toStdString();
    EXPECT_TRUE(said->contains(QStringLiteral("Rubro contable: ") + category)) << said->toStdString();
    // The register keeps its fixed widths; the document prints the catalogs' values.
    const auto rows = y.rows("AF_TRANS");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].str("NOM_RESPOD"), holder.left(50).trimmed());
    EXPECT_EQ(rows[0].str("NOM_RUBRO"), category.left(50).trimmed());
    EXPECT_TRUE(printed.contains(holder)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(category)) << printed.toStdString();

    // The reprint takes the catalogs' whole names where the register holds them cut.
    Screen r(desk, Mode::Reprint);
    r->setPrinter(render);
    r->chooseUnit(0);
    r.dialogs->answers = {"1/2026"};
    r->findNumber();
    printed.clear();
    desk.msg.answers = {true};
    r->report();
    EXPECT_TRUE(printed.contains(holder)) << printed.toStdString();
    EXPECT_TRUE(printed.contains(category)) << printed.toStdString();
}

TEST(TransferScreen, RefusalsLeaveTheRegistersUntouched) {
    YearFolder y;
    Desk desk(y);
    Screen s(desk, Mode::Transfer);
    s->chooseUnit(0);
    chooseAll(s);
    setDate(s, QDate(2026, 3, 20));
    s->showAssets();
    // Nothing ticked: every row leaves the list, the focus goes to the city.
    s->transfer();
    EXPECT_EQ(desk.msg.lastShown(), "No existen bienes en la ubicación seleccionada ");
    EXPECT_TRUE(listed(s).isEmpty());
    // Listed again, ticked, the question answered No: the ticked row stays.
    s->showAssets();
    s->setTick(1, true);
    desk.msg.answers = {false};
    s->transfer();
    EXPECT_EQ(listed(s), QStringList{"PC-002"});
    EXPECT_FALSE(s->isClosed());
    // A date of another month.
    setDate(s, QDate(2026, 4, 2));
    s->transfer();
    EXPECT_EQ(desk.msg.lastShown(), "!!!ERROR la fecha no corresponde al mes aperturado");
    EXPECT_TRUE(y.rows("AF_TRANS").empty());
    EXPECT_EQ(y.item("PC-002").num("NO_RESPO").toLongLong(), 5);
}

TEST(TransferScreen, AnAssetMovedMeanwhileIsLeftOut) {
    YearFolder y;
    Desk desk(y);
    Screen s(desk, Mode::Transfer);
    s->chooseUnit(0);
    chooseAll(s);
    setDate(s, QDate(2026, 3, 20));
    s->showAssets();
    s->setTick(0, true);
    s->setTick(1, true);
    {  // Another workstation hands PC-001 to another holder.
        auto items = y.open("AF_ITEMS");
        for (int rec : items->scan())
            if (items->read(rec).str("CNO_CODIGO") == "PC-001") items->replace(rec, {{"NO_RESPO", 9}});
    }
    desk.msg.answers = {true, true};
    s->transfer();
    const auto rows = y.rows("AF_TRANS");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].str("CNO_CODIGO"), "PC-002");
    EXPECT_EQ(y.item("PC-001").num("NO_RESPO").toLongLong(), 9);
    // The document prints the recorded rows only, with the transfer's header.
    EXPECT_EQ(s.prints, 1);
    EXPECT_EQ(s.printedLayout, "af_trans");
    EXPECT_EQ(s.printedRows, 1);
    EXPECT_EQ(s.printedVars.get("Nom_Ugral_Destino").toString(), "ANEXO");
    EXPECT_EQ(s.printedVars.get("Cargo_Origen").toString(), "CONTADOR");
    EXPECT_EQ(s.printedVars.get("PIEPAG4").toString(), "AUTORIZADO");
    EXPECT_EQ(s.printedVars.get("TPIEPAG4").toString(), "GERENTE GENERAL");
    EXPECT_FALSE(s.printedVars.contains("TPIEPAG3"));
}

// Two workstations on one folder: both list the origin; the second moves
// PC-001 first. The first then moves what is still at the origin and says
// which ticked asset stayed behind and why; when none is left it refuses
// before its question and keeps the ticked list.
TEST(TransferScreen, TwoWorkstationsPartialAndEmptyTransfer) {
    YearFolder y;
    Desk a(y), b(y);
    Screen sa(a, Mode::Transfer), sb(b, Mode::Transfer), sc(b, Mode::Transfer);
    for (Screen* s : {&sa, &sb}) {
        (*s)->chooseUnit(0);
        chooseAll(*s);
        setDate(*s, QDate(2026, 3, 20));
        (*s)->showAssets();
    }
    sa->setTick(0, true);
    sa->setTick(1, true);
    sb->setTick(0, true);
    b.msg.answers = {true, false};
    sb->transfer();
    ASSERT_EQ(y.rows("AF_TRANS").size(), 1u);

    a.msg.answers = {true, false};
    sa->transfer();
    // The asset moved away is named in the question already.
    const auto question = std::find_if(a.msg.entries.begin(), a.msg.entries.end(), [](const auto& e) {
        return e.kind == shell::RecordingMessenger::Entry::Ask && e.title == "Trasferencia";
    });
    ASSERT_NE(question, a.msg.entries.end());
    EXPECT_EQ(question->text, "1 de los 2 bienes marcados no se trasferirán:\n"
                              "   PC-001 : ya no está en la ubicación de origen\n\n"
                              "Está seguro de efectuar la trasferencia de ORIGEN y DESTINO Seleccionado ?");
    EXPECT_EQ(a.msg.lastShown(), "Datos Trasferidos : 1 de 2 bienes marcados.\nNo se trasfirieron:\n"
                                 "   PC-001 : ya no está en la ubicación de origen\n\n"
                                 "El Nº 1 fue tomado por otra estación de trabajo: la transferencia se registró con "
                                 "el Nº 2");
    const auto rows = y.rows("AF_TRANS");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].str("CNO_CODIGO"), "PC-002");
    EXPECT_NE(rows[1].num("NO_TRANS"), rows[0].num("NO_TRANS")) << "the numbers stay distinct";
    EXPECT_EQ(sa.printedRows, -1) << "the document was declined";

    // A third screen whose only ticked asset has gone meanwhile.
    sc->chooseUnit(0);
    chooseAll(sc);
    setDate(sc, QDate(2026, 3, 20));
    sc->showAssets();   // PC-003 is the only one left at the origin
    ASSERT_EQ(listed(sc), QStringList{"PC-003"});
    sc->setTick(0, true);
    {
        auto items = y.open("AF_ITEMS");
        for (int rec : items->scan())
            if (items->read(rec).str("CNO_CODIGO") == "PC-003") items->markDeleted(rec);
    }
    const size_t asked = b.msg.entries.size();
    sc->transfer();
    EXPECT_EQ(b.msg.lastShown(), "Ninguno de los bienes marcados está en el ORIGEN; no se trasfirió nada:\n"
                                 "   PC-003 : ya no existe en el registro de activos");
    for (size_t i = asked; i < b.msg.entries.size(); ++i)
        EXPECT_NE(b.msg.entries[i].kind, shell::RecordingMessenger::Entry::Ask) << "refused before the question";
    EXPECT_EQ(listed(sc), QStringList{"PC-003"});
    EXPECT_EQ(sc.child<QTableWidget>("Grid1")->item(0, 3)->checkState(), Qt::Checked);
    EXPECT_FALSE(sc->isClosed());
    EXPECT_EQ(y.rows("AF_TRANS").size(), 2u);
}

// The origin changed after the listing: refused before the question, the
// list kept as it was; listing again lets the transfer go on.
TEST(TransferScreen, OriginChangedAfterTheListingIsRefused) {
    YearFolder y;
    Desk desk(y);
    Screen s(desk, Mode::Transfer);
    s->chooseUnit(0);
    chooseAll(s);
    setDate(s, QDate(2026, 3, 20));
    s->showAssets();
    s->setTick(0, true);
    s.dialogs->answers = {"2"};   // origin office GERENCIA, holder kept
    s->pickOffice(false);
    const size_t asked = desk.msg.entries.size();
    s->transfer();
    EXPECT_TRUE(desk.msg.lastShown().startsWith("El ORIGEN cambió después de mostrar los activos"));
    EXPECT_EQ(desk.msg.entries.size(), asked + 1) << "no question";
    EXPECT_EQ(listed(s), (QStringList{"PC-001", "PC-002", "PC-003"}));
    EXPECT_EQ(s.child<QTableWidget>("Grid1")->item(0, 3)->checkState(), Qt::Checked);
    EXPECT_TRUE(y.rows("AF_TRANS").empty());
}

// With no open month the transfer screen stays refused after the unit
// choice: only Cancelar; the reprint still looks transfers up.
TEST(TransferScreen, NoOpenMonthKeepsTheScreenRefused) {
    YearFolder y;
    {
        auto ctrlm = y.open("AF_CTRLM");
        for (int rec : ctrlm->scan()) ctrlm->replace(rec, {{"PROCESADO", "S"}});
    }
    Desk desk(y);
    Screen s(desk, Mode::Transfer);
    s->chooseUnit(0);
    EXPECT_EQ(desk.msg.lastShown(), "!!!ERROR Todos los meses fueron ya cerrados");
    for (const char* name : {"cmbunidad", "txtfe_trans", "Cmd_Nucleo", "Cmd_respoD", "Cmd_respoA", "CMD_MUESTRA",
                             "Cmd_Ok", "CMD_Reporte", "Image4"})
        EXPECT_FALSE(s.child<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(s.child<QPushButton>("Cmd_nOk")->isEnabled());

    Screen r(desk, Mode::Reprint);
    r->chooseUnit(0);
    EXPECT_TRUE(r.child<QPushButton>("CMD_BNo_Trans")->isEnabled());
    EXPECT_FALSE(r.child<QComboBox>("cmbunidad")->isEnabled());
}

// After a login whose working date lies in the open month (March), the
// screen proposes a date its own check accepts, whatever today is.
TEST(TransferScreen, ProposesADateOfTheOpenMonth) {
    YearFolder y;
    Desk desk(y);
    desk.session.fecha_ = QDate(2026, 3, 20);
    Screen s(desk, Mode::Transfer);
    const QDate today = QDate::currentDate();
    const QDate proposed = today.year() == 2026 && today.month() == 3 ? today : QDate(2026, 3, 20);
    EXPECT_EQ(s.child<QLineEdit>("txtfe_trans")->text(), proposed.toString("dd/MM/yyyy"));
    s->chooseUnit(0);
    desk.msg.entries.clear();
    EXPECT_TRUE(s->leaveDate());
    EXPECT_TRUE(desk.msg.entries.empty());
    // A day that does not exist is told as such, not as another month.
    s.child<QLineEdit>("txtfe_trans")->setText("31/02/2026");
    EXPECT_FALSE(s->leaveDate());
    ASSERT_EQ(desk.msg.entries.size(), 1u);
    EXPECT_EQ(desk.msg.lastShown(), "Fecha no válida: 31/02/2026");
}

TEST(ReprintScreen, LooksUpByNumberWithinTheUnitAndPrints) {
    YearFolder y;
    Desk desk(y);
    {  // A transfer recorded earlier, through the transfer screen.
        Screen t(desk, Mode::Transfer);
        t->chooseUnit(0);
        chooseAll(t);
        setDate(t, QDate(2026, 3, 20));
        t->showAssets();
        t->setTick(0, true);
        t->setTick(1, true);
        desk.msg.answers = {true, false};
        t->transfer();
    }
    y.add("AF_TRANS", {{"NO_TRANS", 2}, {"ANIO", 2026}, {"NO_DISTR", 2}, {"FE_TRANS", QDate(2026, 3, 21)},
                       {"CNO_CODIGO", "X-9"}});
    // Number 1 once more, a year earlier, in this unit.
    y.add("AF_TRANS", {{"NO_TRANS", 1}, {"ANIO", 2025}, {"NO_DISTR", 1}, {"FE_TRANS", QDate(2025, 6, 3)},
                       {"CNO_CODIGO", "OLD-1"}, {"NOM_RESPO", "LUIS ROJAS"}});
    Screen s(desk, Mode::Reprint);
    auto* reporte = s.child<QPushButton>("CMD_Reporte");
    EXPECT_TRUE(s.child<QPushButton>("CMD_BNo_Trans")->isEnabled());
    EXPECT_EQ(s.w->findChild<QWidget*>("Image4"), nullptr);
    s->findNumber();
    EXPECT_EQ(desk.msg.lastShown(), "Seleccione unidad ");
    EXPECT_FALSE(reporte->isEnabled()) << "nothing loaded, nothing to print";
    s->chooseUnit(0);
    EXPECT_FALSE(reporte->isEnabled());
    EXPECT_FALSE(s.child<QPushButton>("Cmd_Nucleo")->isEnabled());
    EXPECT_FALSE(s.child<QLineEdit>("txtfe_trans")->isEnabled());

    // The picker closed, another unit's transfer, a number gone: "Reporte"
    // stays off and prints no blank form.
    s->findNumber();
    EXPECT_FALSE(reporte->isEnabled());
    s.dialogs->answers = {"2/2026"};
    s->findNumber();
    EXPECT_EQ(desk.msg.lastShown(), "No existen bienes en la ubicación seleccionada ");
    EXPECT_EQ(s.child<QLineEdit>("txtfe_trans")->text(), "21/03/2026");
    EXPECT_TRUE(listed(s).isEmpty());
    EXPECT_FALSE(reporte->isEnabled());
    s->report();
    EXPECT_EQ(s.prints, 0);
    EXPECT_FALSE(s->isClosed());
    const size_t before = desk.msg.shown().size();
    s.dialogs->answers = {"99/2026"};
    s->findNumber();
    EXPECT_EQ(s.child<QLineEdit>("txtno_trans")->text(), "0");
    EXPECT_EQ(s.child<QLineEdit>("txtfe_trans")->text().remove('/').trimmed(), "");
    EXPECT_EQ(desk.msg.shown().size(), before);
    EXPECT_FALSE(reporte->isEnabled());

    // The same number in two years: each year's transfer loads.
    s.dialogs->answers = {"1/2025"};
    s->findNumber();
    EXPECT_EQ(listed(s), QStringList{"OLD-1"});
    EXPECT_EQ(s.child<QLineEdit>("txtfe_trans")->text(), "03/06/2025");
    EXPECT_TRUE(reporte->isEnabled());
    s.dialogs->answers = {"1/2026"};
    s->findNumber();
    EXPECT_EQ(s.dialogs->calls.back(), "number 3");
    EXPECT_EQ(listed(s), (QStringList{"PC-001", "PC-002"}));
    EXPECT_EQ(s.child<QLineEdit>("TxtNom_respo")->text(), "JUAN PEREZ");
    EXPECT_EQ(s.child<QLineEdit>("TxtNom_ubicaD")->text(), "ALMACEN");
    EXPECT_EQ(s.child<QLineEdit>("TxtNom_respoA")->text(), "MARIA QUISPE");
    EXPECT_FALSE(s.child<QTableWidget>("Grid1")->item(0, 3)->flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(s.child<QPushButton>("Cmd_Ok")->isEnabled());
    s->findNumber();   // the picker closed: the loaded transfer stays
    EXPECT_TRUE(reporte->isEnabled());
    EXPECT_EQ(listed(s), (QStringList{"PC-001", "PC-002"}));

    desk.msg.answers = {true};
    s->report();
    EXPECT_EQ(s.prints, 1);
    EXPECT_EQ(s.printedRows, 2);
    EXPECT_EQ(s.printedVars.get("Nom_Respo_Destino").toString(), "ANA LOPEZ");
    EXPECT_EQ(s.printedVars.get("No_Distr_Destino").toInt(), 0);
    EXPECT_TRUE(s->isClosed());
    EXPECT_EQ(y.rows("AF_TRANS").size(), 4u);
}

}  // namespace
}  // namespace transfers::test
