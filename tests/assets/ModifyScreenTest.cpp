// The modification screen af_cambios driven through its widgets, offscreen,
// with scripted dialogs; its prints rendered to PDF.
#include "AssetsFixture.h"
#include "assets/Assets.h"
#include "assets/ModifyScreen.h"
#include "assets/Documents.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <deque>
#include <map>

using namespace assets;
using namespace assets::test;

namespace {

// Answers the screen's dialogs from scripts. Each catalog has its own queue of codes, one queue
// for picking and one for quick-adding, and every context passed to either is kept in call order,
// so a test can check afterwards which category the screen handed over.
struct Dialogs : FormDialogs {
    std::map<Catalog, std::deque<QString>> picks, adds;
    std::vector<DialogContext> contexts;
    std::deque<QString> pictures;
    // Takes the oldest scripted answer. An empty queue gives "*", which quickAdd below treats as
    // nothing having been added, so a dialog the test did not script behaves as one closed without
    // a choice.
    QString next(std::deque<QString>& q) {
        if (q.empty()) return QStringLiteral("*");
        QString r = q.front();
        q.pop_front();
        return r;
    }
    QString pick(Catalog c, const DialogContext& ctx, FormTables&, QWidget*) override {
        contexts.push_back(ctx);
        return next(picks[c]);
    }
    QString quickAdd(Catalog c, const DialogContext& ctx, FormTables& t, QWidget*) override {
        contexts.push_back(ctx);
        const QString r = next(adds[c]);
        if (c == Catalog::Srubro && r != QLatin1String("*")) {   // the dialog appends the type it returns
            // The new row starts from the table's blank record and takes its category from the
            // context, not from the script. If the screen passed the wrong category, the type
            // would be filed under that one and the name lookup after the dialog would show it.
            data::Record rec = t.srubro->blank();
            rec.set("NO_RUBRO", Decimal(ctx.rubro));
            rec.set("NO_SRUBRO", Decimal::fromString(r));
            rec.set("NOM_SRUBRO", QStringLiteral("LAPTOPS"));
            t.srubro->append(rec);
        }
        return r;
    }
    bool calendar(int, int, QDate&, QWidget*) override { return false; }
    QString oneDate(bool, data::Table&, const QDate&, const Decimal&, QWidget*) override { return QStringLiteral("*"); }
    // A picture choice that is given up is an empty string here, not the "*" of the catalogs, so
    // the empty queue is tested before next() can answer.
    QString pictureFile(const QString&, QWidget*) override { return pictures.empty() ? QString() : next(pictures); }
    void showPicture(const QString&, QWidget*) override {}
};

// One call of the printer. The text is extracted at the time of the call, so the checks need not
// read the PDF again.
struct Printed {
    QString layout;
    print::Output out;
    QString pdfText;
};

// Needs the pdftotext tool to be installed. The "-" argument sends the text to standard output,
// and simplified() folds each run of spaces and line breaks into one space, so a phrase such as
// "Nro. de Alta: 2" is found however wide the gaps on the page are.
QString pdfText(const QString& pdf) {
    QString out;
    EXPECT_EQ(testsupport::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out), 0);
    return out.simplified();
}

// The suffix of the path decides the format Qt writes, so the same helper also makes the JPEG used
// for nueva.jpg. It has to return void because ASSERT_TRUE leaves the function with a bare return.
void savePng(const QString& path, Qt::GlobalColor c) {
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(c);
    ASSERT_TRUE(img.save(path));
}

// Each test gets its own year folder with A-1 and B-2 already saved through saveAddition, so the
// rows have the form a real addition gives them. A test then adjusts rows as it needs, calls
// open(), drives the screen by its methods and widgets, and ends with leave().
class CambiosTest : public ::testing::Test {
protected:
    CambiosTest() : desk(year) {
        // Two assets of unit 1 added in March, the first with a picture.
        AssetEntry b = goodEntry();
        // B-2 is saved before A-1 on purpose: the stored order is then the reverse of the code
        // order, and a screen that simply showed the first row would fail the check for A-1.
        b.code = QStringLiteral("B-2");
        add(b);
        AssetEntry a = goodEntry();
        a.code = QStringLiteral("A-1");
        // A-1 gets its own receipt and correlatives, while B-2 keeps those of goodEntry(), whose
        // correlative reads 00001 on the screen. The 2 set here is the number the addition
        // document prints later.
        a.receipt = 2;
        a.corre1 = a.corre2 = QStringLiteral("00002");
        a.description = QStringLiteral("Escritorio de roble");
        const QString photo = year.scratch(QStringLiteral("roble.png"));
        savePng(photo, Qt::red);
        a.picture = photo;
        add(a);
    }
    // The four tables stay open in local variables for the whole call, since SaveTables is built
    // from the dereferenced pointers. A fatal failure here is raised while the fixture is being
    // constructed, and googletest then does not run the test body.
    void add(const AssetEntry& e) {
        auto items = year.open(kItems), altas = year.open(kAltas), recep = year.open(kRecep),
             bajas = year.open(kBajas);
        auto r = saveAddition(SaveTables{*items, *altas, *recep, *bajas}, e, year.images(),
                              QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\"), data::sleepingWait());
        ASSERT_TRUE(std::holds_alternative<SavedAddition>(r));
    }
    // Writes only the items table and leaves the additions and receipts rows as they were; setRows
    // further down covers all three. Called while the screen is open, it plays the part of another
    // workstation.
    void setItem(const char* code, std::vector<std::pair<QString, data::Value>> f) {
        auto items = year.open(kItems);
        for (int rec : items->scan())
            if (items->read(rec).str("CNO_CODIGO") == QLatin1String(code)) items->replace(rec, f);
    }
    // Reads the table afresh on each call, so it shows what was stored and not what the screen
    // holds. ASSERT macros cannot be used in a function that returns a value, so a missing code is
    // reported with ADD_FAILURE and an empty record comes back.
    data::Record item(const char* code) {
        for (const auto& r : year.rows(kItems))
            if (r.str("CNO_CODIGO") == QLatin1String(code)) return r;
        ADD_FAILURE() << code;
        return {};
    }

    ModifyScreen* open() {
        auto ctx = desk.context();
        screen = new ModifyScreen(ctx);
        auto d = std::make_unique<Dialogs>();
        // The screen takes ownership of the dialogs in the next call; this plain pointer is kept
        // only so that tests can fill the queues, and it must not be used once the screen has
        // gone.
        dialogs = d.get();
        screen->setDialogs(std::move(d));
        // Replaces the preview and the printer with a real rendering of the layout to PDF. The
        // requested output mode is only recorded, while the rendering result goes back to the
        // screen, which therefore reacts to a real success or failure.
        screen->setPrinter([this](const QString& layout, const print::RowSource& rows, const print::Variables& v,
                                  print::Output o) {
            print::Report report = print::Report::load(layout);
            EXPECT_TRUE(report.ok()) << report.error().toStdString();
            report.setVariables(v);
            // The count of earlier prints is part of the name, so printing one layout twice in a
            // test gives two files: the first print ends in -0.pdf, the second in -1.pdf.
            const QString pdf = pdfFolder.file(QStringLiteral("%1-%2.pdf").arg(layout).arg(printed.size()));
            const print::Result r = print::renderPdf(report, rows, pdf);
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            printed.push_back({layout, o, pdfText(pdf)});
            // Setting ASSETS_KEEP_PDF to an existing folder keeps the PDFs for inspection by eye.
            // QFile::copy does not overwrite, so files left there by an earlier run have to be
            // removed first to see new ones.
            if (qEnvironmentVariableIsSet("ASSETS_KEEP_PDF"))
                QFile::copy(pdf, qEnvironmentVariable("ASSETS_KEEP_PDF") + QLatin1Char('/') + QFileInfo(pdf).fileName());
            return r;
        });
        // start() comes last, once the dialogs and the printer are in place, so nothing the screen
        // does from its start onwards can reach a real dialog or printer.
        EXPECT_TRUE(screen->start());
        return screen;
    }
    // Both the object name and the widget class must match, or findChild returns null. The names
    // are the screen's interface to these tests: renaming a widget there means renaming it here.
    template <typename W>
    W* child(const char* name) {
        W* w = screen->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    bool enabled(const char* name) { return child<QWidget>(name)->isEnabled(); }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
    // The box is moved first and the handler then called by hand, as the tests also do with
    // kindRules() and chooseCurrency(). Setting the index alone does not stand for a user's
    // choice.
    void chooseUnit(int index) {
        child<QComboBox>("cmbunidad")->setCurrentIndex(index);
        screen->chooseUnit(index);
    }
    // The state of the buttons while an asset is shown and nothing is being edited; the unit box
    // is locked by then too. Do not call it right after first(), which disables cmd_bof.
    void expectBrowsing() {
        for (const char* b : {"cmd_bof", "cmd_skip_", "cmd_go", "cmd_skip", "cmd_eof", "Cmd_edit", "cmd_acta",
                              "cmd_docalta", "CMD_CodBarra", "Cmd_exit", "CMD_Zoom"})
            EXPECT_TRUE(enabled(b)) << b;
        for (const char* b : {"cmd_save", "cmbtipo_alta", "txtDescrip", "Cmd_Bimagen", "TxtCno_codigo", "cmbunidad"})
            EXPECT_FALSE(enabled(b)) << b;
    }
    // Answers yes to the question exit() asks. Assigning the list, rather than adding to it,
    // discards answers a test scripted but did not use.
    void leave() {
        desk.msg.answers = {true};
        screen->exit();
    }

    // Must stay declared before desk: members are initialised in the order of declaration, and the
    // constructor hands year to desk.
    YearFolder year;
    Desk desk;
    testsupport::TempFolder pdfFolder;
    ModifyScreen* screen = nullptr;
    Dialogs* dialogs = nullptr;
    std::vector<Printed> printed;
};

}  // namespace

TEST_F(CambiosTest, OpensThenShowsTheUnitsAssetsReadOnly) {
    shell::ScreenRegistry reg;
    registerScreens(reg);
    EXPECT_TRUE(reg.has(QStringLiteral("af_cambios")));

    open();
    EXPECT_EQ(desk.menu.inputs, 1);
    EXPECT_EQ(screen->objectName(), QStringLiteral("af_cambios"));
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("KELDORA       MODULO : Activos Fijos"));
    EXPECT_EQ(child<QLabel>("LBL_TIT_FORM")->text(), QStringLiteral("MODIFICACIÓN DE ACTIVOS FIJOS") + QString(20, u' ') +
                                                         QStringLiteral(" MES APERTURADO ---> MARZO"));
    EXPECT_EQ(screen->mode(), 2);
    EXPECT_EQ(button("Cmd_edit")->text(), QStringLiteral("&Editar"));
    EXPECT_EQ(button("Cmd_edit")->toolTip(), QStringLiteral("Editar la descripcion"));
    // Before a unit is chosen there is no asset to act on, so only the unit box, the zoom and the
    // exit button are usable among the widgets checked here.
    for (const char* w : {"cmbunidad", "CMD_Zoom", "Cmd_exit"}) EXPECT_TRUE(enabled(w)) << w;
    for (const char* w : {"Cmd_edit", "cmd_save", "cmd_acta", "cmd_docalta", "CMD_CodBarra", "cmd_bof", "cmd_go",
                          "TxtCno_codigo", "Cmd_Bimagen", "txtDescrip"})
        EXPECT_FALSE(enabled(w)) << w;
    EXPECT_TRUE(child<QLabel>("imgMuestraCB")->isHidden());
    EXPECT_TRUE(child<QLineEdit>("TxtOrigen_")->isHidden());

    chooseUnit(0);
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-1")) << "the first asset in code order";
    EXPECT_FALSE(child<QLabel>("imgMuestraCB")->isHidden());
    EXPECT_TRUE(enabled("imgMuestraCB")) << "the barcode is drawn in its own colours, not greyed";
    EXPECT_FALSE(child<QLabel>("imgMuestra0")->pixmap().isNull());
    // The text joins the folder prefix given to saveAddition with the asset's code and the
    // upper-cased suffix of the chosen file: roble.png added for A-1 reads A-1.PNG.
    EXPECT_EQ(screen->storedPictureText(), QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\A-1.PNG"));
    EXPECT_EQ(screen->newAlta(), 1);
    EXPECT_EQ(screen->rubroOfTypes(), 14);
    expectBrowsing();

    screen->next();
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("B-2"));
    EXPECT_EQ(screen->storedPictureText(), QStringLiteral(".")) << "no picture: only the point";
    EXPECT_TRUE(child<QLabel>("imgMuestra0")->pixmap().isNull());
    EXPECT_TRUE(screen->picturePath().isEmpty());
    EXPECT_TRUE(enabled("cmd_acta"));
    screen->first();
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-1"));
    EXPECT_FALSE(enabled("cmd_bof"));
    EXPECT_TRUE(enabled("Cmd_edit"));

    // The go-to panel: a code not in the unit stays in the panel; a known one shows it.
    screen->openGoTo();
    EXPECT_FALSE(enabled("Cmd_edit"));
    // Lower case on purpose: the lookup distinguishes case, so b-2 is not found although B-2
    // belongs to the unit.
    child<QLineEdit>("TxtCno_codigob")->setText(QStringLiteral("b-2"));
    screen->acceptGoTo();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Activo no fué encontrado"));
    EXPECT_FALSE(child<QWidget>("Shp_go")->isHidden());
    child<QLineEdit>("TxtCno_codigob")->setText(QStringLiteral("B-2"));
    screen->acceptGoTo();
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("B-2"));
    EXPECT_TRUE(child<QWidget>("Shp_go")->isHidden());
    expectBrowsing();
    // Leaving the panel's code box looks the code up at once.
    screen->show();
    // Qt delivers focus changes only to widgets of a shown, active window, and processEvents()
    // lets the activation and the focus events arrive before the next step.
    screen->activateWindow();
    screen->openGoTo();
    child<QLineEdit>("TxtCno_codigob")->setText(QStringLiteral("A-1"));
    child<QLineEdit>("TxtCno_codigob")->setFocus();
    QApplication::processEvents();
    // The focus goes to the cancel button by Tab, without a click. The lookup must still run, so
    // the panel closes with A-1 on display and not as a cancelled search.
    button("Cmd_Cancel_go")->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-1"));
    EXPECT_TRUE(child<QWidget>("Shp_go")->isHidden());
    screen->openGoTo();
    screen->cancelGoTo();
    EXPECT_TRUE(enabled("Cmd_edit"));
    EXPECT_FALSE(enabled("cmd_save"));

    // Salir asks first; No keeps the screen.
    desk.msg.answers = {false};
    screen->exit();
    EXPECT_EQ(desk.menu.outputs, 0);
    leave();
    EXPECT_EQ(desk.menu.outputs, 1);
}

// Covers an asset that may change in full: which fields open, how the kind of goods locks and
// unlocks them, and how one save reaches the three tables. The month row added first is for March,
// the open month, and must come out with its 10000 untouched although the asset's value drops to
// 1000.
TEST_F(CambiosTest, FullChangeInTheOpenMonthRewritesTheTables) {
    year.add("AF_ITEMM", {{"NO_DISTR", 1}, {"CNO_CODIGO", "B-2"}, {"NO_MES", 3}, {"PROCESADO", "P"},
                          {"VAL_BS", dec("10000")}});
    open();
    chooseUnit(0);
    screen->next();   // B-2
    screen->edit();
    EXPECT_TRUE(screen->editing());
    EXPECT_EQ(screen->newAlta(), 1) << "a run of the open month does not close the asset";
    for (const char* w : {"cmbtipo_alta", "txtfe_rece", "Cmd_fecha", "Cmd_ufv", "Cmd_tc", "cmbmoneda", "txtval_bs",
                          "Cmd_Bsrubro", "Cmd_Asrubro", "Cmb_estado", "TxtCNo_placa", "Cmd_BNucleo",
                          "Cmd_Aubica", "Cmd_BrespoA", "txtDescrip", "Cmd_Bimagen", "CMD_Zoom", "cmd_save", "Cmd_exit"})
        EXPECT_TRUE(enabled(w)) << w;
    // New goods: the lives and the accumulated depreciation are locked from the start.
    for (const char* w : {"TxtCno_codigo", "cmbunidad", "txtno_rece", "Cmd_Brubro", "Cmd_Arubro", "txtvidutilm",
                          "txtda_bs", "txtUFV", "cmd_bof", "cmd_go", "Cmd_edit", "cmd_acta", "cmd_docalta", "CMD_CodBarra"})
        EXPECT_FALSE(enabled(w)) << w;
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("B-2")) << "the code stays, locked";

    // Used goods: lives and depreciation open, condition emptied; new goods lock them again.
    auto* kind = child<QComboBox>("cmbtipo_alta");
    kind->setCurrentIndex(1);
    screen->kindRules();
    EXPECT_TRUE(enabled("txtvidutilm"));
    EXPECT_TRUE(text("TxtEstado").isEmpty());
    // Going back to new goods does two things at once: it locks the lives and the depreciation
    // again and fills in NUEVO, with no condition chosen by the user.
    kind->setCurrentIndex(0);
    screen->kindRules();
    EXPECT_FALSE(enabled("txtda_bs"));
    EXPECT_EQ(text("TxtEstado"), QStringLiteral("NUEVO"));
    kind->setCurrentIndex(1);
    screen->kindRules();
    screen->chooseCondition(1);
    EXPECT_EQ(text("TxtEstado"), QStringLiteral("REGULAR"));

    // A refused save leaves the edit open.
    child<QLineEdit>("txtval_bs")->setText(QStringLiteral("0"));
    screen->save();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Ingrese valor inicial(unitario) "));
    EXPECT_TRUE(enabled("cmd_save"));

    child<QLineEdit>("txtval_bs")->setText(QStringLiteral("1,000.00"));
    child<QLineEdit>("txtda_bs")->setText(QStringLiteral("250.00"));
    // Filling a box by setText is not the same as a user leaving it, so the step that follows a
    // change of amount is called by hand, once both amounts are in.
    screen->leaveAmount();
    child<QLineEdit>("txtvidutilm")->setText(QStringLiteral("40"));
    child<QLineEdit>("txtvidrestm_h")->setText(QStringLiteral("30"));
    child<QPlainTextEdit>("txtDescrip")->setPlainText(QStringLiteral("  Portátil usada  "));
    // A type quick-added is filed under the shown category; no correlative changes.
    dialogs->adds[Catalog::Srubro] = {QStringLiteral("2")};
    screen->quickAdd(Catalog::Srubro);
    EXPECT_EQ(dialogs->contexts.back().rubro, 14);
    EXPECT_EQ(dialogs->contexts.back().rubroName, QStringLiteral("EQUIPOS DE COMPUTACIÓN"));
    EXPECT_EQ(text("TxtNom_srubro"), QStringLiteral("LAPTOPS"));
    EXPECT_EQ(text("txtcorreA"), QStringLiteral("00001"));
    dialogs->picks[Catalog::Ubica] = {QStringLiteral("1")};
    dialogs->picks[Catalog::Respo] = {QStringLiteral("7")};
    screen->pick(Catalog::Respo);

    desk.msg.entries.clear();
    // The messages are cleared beforehand because the next check compares the whole list, and the
    // earlier refusal would still be in it.
    desk.msg.answers = {false};   // no certificate
    screen->save();
    EXPECT_EQ(desk.msg.shown(), std::vector<QString>{QStringLiteral("ACTIVO FIJO  MODIFICADO")});
    const data::Record b = item("B-2");
    // The stored number is the position in the box plus one: index 1, used goods, is saved as 2.
    // The currency box follows the same rule, where index 0 becomes MONEDA 1.
    EXPECT_EQ(b.num("TIPO_ALTA"), Decimal(2));
    EXPECT_EQ(b.num("VAL_BS"), dec("1000"));
    // Dollars are derived from the bolivianos at the rate of the date and rounded only at the end:
    // 1000 / 6.971 = 143.4514..., stored as 143.45.
    EXPECT_EQ(b.num("VAL_SUS"), data::round2(Decimal::divide(dec("1000"), dec("6.971"), 8)));
    EXPECT_EQ(b.num("DA_BS"), dec("250"));
    EXPECT_EQ(b.num("NO_SRUBRO"), Decimal(2));
    EXPECT_EQ(b.num("NO_RESPO"), Decimal(7));
    EXPECT_EQ(b.num("VIDUTILM"), Decimal(40));
    EXPECT_EQ(b.num("VIDRESTM"), Decimal(30));
    EXPECT_EQ(b.str("ESTADO"), QStringLiteral("REGULAR"));
    EXPECT_EQ(b.str("DESCRIP"), QStringLiteral("Portátil usada"));
    EXPECT_EQ(b.str("CORRE"), QStringLiteral("00001"));
    EXPECT_EQ(b.num("NO_RUBRO"), Decimal(14));
    // The change must reach the other two tables as well: the additions row carries the new
    // description and the receipts row the new depreciation.
    for (const auto& r : year.rows(kAltas))
        if (r.str("CNO_CODIGO") == QLatin1String("B-2")) {
            EXPECT_EQ(r.str("DESCRIP"), QStringLiteral("Portátil usada"));
        }
    for (const auto& r : year.rows(kRecep))
        if (r.str("CNO_CODIGO") == QLatin1String("B-2")) {
            EXPECT_EQ(r.num("DA_BS"), dec("250"));
        }
    EXPECT_EQ(year.rows(QStringLiteral("AF_ITEMM"))[0].num("VAL_BS"), dec("10000"));
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-1")) << "the unit's first asset, not the saved one";
    expectBrowsing();

    // A-1 keeps its stored picture; the certificate is offered and previewed.
    screen->edit();
    EXPECT_FALSE(screen->pictureChosen());
    desk.msg.answers = {true};
    screen->save();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].layout, kActaLayout);
    // The certificate offered after a save is only previewed, whereas the one asked for with
    // printActa() is previewed and then printed.
    EXPECT_EQ(printed[0].out, print::Output::PreviewOnly);
    EXPECT_TRUE(printed[0].pdfText.contains(QStringLiteral("A-1"))) << printed[0].pdfText.toStdString();
    EXPECT_TRUE(printed[0].pdfText.contains(QStringLiteral("Escritorio de roble")));
    const data::Record a = item("A-1");
    EXPECT_EQ(a.str("NOM_IMAGE"), QStringLiteral("A-1"));
    EXPECT_EQ(a.str("EXT_IMAGE"), QStringLiteral("PNG"));
    EXPECT_EQ(a.str("NOM_IMAGEN"), QStringLiteral("A-1.PNG"));
    EXPECT_EQ(screen->picturePath(), QDir(year.images()).filePath(QStringLiteral("A-1.PNG")));
    leave();
}

// Two ways an asset becomes closed to a full change. A-1 carries NEW_ALTA 0 itself, so the screen
// knows it on display. B-2 still has 1 but owns a processed row for February, before the open
// month, which is noticed only when the edit starts.
TEST_F(CambiosTest, OlderAssetsChangeOnlyDescriptionAndPicture) {
    year.add("AF_ITEMM", {{"NO_DISTR", 1}, {"CNO_CODIGO", "B-2"}, {"NO_MES", 2}, {"PROCESADO", "S"}});
    setItem("A-1", {{"NEW_ALTA", 0}});
    open();
    chooseUnit(0);
    EXPECT_EQ(screen->rubroOfTypes(), 0) << "an asset that cannot change in full leaves the type category alone";
    screen->edit();
    EXPECT_EQ(screen->newAlta(), 0);
    for (const char* w : {"txtDescrip", "Cmd_Bimagen", "CMD_Zoom", "cmd_save", "Cmd_exit"}) EXPECT_TRUE(enabled(w)) << w;
    for (const char* w : {"cmbtipo_alta", "txtfe_rece", "txtval_bs", "Cmd_Bsrubro", "Cmd_BNucleo", "Cmd_Arespo",
                          "Cmb_estado", "TxtCNo_placa", "cmd_bof", "Cmd_edit", "cmd_acta", "TxtCno_codigo"})
        EXPECT_FALSE(enabled(w)) << w;
    // A new picture; a later cancelled choice keeps it pending.
    const QString photo = year.scratch(QStringLiteral("nueva.jpg"));
    savePng(photo, Qt::green);
    dialogs->pictures = {photo};
    screen->choosePicture();
    EXPECT_TRUE(screen->pictureChosen());
    // The picture queue held one path and is now empty, so this second choice returns an empty
    // name, as a cancelled file dialog does.
    screen->choosePicture();
    EXPECT_TRUE(screen->pictureChosen());
    child<QPlainTextEdit>("txtDescrip")->setPlainText(QStringLiteral("Escritorio restaurado"));
    screen->save();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("ACTIVO FIJO  MODIFICADO (Descripcion)"));
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-1")) << "the same asset again";
    const data::Record a = item("A-1");
    EXPECT_EQ(a.str("DESCRIP"), QStringLiteral("Escritorio restaurado"));
    // nueva.jpg is filed under the asset's code as A-1.JPG, and only the extension field follows
    // it. The name field still holds the roble.png of the addition; in a full change it becomes
    // code plus extension, as the test above checks.
    EXPECT_EQ(a.str("EXT_IMAGE"), QStringLiteral("JPG"));
    EXPECT_EQ(a.str("NOM_IMAGEN"), QStringLiteral("roble.png")) << "written only by a full change";
    EXPECT_EQ(a.num("NEW_ALTA"), Decimal(0));
    EXPECT_TRUE(QFile::exists(QDir(year.images()).filePath(QStringLiteral("A-1.JPG"))));
    EXPECT_TRUE(QFile::exists(QDir(year.images()).filePath(QStringLiteral("A-1.PNG")))) << "the old file stays";
    expectBrowsing();

    // B-2 was added in the open month but lived through a closed one; a blank description is written blank.
    screen->next();
    // Still 1 while B-2 is only shown. The edit() below looks at its months and turns it to 0,
    // which is why the two values are checked on either side of that call.
    EXPECT_EQ(screen->newAlta(), 1);
    screen->edit();
    EXPECT_EQ(screen->newAlta(), 0);
    EXPECT_FALSE(enabled("cmbtipo_alta"));
    EXPECT_FALSE(screen->pictureChosen()) << "every edit starts with no new picture";
    child<QPlainTextEdit>("txtDescrip")->clear();
    screen->save();
    EXPECT_TRUE(item("B-2").str("DESCRIP").isEmpty());
    EXPECT_TRUE(item("B-2").str("EXT_IMAGE").isEmpty());
    for (const auto& r : year.rows(kAltas))
        if (r.str("CNO_CODIGO") == QLatin1String("B-2")) {
            EXPECT_TRUE(r.str("DESCRIP").isEmpty());
        }

    // A group addition is refused; with every month closed Editar is refused before anything else.
    setItem("B-2", {{"GRUPO", 2}});
    screen->first();
    // Going to A-1 and back displays B-2 again after its row was changed behind the screen.
    screen->next();
    screen->edit();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Las altas en forma grupal(mas de uno), no pueden editarse"));
    EXPECT_FALSE(screen->editing());
    {
        // The inner block closes the control table before the screen is used again. B-2 is still a
        // group addition at this point, so getting the message about closed months proves that
        // this check comes before the one on groups.
        auto ctrlm = year.open(kCtrlm);
        for (int rec : ctrlm->scan()) ctrlm->replace(rec, {{"PROCESADO", QStringLiteral("S")}});
    }
    screen->edit();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("!!!ERROR Todos los meses fueron ya cerrados"));
    leave();
}

TEST_F(CambiosTest, PrintsOfTheShownAssetToPdf) {
    open();
    chooseUnit(0);
    desk.msg.answers = {true, true, true};
    screen->printActa();
    screen->printDocAlta();
    screen->printLabel();
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed[0].layout, kActaLayout);
    EXPECT_EQ(printed[0].out, print::Output::PreviewThenPrint);
    for (const char* want : {"ACTA DE RECEPCIÓN Y ENTREGA DE ACTIVO FIJO", "A-1", "Escritorio de roble",
                             "En la ciudad de La Paz en fecha 11/03/2026", "ENTREGUE CONFORME", "JUAN PEREZ"})
        EXPECT_TRUE(printed[0].pdfText.contains(QString::fromUtf8(want))) << want << "\n" << printed[0].pdfText.toStdString();
    EXPECT_EQ(printed[1].layout, kDocAltaLayout);
    // The 2 is the receipt number the fixture gave A-1, so this also proves that the document
    // belongs to the asset shown and not to B-2.
    for (const char* want : {"DOCUMENTO DE ALTA DE ACTIVO FIJO", "Nro. de Alta: 2", "10,000.00", "1,434.46", "GERENTE GENERAL"})
        EXPECT_TRUE(printed[1].pdfText.contains(QString::fromUtf8(want))) << want << "\n" << printed[1].pdfText.toStdString();
    EXPECT_EQ(printed[2].layout, kLabelLayout);

    // During an edit the prints are disabled; the modification titles of a year without an open month.
    screen->edit();
    EXPECT_FALSE(enabled("cmd_acta"));
    EXPECT_FALSE(enabled("CMD_CodBarra"));
    leave();

    struct TitleCase {
        const char* states;   // PROCESADO of the twelve months
        const char* status;
    };
    // All N means the year was never opened. SS followed by N has closed months but no open one,
    // so the year reads as closed. In the third case the fifth letter marks May as open; it is a
    // lower-case p and the name is stored as " mayo ", so the title must ignore case, trim the
    // name and put it in capitals.
    for (const TitleCase& c : {TitleCase{"NNNNNNNNNNNN", " GESTION ---> NO FUE APERTURADA"},
                               TitleCase{"SSNNNNNNNNNN", " GESTION ---> CERRADA"},
                               TitleCase{"SSSSpNNNNNNN", " MES APERTURADO ---> MAYO"}}) {
        auto ctrlm = year.open(kCtrlm);
        const auto rows = ctrlm->scan();
        // Every row is rewritten in each round, so no state is carried over from the case before.
        // Letters are matched to months by scan order, and the string must have a letter for each
        // row.
        for (std::size_t i = 0; i < rows.size(); ++i)
            ctrlm->replace(rows[i], {{"PROCESADO", QString(QChar::fromLatin1(c.states[i]))},
                                     {"NOM_MES", i == 4 ? QStringLiteral(" mayo ") : ctrlm->read(rows[i]).str("NOM_MES")}});
        EXPECT_EQ(modificationTitle(*ctrlm),
                  QStringLiteral("MODIFICACIÓN DE ACTIVOS FIJOS") + QString(20, u' ') + QString::fromLatin1(c.status));
    }
}

namespace {

// Sets fields of an asset's rows in the three tables (those each table has).
void setRows(const YearFolder& y, const char* code, const std::vector<std::pair<QString, data::Value>>& f) {
    for (const QString& name : {kItems, kAltas, kRecep}) {
        auto t = y.open(name);
        // The three tables do not share all their fields, so the list is cut down for each one to
        // the fields its blank record has. Callers can then pass one list for the whole asset.
        std::vector<std::pair<QString, data::Value>> own;
        for (const auto& p : f)
            if (t->blank().has(p.first)) own.push_back(p);
        for (int rec : t->scan())
            if (t->read(rec).str("CNO_CODIGO").trimmed() == QLatin1String(code)) t->replace(rec, own);
    }
}

// Rows come in the fixed order items, additions, receipts, and callers index by it: [1] is the
// additions row. Deleted rows are left out, so the positions shift once an asset has been removed
// from one of the tables.
std::vector<data::Record> rowsOf(const YearFolder& y, const char* code) {
    std::vector<data::Record> out;
    for (const QString& name : {kItems, kAltas, kRecep})
        for (const auto& r : y.rows(name))
            if (r.str("CNO_CODIGO").trimmed() == QLatin1String(code)) out.push_back(r);
    return out;
}

}  // namespace

TEST_F(CambiosTest, PassingThroughTheFieldsChangesNothing) {
    // B-2 recorded as used goods in good condition, 1000 $us at the date's rate.
    setRows(year, "B-2", {{"MONEDA", 2}, {"VAL_SUS", dec("1000")}, {"VAL_BS", dec("6971")},
                          {"VALORINIS", dec("1000")}, {"VALORINI", dec("6971")}, {"DA_SUS", Decimal(0)},
                          {"DA_BS", Decimal(0)}, {"DEPACUMS", Decimal(0)}, {"DEPACUM", Decimal(0)},
                          {"TIPO_ALTA", 2}, {"ESTADO", QStringLiteral("BUENO")}});
    // The amounts were set to agree with the rate, 1000 x 6.971 = 6971, so converting them again
    // on save gives the same figures and any difference found later is a real change.
    const auto before = rowsOf(year, "B-2");
    ASSERT_EQ(before.size(), 3u);
    open();
    chooseUnit(0);
    screen->next();
    EXPECT_EQ(child<QLabel>("lbl_vi")->text(), QStringLiteral("Valor Inicial  (USD)"));
    screen->edit();
    EXPECT_TRUE(enabled("txtvidutilm")) << "used goods: the lives are open from the start";
    // Leaving the type of addition and the currency on their values.
    desk.msg.entries.clear();
    // Called with the kind unchanged, this must leave the condition BUENO alone; only a real
    // change of kind empties it, as the end of this test shows. Likewise leaving the currency on
    // its value must neither ask nor convert.
    screen->kindRules();
    EXPECT_TRUE(screen->leaveCurrency());
    EXPECT_TRUE(desk.msg.shown().empty());
    EXPECT_EQ(text("TxtEstado"), QStringLiteral("BUENO"));
    EXPECT_EQ(child<QComboBox>("cmbmoneda")->currentIndex(), 1);
    EXPECT_EQ(text("txtval_bs"), QStringLiteral("1,000.00"));
    desk.msg.answers = {false};
    screen->save();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("ACTIVO FIJO  MODIFICADO"));
    const auto after = rowsOf(year, "B-2");
    ASSERT_EQ(after.size(), 3u);
    // Compares every field of the three rows by position, so a field added to a table is covered
    // without touching this test. The failure text names the table, the field and both values.
    for (std::size_t t = 0; t < 3; ++t)
        for (int i = 0; i < before[t].size(); ++i)
            EXPECT_TRUE(before[t].at(i) == after[t].at(i))
                << "table " << t << " field " << before[t].def()->fields[static_cast<std::size_t>(i)].name.toStdString()
                << ": " << before[t].at(i).toString().toStdString() << " -> " << after[t].at(i).toString().toStdString();

    // Choosing bolivianos converts the amounts at the purchase date's rate.
    screen->next();
    // The save above put the unit's first asset, A-1, back on display, so the step just before
    // this one was needed to return to B-2.
    screen->edit();
    child<QComboBox>("cmbmoneda")->setCurrentIndex(0);
    EXPECT_TRUE(screen->chooseCurrency());
    // 1,000.00 dollars x 6.971 = 6,971.00 bolivianos, the same figure as stored, so the later
    // checks find VAL_BS and VAL_SUS unchanged and only MONEDA different.
    EXPECT_EQ(text("txtval_bs"), QStringLiteral("6,971.00"));
    EXPECT_EQ(child<QLabel>("lbl_vi")->text(), QStringLiteral("Valor Inicial  (Bs)"));
    // A used asset needs its condition.
    child<QComboBox>("cmbtipo_alta")->setCurrentIndex(0);
    screen->kindRules();
    EXPECT_EQ(text("TxtEstado"), QStringLiteral("NUEVO"));
    child<QComboBox>("cmbtipo_alta")->setCurrentIndex(1);
    screen->kindRules();
    EXPECT_TRUE(text("TxtEstado").isEmpty()) << "the type changed to one without a condition";
    screen->save();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Seleccione el estado del bien "));
    screen->chooseCondition(0);
    desk.msg.answers = {false};
    screen->save();
    const data::Record b = item("B-2");
    EXPECT_EQ(b.num("MONEDA"), Decimal(1));
    EXPECT_EQ(b.num("VAL_BS"), dec("6971"));
    EXPECT_EQ(b.num("VAL_SUS"), dec("1000"));
    EXPECT_EQ(b.str("ESTADO"), QStringLiteral("BUENO"));
    leave();
}

TEST_F(CambiosTest, AssetChangedOrDisposedElsewhereDuringTheEdit) {
    open();
    chooseUnit(0);
    screen->next();   // B-2
    screen->edit();
    // The edit empties the very field that is about to be changed elsewhere: were the save to go
    // through, the other station's plate would be lost.
    child<QLineEdit>("TxtCNo_placa")->clear();
    // Another workstation sets the plate meanwhile.
    setItem("B-2", {{"CNO_PLACA", QStringLiteral("XY-123")}});
    // Index 1 is the additions row. It is kept to prove at the end that the refused save did not
    // touch it.
    const auto altasBefore = rowsOf(year, "B-2")[1];
    desk.msg.entries.clear();
    screen->save();
    ASSERT_EQ(desk.msg.shown().size(), 1u);
    EXPECT_TRUE(desk.msg.lastShown().contains(QStringLiteral("fue modificado en otra estación"))) << desk.msg.lastShown().toStdString();
    EXPECT_EQ(item("B-2").str("CNO_PLACA"), QStringLiteral("XY-123"));
    EXPECT_FALSE(screen->editing());
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("B-2"));
    EXPECT_EQ(text("TxtCNo_placa"), QStringLiteral("XY-123")) << "the screen shows the stored values again";
    expectBrowsing();

    // Disposed of elsewhere: refused, nothing written, the journal row as it was.
    screen->edit();
    child<QPlainTextEdit>("txtDescrip")->setPlainText(QStringLiteral("Otra"));
    // Only the items and receipts rows are deleted. The additions row remains, and it is there
    // that a save written halfway, before the refusal, would show.
    for (const QString& name : {kItems, kRecep}) {
        auto t = year.open(name);
        for (int rec : t->scan())
            if (t->read(rec).str("CNO_CODIGO") == QLatin1String("B-2")) t->markDeleted(rec);
    }
    desk.msg.entries.clear();
    screen->save();
    EXPECT_TRUE(desk.msg.lastShown().contains(QStringLiteral("ya no existe"))) << desk.msg.lastShown().toStdString();
    for (const auto& s : desk.msg.shown()) EXPECT_NE(s, QStringLiteral("ACTIVO FIJO  MODIFICADO"));
    const auto journal = rowsOf(year, "B-2");
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].str("DESCRIP"), altasBefore.str("DESCRIP"));
    // The edited asset has gone, so the screen cannot show it again, as it did after the conflict
    // above, and falls back to the first asset of the unit.
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-1"));
    leave();
}

TEST_F(CambiosTest, EnterInTheGoToBoxActsAsLeavingIt) {
    // The real messenger is used because the point is a visible message window and the key press
    // that opened it; the scripted one only records texts. It is set before open(), and must be
    // replaced before leave(), which scripts its answer on desk.msg.
    shell::QtMessenger qt;
    desk.session.messenger = &qt;
    open();
    chooseUnit(0);
    screen->show();
    screen->activateWindow();
    screen->openGoTo();
    auto* box = child<QLineEdit>("TxtCno_codigob");
    box->setFocus();
    QApplication::processEvents();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The box is still empty, so this Enter brings up the request for a code. sendEvent delivers
    // the key at once, and the two rounds of processEvents() after it let queued events run that
    // might take the message down again.
    QApplication::sendEvent(box, &enter);
    QApplication::processEvents();
    QApplication::processEvents();
    bool shown = false;
    // The message is searched for among all widgets of the application by its visible text, so the
    // test does not depend on which window holds it.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() && l->text().contains(QStringLiteral("Ingrese el Código")))
            shown = true;
    EXPECT_TRUE(shown) << "the message stays up after the Enter that brought it";
    // Takes the first message down before the second try, in which the same key event, now with a
    // code in the box, has to find the asset and close the panel.
    qt.clearWait();
    box->setText(QStringLiteral("B-2"));
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("B-2"));
    EXPECT_TRUE(child<QWidget>("Shp_go")->isHidden());
    desk.session.messenger = &desk.msg;
    leave();
}
