// The addition screen af_altas driven through its widgets, offscreen, with
// scripted dialogs and a recording printer.
#include "AssetsFixture.h"
#include "assets/AdditionScreen.h"
#include "assets/Assets.h"
#include "assets/Documents.h"

#include <QComboBox>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpressionValidator>
#include <QTest>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QApplication>
#include <deque>
#include <map>

using namespace assets;
using namespace assets::test;

namespace {

// Stands in for the modal dialogs, which would block a test. Each catalog has a queue of answers
// that is used from the front, and an empty queue answers "*", the same as cancelling. A test sets
// the queues just before the step that opens the dialog.
struct ScriptedDialogs : FormDialogs {
    std::map<Catalog, std::deque<QString>> picks, adds;
    // The context passed to each pick and quickAdd, in call order, so that a test can check which
    // unit and parent levels the screen handed over.
    std::vector<DialogContext> contexts;
    QString pictureToChoose;
    QString pick(Catalog c, const DialogContext& ctx, FormTables&, QWidget*) override {
        contexts.push_back(ctx);
        auto& q = picks[c];
        if (q.empty()) return QStringLiteral("*");
        QString r = q.front();
        q.pop_front();
        return r;
    }
    // Only a city gets its row appended here. For the other catalogs the scripted number must
    // already exist in the table, or the screen will not find it.
    QString quickAdd(Catalog c, const DialogContext& ctx, FormTables& t, QWidget*) override {
        contexts.push_back(ctx);
        auto& q = adds[c];
        if (q.empty()) return QStringLiteral("*");
        QString r = q.front();
        q.pop_front();
        if (c == Catalog::Nucleo) {   // the dialog appends the row it returns
            data::Record rec = t.nucleo->blank();
            rec.set("NO_DISTR", ctx.unit);
            rec.set("NO_NUCLEO", Decimal::fromString(r));
            rec.set("NOM_NUCLEO", QStringLiteral("El Alto"));
            t.nucleo->append(rec);
        }
        return r;
    }
    // Acts as a cancelled calendar and leaves the date as it was.
    bool calendar(int, int, QDate&, QWidget*) override { return false; }
    std::deque<QString> oneDates;
    // Writes no rate. A test that wants the screen to find one adds the row to the rate table
    // itself.
    QString oneDate(bool, data::Table&, const QDate&, const Decimal&, QWidget*) override {
        if (oneDates.empty()) return QStringLiteral("*");
        QString r = oneDates.front();
        oneDates.pop_front();
        return r;
    }
    QString pictureFile(const QString&, QWidget*) override { return pictureToChoose; }
    void showPicture(const QString&, QWidget*) override {}
};

// What the screen handed to the printer in one call. The code is taken from the first row at once,
// because the row source is only lent for the call.
struct Printed {
    QString layout;
    print::Variables vars;
    print::Output out;
    QString code;
};

// Gives each test its own year folder and desk, and the screen is then driven by calling its
// handlers or by clicking its buttons. A test calls open() first; until then `screen` and
// `dialogs` are null.
class AltasTest : public ::testing::Test {
protected:
    AltasTest() : desk(year) {}

    // Dialogs and printer are replaced before start(), so the real ones are not used at any point.
    AdditionScreen* open() {
        auto ctx = desk.context();
        screen = new AdditionScreen(ctx);
        auto d = std::make_unique<ScriptedDialogs>();
        // The screen takes ownership of the dialogs; this plain pointer is only for filling the
        // queues and is valid as long as the screen keeps them.
        dialogs = d.get();
        screen->setDialogs(std::move(d));
        screen->setPrinter([this](const QString& layout, const print::RowSource& rows, const print::Variables& v,
                                  print::Output o) {
            // Records the call and reports a default result, so nothing is drawn or sent to a
            // device.
            printed.push_back({layout, v, o, rows.value(0, rows.fieldIndex("CNO_CODIGO")).toString()});
            return print::Result{};
        });
        EXPECT_TRUE(screen->start());
        return screen;
    }
    // ASSERT cannot be used in a function that returns a value, so a wrong name is recorded as a
    // failure and null is still returned.
    template <typename W>
    W* child(const char* name) {
        W* w = screen->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
    // Setting the index from code does not send the activated signal of a choice made by the user,
    // so the handler is called as well.
    void chooseUnit(int index) {
        child<QComboBox>("cmbunidad")->setCurrentIndex(index);
        screen->chooseUnit(index);
    }
    // Fills a complete entry after Adicionar.
    void fillEntry(const QString& code) {
        // Goes through the boxes with the handler that runs when each is left, as a user would.
        // add() must have been called before. The entry is complete afterwards but not saved.
        child<QLineEdit>("TxtCno_codigo")->setText(code);
        EXPECT_TRUE(screen->leaveCode());
        child<QComboBox>("cmbtipo_alta")->setCurrentIndex(0);
        EXPECT_TRUE(screen->leaveKind());
        // Lies in March, the open month.
        child<QLineEdit>("txtfe_rece")->setText(QStringLiteral("11/03/2026"));
        EXPECT_TRUE(screen->leaveDate());
        child<QLineEdit>("txtval_bs")->setText(QStringLiteral("10,000.00"));
        screen->leaveAmount();
        // Assigning a whole queue drops any answers left from an earlier call.
        dialogs->picks[Catalog::Rubro] = {QStringLiteral("14")};
        dialogs->picks[Catalog::Srubro] = {QStringLiteral("1")};
        dialogs->picks[Catalog::Nucleo] = {QStringLiteral("1")};
        dialogs->picks[Catalog::Ugral] = {QStringLiteral("1")};
        dialogs->picks[Catalog::Ubica] = {QStringLiteral("1")};
        dialogs->picks[Catalog::Divi] = {QStringLiteral("3")};
        dialogs->picks[Catalog::Finan] = {QStringLiteral("1")};
        dialogs->picks[Catalog::Respo] = {QStringLiteral("5")};
        dialogs->picks[Catalog::RespoA] = {QStringLiteral("7")};
        // Parents come before their children, the category before the type and the city before the
        // building and the office, because a pick empties the levels below it and a child is
        // refused without its parent.
        for (Catalog c : {Catalog::Rubro, Catalog::Srubro, Catalog::Nucleo, Catalog::Ugral, Catalog::Ubica,
                          Catalog::Divi, Catalog::Finan, Catalog::Respo, Catalog::RespoA})
            screen->pick(c);
        child<QPlainTextEdit>("txtDescrip")->setPlainText(QStringLiteral("Equipo ") + code);
    }

    // Declared before `desk`, which is built from it: members are constructed in this order and
    // destroyed in the reverse one.
    YearFolder year;
    Desk desk;
    AdditionScreen* screen = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    std::vector<Printed> printed;
};

}  // namespace

// Follows the screen from registration to exit without adding anything, and checks which controls
// each state leaves enabled.
TEST_F(AltasTest, RegisteredAndOpensInItsStartState) {
    shell::ScreenRegistry reg;
    registerScreens(reg);
    EXPECT_TRUE(reg.has(QStringLiteral("af_altas")));

    open();
    // The menu counts screens that open and close: one input now and one output after the exit.
    EXPECT_EQ(desk.menu.inputs, 1);
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("KELDORA       MODULO : Activos Fijos"));
    EXPECT_EQ(child<QLabel>("LBL_TIT_FORM")->text(),
              QStringLiteral("ADICIÓN DE ACTIVOS FIJOS") + QString(20, u' ') + QStringLiteral(" MES APERTURADO ---> MARZO"));
    EXPECT_TRUE(child<QComboBox>("cmbunidad")->isEnabled());
    // Until a unit is chosen there is nothing to browse, add, save or print; only the unit list
    // and the exit can be used.
    for (const char* b : {"cmd_bof", "cmd_skip_", "cmd_go", "cmd_skip", "cmd_eof", "cmd_add", "cmd_save", "cmd_acta",
                          "cmd_docalta", "CMD_CodBarra"})
        EXPECT_FALSE(button(b)->isEnabled()) << b;
    EXPECT_TRUE(button("Cmd_exit")->isEnabled());
    EXPECT_EQ(child<QComboBox>("cmbtipo_alta")->count(), 2);
    EXPECT_EQ(child<QComboBox>("Cmb_estado")->count(), 2);
    // The screen keeps the unit's assets in a temporary table in the year folder. Its name is
    // remembered here to check at the end that the table is gone.
    const QString list = screen->unitListName();
    EXPECT_EQ(list.size(), 8);
    EXPECT_TRUE(data::Table::exists(year.path(), list));

    // A unit without assets: nothing shown, Adicionar offered; First finds nothing.
    chooseUnit(0);
    // The unit stays fixed once chosen.
    EXPECT_FALSE(child<QComboBox>("cmbunidad")->isEnabled());
    EXPECT_TRUE(button("cmd_add")->isEnabled());
    EXPECT_FALSE(button("cmd_save")->isEnabled());
    screen->first();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Activo no fué encontrado"));
    // Cleared so that the next check cannot be met by the message of first().
    desk.msg.entries.clear();
    screen->next();
    ASSERT_FALSE(desk.msg.entries.empty());
    EXPECT_EQ(desk.msg.entries.back().text, QStringLiteral("\n No existe ningún activo seleccionado \n"));

    // Printing with nothing shown stops at the receipt number.
    screen->printDocAlta();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Error en Número de recepción"));
    EXPECT_TRUE(printed.empty());

    // The answer to "Desea Salir"; with no the screen would stay open.
    desk.msg.answers = {true};
    screen->exit();
    EXPECT_EQ(desk.menu.outputs, 1);
    EXPECT_FALSE(data::Table::exists(year.path(), list)) << "the temporary tables go with the screen";
}

// Escape must bring up the exit question from a list, a button, a line box and a multi-line box
// alike, since each of these widgets handles keys in its own way.
TEST_F(AltasTest, EscPressesSalirWhereverTheFocusIs) {
    open();
    screen->show();
    screen->activateWindow();
    // Without an active window setFocus gives no widget the keyboard focus, and the checks below
    // would fail for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    chooseUnit(0);
    button("cmd_add")->click();
    for (const char* name : {"cmbunidad", "Cmd_exit", "TxtCno_codigo", "txtDescrip"}) {
        auto* w = child<QWidget>(name);
        // Choosing the unit has disabled some of these controls, and a disabled widget cannot take
        // the focus.
        w->setEnabled(true);
        w->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w) << name;
        desk.msg.entries.clear();
        // Answering no keeps the screen open for the next widget; the count of outputs confirms
        // it.
        desk.msg.answers = {false};
        QTest::keyClick(w, Qt::Key_Escape);
        ASSERT_FALSE(desk.msg.entries.empty()) << name;
        EXPECT_EQ(desk.msg.entries.front().kind, shell::RecordingMessenger::Entry::Ask) << name;
        EXPECT_EQ(desk.msg.entries.front().text, QStringLiteral("Desea Salir ")) << name;
        EXPECT_EQ(desk.menu.outputs, 0) << name;
    }
    // A close from the window manager is "Salir" as well.
    desk.msg.entries.clear();
    desk.msg.answers = {false};
    // close() returns false when the window refuses to close. Events are processed before the
    // messages are read, so a question asked through the event queue is counted too.
    EXPECT_FALSE(screen->close());
    QApplication::processEvents();
    ASSERT_FALSE(desk.msg.entries.empty());
    EXPECT_EQ(desk.msg.entries.front().text, QStringLiteral("Desea Salir "));
    EXPECT_EQ(desk.menu.outputs, 0);
    desk.msg.answers = {true};
    QTest::keyClick(child<QWidget>("TxtCno_codigo"), Qt::Key_Escape);
    EXPECT_EQ(desk.menu.outputs, 1);
}

// The main path: add an asset without a certificate, add a second one with a picture and a
// certificate, then browse, search and print. Each part relies on the rows saved by the earlier
// ones, so the order matters.
TEST_F(AltasTest, AddTwoAssetsThenBrowseAndPrint) {
    open();
    chooseUnit(0);
    screen->add();
    EXPECT_EQ(screen->mode(), 1);
    EXPECT_EQ(text("txtno_rece"), QStringLiteral("1"));
    EXPECT_TRUE(button("cmd_save")->isEnabled());
    EXPECT_FALSE(button("cmd_add")->isEnabled());
    EXPECT_TRUE(child<QLineEdit>("TxtCno_codigo")->isEnabled());

    // The proposed date lies in the open month (March): saving right away
    // passes the date test and stops at the type of addition.
    EXPECT_EQ(QDate::fromString(text("txtfe_rece"), QStringLiteral("dd/MM/yyyy")).month(), 3);
    // The rest of the entry is still blank, so the message also shows that the unit and the
    // receipt number were already filled in by add().
    screen->save();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Seleccione el tipo de alta "));
    // A date that does not exist is told as such, before the month test.
    child<QLineEdit>("txtfe_rece")->setText(QStringLiteral("31/02/2026"));
    screen->save();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Fecha no válida: 31/02/2026"));

    fillEntry(QStringLiteral("PC-001"));
    // The box shows the rate with two decimals, while the saved row checked below holds 6.971.
    EXPECT_EQ(text("txttasa"), QStringLiteral("6.97"));
    EXPECT_EQ(text("txtUFV"), QStringLiteral("3.051900"));
    // The life and the two flags come from category 14, and 00001 is the first correlative for
    // this unit and category.
    EXPECT_EQ(text("txtvidutilm"), QStringLiteral("48"));
    EXPECT_EQ(text("txtdepreciar"), QStringLiteral("SI"));
    EXPECT_EQ(text("txtactualizar"), QStringLiteral("NO"));
    EXPECT_EQ(text("txtcorreA"), QStringLiteral("00001"));
    // Filled in by choosing the first type of addition; the used-goods type leaves this box empty.
    EXPECT_EQ(text("TxtEstado"), QStringLiteral("NUEVO"));
    EXPECT_EQ(text("TxtNom_ubica"), QStringLiteral("CONTABILIDAD"));
    EXPECT_EQ(text("TxtcargoA"), QStringLiteral("GERENTE"));
    EXPECT_EQ(text("txtVal_da_bs"), QStringLiteral("10,000.00"));

    desk.msg.entries.clear();
    desk.msg.answers = {false};   // no certificate
    screen->save();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("ACTIVO FIJO  DADO DE ALTA"));
    EXPECT_EQ(screen->mode(), 0);
    EXPECT_FALSE(button("cmd_save")->isEnabled());
    EXPECT_TRUE(button("cmd_add")->isEnabled());
    // Read back from the tables, not from the screen: one save writes one row in each of the
    // three.
    const auto items = year.rows(kItems);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].num("VAL_SUS"), dec("1434.46"));
    EXPECT_EQ(items[0].num("TASA"), dec("6.971"));
    EXPECT_EQ(year.rows(kAltas).size(), 1u);
    EXPECT_EQ(year.rows(kRecep).size(), 1u);
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("PC-001"));
    // The barcode picture is made for the asset shown after the save, as a file and in the preview
    // label.
    EXPECT_FALSE(screen->barcodePath().isEmpty());
    EXPECT_FALSE(child<QLabel>("imgMuestraCB")->pixmap().isNull());

    // A second asset, sorting first, with a picture; the certificate is offered and previewed.
    screen->add();
    // Receipt 1 is taken by the first asset.
    EXPECT_EQ(text("txtno_rece"), QStringLiteral("2"));
    child<QLineEdit>("TxtCno_codigo")->setText(QStringLiteral("pc-001"));
    EXPECT_FALSE(screen->leaveCode()) << "the code box ignores letter case";
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("El Codigo  pc-001  ya existe "));
    // A real picture is written, because a file that only has the extension of one is refused.
    const QString photo = year.scratch(QStringLiteral("silla.png"));
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(photo));
    dialogs->pictureToChoose = photo;
    screen->choosePicture();
    fillEntry(QStringLiteral("A-10"));
    // Same unit and category as PC-001, so the count goes on from 00001.
    EXPECT_EQ(text("txtcorreA"), QStringLiteral("00002"));
    // Accepts the certificate that is offered after the save.
    desk.msg.answers = {true};
    screen->save();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].layout, kActaLayout);
    // After a save the certificate is only previewed; the print button further down asks for
    // preview and printing.
    EXPECT_EQ(printed[0].out, print::Output::PreviewOnly);
    EXPECT_EQ(printed[0].code, QStringLiteral("A-10"));
    EXPECT_EQ(printed[0].vars.get("PIEPAG1").toString(), QStringLiteral("ENTREGUE CONFORME"));
    // The image variables must point to files that exist when the layout is printed. The chosen
    // picture has been copied by then, and its new name is the asset's code with the extension in
    // upper case: silla.png becomes A-10.PNG.
    EXPECT_TRUE(QFile::exists(printed[0].vars.get("lcImage_").toString()));
    EXPECT_TRUE(QFile::exists(QDir(year.images()).filePath(QStringLiteral("A-10.PNG"))));
    EXPECT_EQ(printed[0].vars.get("Ruta_Image_").toString(), QDir(year.images()).filePath(QStringLiteral("A-10.PNG")));
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-10")) << "the unit's first asset in code order";
    EXPECT_FALSE(child<QLabel>("imgMuestra0")->pixmap().isNull());
    EXPECT_EQ(screen->unitCodes(), (std::vector<QString>{QStringLiteral("A-10"), QStringLiteral("PC-001")}));

    // Navigation over the unit's list.
    screen->next();
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("PC-001"));
    // At the last asset another step forward stays there, and the two forward buttons are
    // disabled. Going back enables them again.
    screen->next();
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("PC-001"));
    EXPECT_FALSE(button("cmd_skip")->isEnabled());
    EXPECT_FALSE(button("cmd_eof")->isEnabled());
    screen->previous();
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-10"));
    EXPECT_TRUE(button("cmd_skip")->isEnabled());

    // Go to a code; letter case counts.
    screen->openGoTo();
    // Adding is blocked while the search panel is open and is possible again once a code has been
    // found.
    EXPECT_FALSE(button("cmd_add")->isEnabled());
    // Unlike the check for a code already in use, the search needs the exact letter case, so a-10
    // does not find A-10.
    child<QLineEdit>("TxtCno_codigob")->setText(QStringLiteral("a-10"));
    screen->acceptGoTo();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Activo no fué encontrado"));
    child<QLineEdit>("TxtCno_codigob")->setText(QStringLiteral("PC-001"));
    screen->acceptGoTo();
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("PC-001"));
    EXPECT_TRUE(button("cmd_add")->isEnabled());

    // The documents and the label of the shown asset.
    desk.msg.answers = {true, true};
    screen->printActa();
    screen->printDocAlta();
    screen->printLabel();
    // One certificate came from the save, and the three calls above add one each.
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_EQ(printed[1].layout, kActaLayout);
    EXPECT_EQ(printed[1].out, print::Output::PreviewThenPrint);
    EXPECT_EQ(printed[1].code, QStringLiteral("PC-001"));
    EXPECT_TRUE(printed[1].vars.get("TXT1").toString().startsWith(QStringLiteral("En la ciudad de La Paz en fecha 11/03/2026")));
    EXPECT_EQ(printed[2].layout, kDocAltaLayout);
    EXPECT_EQ(printed[2].vars.get("TPIEPAG3").toString(), QStringLiteral("GERENTE GENERAL"));
    EXPECT_EQ(printed[3].layout, kLabelLayout);
    EXPECT_TRUE(QFile::exists(printed[3].vars.get("lcImage_").toString()));

    desk.msg.answers = {true};
    screen->exit();
}

// Covers the two chains of catalogs, category to type and city to building to office. A child
// needs its parent, and choosing the parent again empties what lies below.
TEST_F(AltasTest, PickersNeedTheirParentsAndEmptyTheLevelsBelow) {
    open();
    chooseUnit(0);
    screen->add();
    screen->pick(Catalog::Srubro);
    {
        // The refusal, then the button's follow-up step (no type of addition chosen yet).
        const auto shown = desk.msg.shown();
        // The screen puts up two messages for one click, so both are read from the end of the
        // list.
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(shown[shown.size() - 2], QStringLiteral("ERROR!!! Debe Seleccionar el Rubro Contable "));
        EXPECT_EQ(shown.back(), QStringLiteral("ERROR!!! en Tipo de Alta "));
    }
    screen->pick(Catalog::Ugral);
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Seleccione Ciudad "));
    dialogs->picks[Catalog::Nucleo] = {QStringLiteral("1")};
    dialogs->picks[Catalog::Ugral] = {QStringLiteral("1")};
    // Two answers for two clicks: the first office does not belong to the chosen building, the
    // second does.
    dialogs->picks[Catalog::Ubica] = {QStringLiteral("2"), QStringLiteral("1")};
    screen->pick(Catalog::Nucleo);
    screen->pick(Catalog::Ugral);
    screen->pick(Catalog::Ubica);
    EXPECT_EQ(text("TxtNo_ubica"), QStringLiteral("0")) << "office 2 does not exist under this building";
    screen->pick(Catalog::Ubica);
    EXPECT_EQ(text("TxtNom_ubica"), QStringLiteral("CONTABILIDAD"));
    // The office dialog must be told the building chosen before it, or it could not limit its
    // list.
    EXPECT_EQ(dialogs->contexts.back().ugral, 1);
    // Cancelling the city picker still empties building and office.
    screen->pick(Catalog::Nucleo);
    EXPECT_EQ(text("Txtnom_nucleo"), QStringLiteral("La Paz"));
    EXPECT_TRUE(text("Txtnom_ugral").isEmpty());
    EXPECT_TRUE(text("TxtNom_ubica").isEmpty());
    // A city quick-added fills the city.
    dialogs->adds[Catalog::Nucleo] = {QStringLiteral("2")};
    screen->quickAdd(Catalog::Nucleo);
    EXPECT_EQ(text("Txtnom_nucleo"), QStringLiteral("El Alto"));
    EXPECT_EQ(dialogs->contexts.back().unitName, QStringLiteral("OFICINA CENTRAL"));
    // A type picked with no type of addition chosen.
    dialogs->picks[Catalog::Rubro] = {QStringLiteral("6")};
    dialogs->picks[Catalog::Srubro] = {QStringLiteral("1")};
    screen->pick(Catalog::Rubro);
    // 120 months and a revaluation flag of SI belong to category 6; category 14 has 48 and NO.
    EXPECT_EQ(text("txtvidutilm"), QStringLiteral("120"));
    EXPECT_EQ(text("txtactualizar"), QStringLiteral("SI"));
    screen->pick(Catalog::Srubro);
    // The type is taken although the follow-up step then complains about the type of addition.
    EXPECT_EQ(text("TxtNom_srubro"), QStringLiteral("ESCRITORIOS"));
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("ERROR!!! en Tipo de Alta "));
    desk.msg.answers = {true};
    screen->exit();
}

// Goes through the side steps of one entry in turn: date, rates, currency, type of addition,
// picture and quick-add. Nothing is saved, so the later parts work on what the earlier ones left
// in the boxes.
TEST_F(AltasTest, DateRatesPictureAndCategoryQuickAdd) {
    open();
    chooseUnit(0);
    screen->add();
    auto* date = child<QLineEdit>("txtfe_rece");

    // An empty date fails both steps, the month first; both boxes are refreshed to 0.
    date->clear();
    desk.msg.entries.clear();
    EXPECT_FALSE(screen->leaveDate());
    EXPECT_EQ(desk.msg.shown(), (std::vector<QString>{QStringLiteral("!!!ERROR El Mes Vigente es Marzo"),
                                                      QStringLiteral("La fecha no corresponde al periodo   01/01/2026  -  31/12/2026")}));
    // A date of the open month without rates passes and shows 0.
    date->setText(QStringLiteral("12/03/2026"));
    // A date of the open month may be left without rates; a rate of 0 is refused only at the save.
    EXPECT_TRUE(screen->leaveDate());
    EXPECT_EQ(text("txttasa"), QStringLiteral("0.00"));
    // The one-date dialog saved nothing for that date: "Fecha inexistente", the box stays 0.
    dialogs->oneDates = {QStringLiteral(" ")};
    // The argument chooses the rate: true is for the UFV box and false for the exchange rate.
    screen->oneDate(true);
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Fecha inexistente"));
    EXPECT_EQ(text("txtUFV"), QStringLiteral("0.000000"));
    // After the dialog the box shows what the table holds for the date.
    year.add("CN_TC", {{"FECHA", QDate(2026, 3, 12)}, {"TC", dec("6.86")}});
    dialogs->oneDates = {QStringLiteral(" ")};
    screen->oneDate(false);
    EXPECT_EQ(text("txttasa"), QStringLiteral("6.86"));
    // Outside the year, so the period message appears, this time under the title of the one-date
    // step.
    date->setText(QStringLiteral("01/01/2027"));
    screen->oneDate(true);
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("La fecha no corresponde al periodo   01/01/2026  -  31/12/2026"));
    EXPECT_EQ(desk.msg.entries.back().title, QStringLiteral("Fecha del Comprobante"));

    // Currency: only bolivianos are accepted; the captions follow the choice.
    child<QComboBox>("cmbmoneda")->setCurrentIndex(1);
    EXPECT_FALSE(screen->leaveCurrency());
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Debe seleccionar moneda bolivianos"));
    EXPECT_EQ(child<QLabel>("lbl_vi")->text(), QStringLiteral("Valor Inicial  (USD)"));
    child<QComboBox>("cmbmoneda")->setCurrentIndex(0);
    EXPECT_TRUE(screen->leaveCurrency());
    EXPECT_EQ(child<QLabel>("lbl_vi")->text(), QStringLiteral("Valor Inicial  (Bs)"));

    // Used goods unlock the lives and the depreciation, and keep what was typed.
    child<QComboBox>("cmbtipo_alta")->setCurrentIndex(1);
    EXPECT_TRUE(screen->leaveKind());
    EXPECT_TRUE(child<QLineEdit>("txtvidutilm")->isEnabled());
    EXPECT_TRUE(text("TxtEstado").isEmpty());

    // Picture chooser: a jpeg is refused (its last three characters are PEG).
    dialogs->pictureToChoose = year.scratch(QStringLiteral("foto.jpeg"));
    screen->choosePicture();
    EXPECT_EQ(desk.msg.lastShown(),
              QStringLiteral("El Archivo Imagen debe tener extensión \".BMP\" ó \".GIF\"  ó \".JPG\"  ó \".PNG\" "));
    EXPECT_TRUE(screen->entry().picture.isEmpty());
    // With the image folder gone, the same jpeg brings the message about the folder, which shows
    // that the folder is tested before the extension.
    QDir(year.images()).removeRecursively();
    screen->choosePicture();
    EXPECT_EQ(desk.msg.lastShown(),
              QStringLiteral("No existe el directorio de imagen( \\VOLMINAR\\01-EMPRE\\IMAGEN\\ )"));

    // A category quick-added gets its lives, flags and the correlative.
    year.add(kItems, {{"NO_DISTR", 1}, {"NO_RUBRO", 6}, {"CORRE", "00003"}, {"CNO_CODIGO", "M-3"}});
    dialogs->adds[Catalog::Rubro] = {QStringLiteral("6")};
    screen->quickAdd(Catalog::Rubro);
    EXPECT_EQ(text("Txtnom_rubro"), QStringLiteral("MUEBLES Y ENSERES"));
    EXPECT_EQ(text("txtvidrestm_h"), QStringLiteral("120"));
    EXPECT_EQ(text("txtcorreA"), QStringLiteral("00004"));
    // The type quick-add is filed under that category.
    dialogs->adds[Catalog::Srubro] = {QStringLiteral("1")};
    // Only the messages of the next quick-add should be looked at in the loop below.
    desk.msg.entries.clear();
    screen->quickAdd(Catalog::Srubro);
    EXPECT_EQ(text("TxtNom_srubro"), QStringLiteral("ESCRITORIOS"));
    // No empty message is left up to swallow the next click.
    for (const auto& m : desk.msg.entries) EXPECT_FALSE(m.text.trimmed().isEmpty()) << "an empty message";
    EXPECT_EQ(dialogs->contexts.back().rubro, 6);
    EXPECT_EQ(dialogs->contexts.back().rubroName, QStringLiteral("MUEBLES Y ENSERES"));
    desk.msg.answers = {true};
    screen->exit();
}

// An error while the unit's temporary list is written must end as a message and not as an
// exception out of the handler, and the same choice must work afterwards.
TEST_F(AltasTest, AFailingDiskWhileChoosingAUnitIsToldAndTheScreenStaysUsable) {
    open();
    chooseUnit(0);
    button("cmd_add")->click();
    fillEntry(QStringLiteral("PC-001"));
    screen->save();
    ASSERT_EQ(year.rows("AF_ITEMS").size(), 1u);
    // The hook needs the exact name of the list, which is why it is read before the hook is set.
    const QString list = screen->unitListName();
    data::setTestHook([&](const QString& at) {
        // Only the write-back of this one table fails; the other tables are written as usual.
        if (at == "writeback:" + list) throw data::TableError(QStringLiteral("No se pudo escribir en %1: No queda espacio en el dispositivo").arg(list));
    });
    EXPECT_NO_THROW(screen->chooseUnit(0));
    // Removed right after the call, since the hook would also hit the retry and it refers to a
    // local variable of this test.
    data::setTestHook({});
    EXPECT_TRUE(desk.msg.lastShown().contains(QStringLiteral("No queda espacio"))) << desk.msg.lastShown().toStdString();
    // With room again, the unit's assets are there.
    screen->chooseUnit(0);
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("PC-001"));
}

// The screen remembers where each asset of the unit was read. When that row has come to hold
// another asset, it has to find the code again instead of showing whatever is there.
TEST_F(AltasTest, AnAssetRewrittenByAnotherWorkstationIsShownFromWhereItIsNow) {
    open();
    chooseUnit(0);
    for (const char* code : {"PC-001", "A-10"}) {
        button("cmd_add")->click();
        fillEntry(QString::fromLatin1(code));
        // Answers for the questions that may come up around the save.
        desk.msg.answers = {true, true};
        screen->save();
    }
    ASSERT_EQ(year.rows("AF_ITEMS").size(), 2u);
    // Elsewhere the row the list was read from gets another code, and the
    // asset comes back as a new row.
    {
        auto items = data::Table::open(year.path(), QStringLiteral("AF_ITEMS"));
        // A-10 was saved second and therefore is record 2; the next check confirms it before the
        // row is changed.
        data::Record moved = items->read(2);
        ASSERT_EQ(moved.str("CNO_CODIGO").trimmed(), QStringLiteral("A-10"));
        // Row 2 now holds B-20, and the copy of A-10 with a new plate is appended as row 3. The
        // screen's list still has A-10 in its old place.
        items->replace(2, {{QStringLiteral("CNO_CODIGO"), data::Value(QStringLiteral("B-20"))}});
        moved.set(QStringLiteral("CNO_PLACA"), QStringLiteral("NUEVA"));
        items->append(moved);
    }
    // Moves away first, so that first() has to load A-10 from the table again.
    screen->last();
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("PC-001"));
    screen->first();
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-10"));
    // The new plate exists only in row 3, so seeing it proves that the row was found by its code.
    EXPECT_EQ(text("TxtCNo_placa"), QStringLiteral("NUEVA"));
}

// A save writes to three tables. When one of them cannot be written, none may keep its row and the
// user must not be told that the asset was added.
TEST_F(AltasTest, AFailedWriteBackAtTheSaveIsAFailureAndNothingStays) {
    open();
    chooseUnit(0);
    button("cmd_add")->click();
    fillEntry(QStringLiteral("PC-001"));
    data::setTestHook([](const QString& at) {
        // Stops the write-back of the receptions only; the items and the journal must lose their
        // rows too.
        if (at == "writeback:AF_RECEP") throw data::TableError(QStringLiteral("No se pudo escribir en AF_RECEP.DBF: Archivo demasiado grande"));
    });
    screen->save();
    data::setTestHook({});
    EXPECT_TRUE(desk.msg.lastShown().startsWith(QStringLiteral("El activo fijo NO fue dado de alta"))) << desk.msg.lastShown().toStdString();
    // The comparison is case-sensitive: the success text has DADO DE ALTA in capitals, while the
    // failure text has it in small letters and does not match.
    for (const auto& e : desk.msg.entries) EXPECT_FALSE(e.text.contains(QStringLiteral("DADO DE ALTA"))) << e.text.toStdString();
    for (const char* t : {"AF_ITEMS", "AF_ALTAS", "AF_RECEP"}) EXPECT_EQ(year.rows(t).size(), 0u) << t;
    // Saved again with room on the disk: once in each table.
    screen->save();
    for (const char* t : {"AF_ITEMS", "AF_ALTAS", "AF_RECEP"}) EXPECT_EQ(year.rows(t).size(), 1u) << t;
}

// Opening must stop with a message that names the damaged file. open() of the fixture cannot be
// used here, because it expects start() to succeed.
TEST_F(AltasTest, ADamagedTableIsToldWhenTheScreenOpens) {
    // A DBF header begins with 32 bytes followed by 32 for each field, so 40 bytes end within the
    // first field's description. The second table is cut to an empty file.
    for (const auto& [table, size] : std::vector<std::pair<const char*, qint64>>{{"AF_ITEMS", 40}, {"AF_CODIG", 0}}) {
        SCOPED_TRACE(table);
        // A folder and desk of its own for each case, so that the first damaged table does not
        // affect the second.
        YearFolder y;
        Desk d(y);
        QFile f(data::Table::findFile(y.path(), table));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(size));
        f.close();
        auto ctx = d.context();
        auto* s = new AdditionScreen(ctx);
        EXPECT_FALSE(s->start());
        EXPECT_TRUE(d.msg.lastShown().contains(QString(table) + ".DBF está dañada")) << d.msg.lastShown().toStdString();
        // The screen did not start, so the test deletes it, while the desk and folder it was built
        // on still exist.
        delete s;
    }
}

// Values that fit the screen but not the register or the file system: a life that is too long, a
// negative amount, a false picture, a code that cannot name a file and a code already taken.
TEST_F(AltasTest, EntriesThatWouldBeStoredWrongAreRefused) {
    // Belongs to unit 2 and is needed only at the end, where unit 1 tries the same code in small
    // letters.
    year.add(kItems, {{"NO_DISTR", 2}, {"CNO_CODIGO", "ART-001"}});
    year.add("AF_RUBRO", {{"NO_RUBRO", 99}, {"NOM_RUBRO", "EDIFICIOS"}, {"VIDAUTIL", 99},
                          {"COEFICIENT", dec("1.01")}, {"DEPRECIAR", true}});
    open();
    chooseUnit(0);
    screen->add();
    fillEntry(QStringLiteral("PC-001"));

    // A category whose life in months the register cannot hold is not taken.
    dialogs->picks[Catalog::Rubro] = {QStringLiteral("99")};
    screen->pick(Catalog::Rubro);
    EXPECT_TRUE(desk.msg.lastShown().startsWith(QStringLiteral("ERROR!!! La Vida Util 99 años excede el maximo de 83 años (996 meses)")));
    EXPECT_TRUE(text("Txtnom_rubro").isEmpty());
    // 99 years are 1188 months; cut to the three digits the register holds, that would read 118.
    EXPECT_NE(text("txtvidutilm"), QStringLiteral("118"));
    dialogs->picks[Catalog::Rubro] = {QStringLiteral("14")};
    dialogs->picks[Catalog::Srubro] = {QStringLiteral("1")};
    // The refused pick emptied the category, so both levels are picked again before the test goes
    // on.
    screen->pick(Catalog::Rubro);
    screen->pick(Catalog::Srubro);

    // A negative value can be typed and is refused on leaving the box.
    auto* value = child<QLineEdit>("txtval_bs");
    int pos = 0;
    QString typed = QStringLiteral("-500");
    // The box itself lets the minus sign through, so the refusal has to come from the step that
    // runs on leaving it.
    EXPECT_EQ(value->validator()->validate(typed, pos), QValidator::Acceptable);
    value->setText(typed);
    EXPECT_FALSE(screen->leaveAmount());
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("ERROR !!! El valor inicial no debe ser negativo "));
    value->setText(QStringLiteral("10,000.00"));
    EXPECT_TRUE(screen->leaveAmount());

    // A text file named like a picture is refused when chosen.
    const QString fake = year.scratch(QStringLiteral("foto.png"));
    {
        // The name has an accepted extension, so only reading the contents can tell that it is not
        // a picture.
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no soy una imagen");
    }
    dialogs->pictureToChoose = fake;
    screen->choosePicture();
    EXPECT_TRUE(desk.msg.lastShown().contains(QStringLiteral("no es una imagen"))) << desk.msg.lastShown().toStdString();
    EXPECT_TRUE(screen->entry().picture.isEmpty());

    // A code that cannot name the picture file: refused when the picture is
    // chosen, and when typed with a picture already chosen.
    const QString photo = year.scratch(QStringLiteral("foto2.png"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(photo));
    dialogs->pictureToChoose = photo;
    // An asterisk is not allowed in a Windows file name, and the picture would be stored under
    // this code.
    child<QLineEdit>("TxtCno_codigo")->setText(QStringLiteral("PC*001"));
    screen->choosePicture();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("El Codigo  PC*001  no puede ser nombre del archivo de imagen"));
    EXPECT_TRUE(screen->entry().picture.isEmpty());
    child<QLineEdit>("TxtCno_codigo")->setText(QStringLiteral("PC-001"));
    screen->choosePicture();
    EXPECT_EQ(screen->entry().picture, photo);
    // A picture is chosen by now, so leaving the code box also has to check that the code can name
    // its file.
    child<QLineEdit>("TxtCno_codigo")->setText(QStringLiteral("PC?001"));
    EXPECT_FALSE(screen->leaveCode());
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("El Codigo  PC?001  no puede ser nombre del archivo de imagen"));

    // Guardar reached without leaving the code box: a code that differs only
    // in letter case from another unit's asset is refused; nothing is written.
    child<QLineEdit>("TxtCno_codigo")->setText(QStringLiteral("art-001"));
    desk.msg.entries.clear();
    screen->save();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("El Codigo  art-001  ya existe "));
    // The one row is ART-001, added at the start of the test.
    EXPECT_EQ(year.rows(kItems).size(), 1u);
    EXPECT_TRUE(year.rows(kAltas).empty());
    EXPECT_TRUE(year.rows(kRecep).empty());
    desk.msg.answers = {true};
    screen->exit();
}

// Clicking a rate button takes the focus from the date box, whose check would refuse a date
// outside March. The click must open the dialog all the same, while leaving the box by Tab is
// still checked.
TEST_F(AltasTest, RateButtonsOpenForADateOfAnotherMonth) {
    open();
    chooseUnit(0);
    screen->add();
    screen->show();
    screen->activateWindow();
    QApplication::processEvents();
    auto* date = child<QLineEdit>("txtfe_rece");
    date->setText(QStringLiteral("15/05/2026"));
    date->setFocus();
    QApplication::processEvents();
    desk.msg.entries.clear();
    // The answer is a cancel; what counts is that the queue is empty afterwards, since only an
    // opened dialog takes from it.
    dialogs->oneDates = {QStringLiteral("*")};
    QTest::mouseClick(button("Cmd_ufv"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs->oneDates.empty()) << "the UFV dialog opened";
    EXPECT_TRUE(desk.msg.shown().empty()) << desk.msg.lastShown().toStdString();
    // Tabbing out of the date box still checks it.
    date->setFocus();
    QApplication::processEvents();
    // The focus reason is given explicitly so that this looks like the Tab key and not like a
    // click on a button.
    button("Cmd_fecha")->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("!!!ERROR El Mes Vigente es Marzo"));
    desk.msg.answers = {true};
    screen->exit();
}

// The go-to panel with a code typed: one click on Cancelar closes it without
// searching, and the form below stays where it was.
TEST_F(AltasTest, GoToCancelLeavesAtOnceAndTheFormDoesNotMove) {
    open();
    chooseUnit(0);
    screen->show();
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    QWidget* code = child<QWidget>("TxtCno_codigo");
    // Measured against the screen and not the direct parent, so a shift in any layout between them
    // is noticed.
    const int before = code->mapTo(screen, QPoint()).y();
    for (const char* leave : {"Cmd_Cancel_go", "Cmd_Acept_go"}) {
        button("cmd_go")->click();
        QApplication::processEvents();
        auto* box = child<QLineEdit>("TxtCno_codigob");
        // Opening the panel must put the cursor in its box; the click below then takes the focus
        // away from a box with text in it.
        ASSERT_TRUE(box->hasFocus());
        box->setText(QStringLiteral("NADA"));
        desk.msg.entries.clear();
        // A single real click, so that a search started by leaving the box would show up as a
        // message in the cancel round.
        QTest::mouseClick(button(leave), Qt::LeftButton);
        QApplication::processEvents();
        if (QByteArray(leave) == "Cmd_Cancel_go") {
            EXPECT_TRUE(desk.msg.shown().empty()) << desk.msg.lastShown().toStdString();
            EXPECT_FALSE(child<QWidget>("Shp_go")->isVisible());
        } else {
            EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Activo no fué encontrado"));
            // A search that finds nothing does not count as leaving the panel, so it is closed
            // here before the position is compared.
            screen->cancelGoTo();
        }
        QApplication::processEvents();
        EXPECT_EQ(code->mapTo(screen, QPoint()).y(), before) << leave;
    }
    desk.msg.answers = {true};
    screen->exit();
}
