// The modification screen af_cambios driven through its widgets, offscreen,
// with scripted dialogs; its prints rendered to PDF.
#include "AssetsFixture.h"
#include "assets/Assets.h"
#include "assets/CambiosScreen.h"
#include "assets/Documents.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <deque>
#include <map>

using namespace assets;
using namespace assets::test;

namespace {

// Each catalog has its own queue of scripted answers, filled by the test before it triggers the
// dialog and consumed from the front. picks and adds are separate, so a pick and a quick add on
// the same catalog do not take each other's answers. contexts is shared by both calls, so
// contexts.back() is what the screen passed to the latest of either.
struct Dialogs : FormDialogs {
    std::map<Catalog, std::deque<QString>> picks, adds;
    std::vector<DialogContext> contexts;
    std::deque<QString> pictures;
    // The queue comes by reference so that an answer is used up once given. The empty test must
    // come first, because front() on an empty deque is undefined; an exhausted queue answers "*",
    // the value quickAdd below treats as nothing chosen.
    QString next(std::deque<QString>& q) {
        if (q.empty()) return QStringLiteral("*");
        QString r = q.front();
        q.pop_front();
        return r;
    }
    QString pick(Catalog c, const DialogContext& ctx, FormTables&, QWidget*) override {
        contexts.push_back(ctx);
        // operator[] creates an empty queue for a catalog the test did not script, so such a pick
        // answers "*" instead of failing.
        return next(picks[c]);
    }
    QString quickAdd(Catalog c, const DialogContext& ctx, FormTables& t, QWidget*) override {
        contexts.push_back(ctx);
        const QString r = next(adds[c]);
        if (c == Catalog::Srubro && r != QLatin1String("*")) {   // the dialog appends the type it returns
            // The screen gets back just the number, so the row must already be in the table for
            // its name to be found. With "2" scripted and category 14 in the context, the row (14,
            // 2, LAPTOPS) is appended before "2" is returned.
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
    // An exhausted picture queue answers an empty string, the way a cancelled file dialog does.
    // Going through next() alone would return "*", which would look like a file name.
    QString pictureFile(const QString&, QWidget*) override { return pictures.empty() ? QString() : next(pictures); }
    void showPicture(const QString&, QWidget*) override {}
};

// What a test can check of one print once the screen has handed it over: the layout asked for,
// whether it was to be previewed or printed, and the words on the page.
struct Printed {
    QString layout;
    print::Output out;
    QString pdfText;
};

// pdftotext writes to standard output ("-"), and simplified() turns each run of blanks and line
// breaks into one space. An expected phrase therefore matches however wide the column gaps are,
// but positions on the page are lost. A failed run is recorded without stopping the test, since
// ASSERT_ macros cannot be used in a function that returns a value.
QString pdfText(const QString& pdf) {
    QString out;
    EXPECT_EQ(testsupport::run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &out), 0);
    return out.simplified();
}

// Qt picks the file format from the suffix of the path, so a name ending in .jpg gives a real JPEG
// in spite of the function's name. A failed ASSERT here leaves just this helper; the caller goes
// on.
void savePng(const QString& path, Qt::GlobalColor c) {
    QImage img(16, 12, QImage::Format_RGB32);
    img.fill(c);
    ASSERT_TRUE(img.save(path));
}

class CambiosTest : public ::testing::Test {
protected:
    // B-2 is saved before A-1 on purpose of the order checks: register order and code order
    // differ, so a screen that shows A-1 first has sorted. B-2 keeps correlative 00001 from the
    // default entry and A-1 takes 00002. Changing these values breaks expectations in the tests
    // below.
    CambiosTest() : desk(year) {
        // Two assets of unit 1 added in March, the first with a picture.
        AssetEntry b = goodEntry();
        b.code = QStringLiteral("B-2");
        add(b);
        AssetEntry a = goodEntry();
        a.code = QStringLiteral("A-1");
        a.receipt = 2;
        a.corre1 = a.corre2 = QStringLiteral("00002");
        a.description = QStringLiteral("Escritorio de roble");
        // The photo lies in the scratch folder, outside the image folder, so finding A-1.PNG in
        // the image folder later shows that saving the addition copied and renamed it.
        const QString photo = year.scratch(QStringLiteral("roble.png"));
        savePng(photo, Qt::red);
        a.picture = photo;
        add(a);
    }
    // Assets are created through the real saveAddition, so the items, additions and receptions
    // rows agree with each other as they would in use. The tables are held by pointers local to
    // this call and are released on return, before a screen opens. year.images() is the folder on
    // disk, while the backslash path is the text that storedPictureText() later shows in front of
    // the file name.
    void add(const AssetEntry& e) {
        auto items = year.open(kItems), altas = year.open(kAltas), recep = year.open(kRecep),
             bajas = year.open(kBajas);
        auto r = saveAddition(SaveTables{*items, *altas, *recep, *bajas}, e, year.images(),
                              QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\"), data::sleepingWait());
        ASSERT_TRUE(std::holds_alternative<SavedAddition>(r));
    }
    // Changes fields behind the screen's back, directly in the items table. A screen already
    // showing the asset has to load it again before it can see the change; a code that is not in
    // the table changes nothing.
    void setItem(const char* code, std::vector<std::pair<QString, data::Value>> f) {
        auto items = year.open(kItems);
        for (int rec : items->scan())
            if (items->read(rec).str("CNO_CODIGO") == QLatin1String(code)) items->replace(rec, f);
    }
    // Reads through the year folder and not through the screen, so the checks see what was stored
    // and not what the widgets show. A code that is not found records a failure and gives a blank
    // record, which lets the test run on.
    data::Record item(const char* code) {
        for (const auto& r : year.rows(kItems))
            if (r.str("CNO_CODIGO") == QLatin1String(code)) return r;
        ADD_FAILURE() << code;
        return {};
    }

    // Builds the screen with scripted dialogs and a printer that writes PDF files, both installed
    // before start(). The raw dialogs pointer is taken before ownership moves to the screen, so it
    // may be used only while the screen keeps that object.
    CambiosScreen* open() {
        auto ctx = desk.context();
        screen = new CambiosScreen(ctx);
        auto d = std::make_unique<Dialogs>();
        dialogs = d.get();
        screen->setDialogs(std::move(d));
        // Takes the place of the printer: the real layout is loaded and rendered with the rows and
        // variables the screen supplies, so a broken layout or a missing variable shows up in the
        // text. The result goes back to the screen as a print result would.
        screen->setPrinter([this](const QString& layout, const print::RowSource& rows, const print::Variables& v,
                                  print::Output o) {
            print::Report report = print::Report::load(layout);
            EXPECT_TRUE(report.ok()) << report.error().toStdString();
            report.setVariables(v);
            // printed.size() is read before the new entry is pushed, so the first print ends in
            // -0.pdf and the second in -1.pdf, and two prints of one layout do not share a file.
            const QString pdf = pdfFolder.file(QStringLiteral("%1-%2.pdf").arg(layout).arg(printed.size()));
            const print::Result r = print::renderPdf(report, rows, pdf);
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            printed.push_back({layout, o, pdfText(pdf)});
            // With the variable set to a folder, the PDF outlives the temporary folder and can be
            // looked at. QFile::copy does not overwrite, so a file kept from an earlier run stays
            // as it was.
            if (qEnvironmentVariableIsSet("ASSETS_KEEP_PDF"))
                QFile::copy(pdf, qEnvironmentVariable("ASSETS_KEEP_PDF") + QLatin1Char('/') + QFileInfo(pdf).fileName());
            return r;
        });
        EXPECT_TRUE(screen->start());
        return screen;
    }
    // Looks a widget up by object name and by type; a name that exists with another type also
    // gives null and is reported with the name.
    template <typename W>
    W* child(const char* name) {
        W* w = screen->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }
    // Asks for a plain QWidget so that one helper serves buttons, boxes and edits alike.
    // isEnabled() is also false when a parent is disabled.
    bool enabled(const char* name) { return child<QWidget>(name)->isEnabled(); }
    QString text(const char* name) { return child<QLineEdit>(name)->text(); }
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the screen's handler is called directly with the same index.
    void chooseUnit(int index) {
        child<QComboBox>("cmbunidad")->setCurrentIndex(index);
        screen->chooseUnit(index);
    }
    // The state with an asset shown and no edit or go-to panel open: navigation, prints and Editar
    // are on, the fields and the unit list are locked. It expects cmd_bof enabled, so it does not
    // hold right after first(), which turns that button off.
    void expectBrowsing() {
        for (const char* b : {"cmd_bof", "cmd_skip_", "cmd_go", "cmd_skip", "cmd_eof", "Cmd_edit", "cmd_acta",
                              "cmd_docalta", "CMD_CodBarra", "Cmd_exit", "CMD_Zoom"})
            EXPECT_TRUE(enabled(b)) << b;
        for (const char* b : {"cmd_save", "cmbtipo_alta", "txtDescrip", "Cmd_Bimagen", "TxtCno_codigo", "cmbunidad"})
            EXPECT_FALSE(enabled(b)) << b;
    }
    // Ends a test by answering Yes to the exit question. The assignment replaces answers left over
    // from earlier steps, so a stale No cannot keep the screen open.
    void leave() {
        desk.msg.answers = {true};
        screen->exit();
    }

    // Must stay declared above desk: members are initialised in declaration order, and desk is
    // built from this folder.
    YearFolder year;
    Desk desk;
    testsupport::TempFolder pdfFolder;
    CambiosScreen* screen = nullptr;
    Dialogs* dialogs = nullptr;
    std::vector<Printed> printed;
};

}  // namespace

// Covers everything that does not write: start, choice of a unit, navigation, the go-to panel and
// leaving.
TEST_F(CambiosTest, OpensThenShowsTheUnitsAssetsReadOnly) {
    shell::ScreenRegistry reg;
    registerScreens(reg);
    EXPECT_TRUE(reg.has(QStringLiteral("af_cambios")));

    open();
    // inputs counts the screens that reported their opening to the menu and outputs those that
    // reported leaving. The end of this test relies on the pair: outputs stays 0 after a No and
    // becomes 1 after a Yes.
    EXPECT_EQ(desk.menu.inputs, 1);
    EXPECT_EQ(screen->objectName(), QStringLiteral("af_cambios"));
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("KELDORA       MODULO : Activos Fijos"));
    // The status text brings its own leading blank, so 21 blanks in all separate the two halves of
    // the title.
    EXPECT_EQ(child<QLabel>("LBL_TIT_FORM")->text(), QStringLiteral("MODIFICACIÓN DE ACTIVOS FIJOS") + QString(20, u' ') +
                                                         QStringLiteral(" MES APERTURADO ---> MARZO"));
    EXPECT_EQ(screen->mode(), 2);
    EXPECT_EQ(button("Cmd_edit")->text(), QStringLiteral("&Editar"));
    EXPECT_EQ(button("Cmd_edit")->toolTip(), QStringLiteral("Editar la descripcion"));
    for (const char* w : {"cmbunidad", "CMD_Zoom", "Cmd_exit"}) EXPECT_TRUE(enabled(w)) << w;
    for (const char* w : {"Cmd_edit", "cmd_save", "cmd_acta", "cmd_docalta", "CMD_CodBarra", "cmd_bof", "cmd_go",
                          "TxtCno_codigo", "Cmd_Bimagen", "txtDescrip"})
        EXPECT_FALSE(enabled(w)) << w;
    // isHidden() reads the widget's own flag and does not depend on the window being on screen,
    // which isVisible() would.
    EXPECT_TRUE(child<QLabel>("imgMuestraCB")->isHidden());
    EXPECT_TRUE(child<QLineEdit>("TxtOrigen_")->isHidden());

    chooseUnit(0);
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-1")) << "the first asset in code order";
    EXPECT_FALSE(child<QLabel>("imgMuestraCB")->isHidden());
    EXPECT_FALSE(child<QLabel>("imgMuestra0")->pixmap().isNull());
    // The name is built from the asset's code and the extension in capitals: roble.png was given,
    // A-1.PNG is stored.
    EXPECT_EQ(screen->storedPictureText(), QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\A-1.PNG"));
    // 1 marks an asset that can still be changed in full, and only then are the types of its
    // category loaded, here category 14. The test of older assets shows the opposite pair, with 0
    // for the category.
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
    // The same letters in lower case are refused, so the lookup distinguishes case. B-2 does exist
    // in this unit.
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
    screen->activateWindow();
    screen->openGoTo();
    child<QLineEdit>("TxtCno_codigob")->setText(QStringLiteral("A-1"));
    // The box must really hold the focus first, otherwise moving to the next control would not
    // count as leaving it. The events are processed after each move so that the lookup has run
    // before the checks. It runs even though the focus goes to the panel's cancel button.
    child<QLineEdit>("TxtCno_codigob")->setFocus();
    QApplication::processEvents();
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

// B-2 goes through a full change with new values and is read back from the tables; A-1 is then
// saved unchanged to check the stored picture and the certificate.
TEST_F(CambiosTest, FullChangeInTheOpenMonthRewritesTheTables) {
    // The monthly row lies in March, the open month, and is marked P, so B-2 stays fully editable.
    // Its value of 10000 also serves as a marker: the save further down must leave this row alone.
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
    // Index 0 is new goods and index 1 used goods. kindRules() is called by hand after each index
    // so that the locks and the condition follow the kind.
    kind->setCurrentIndex(1);
    screen->kindRules();
    EXPECT_TRUE(enabled("txtvidutilm"));
    EXPECT_TRUE(text("TxtEstado").isEmpty());
    kind->setCurrentIndex(0);
    screen->kindRules();
    EXPECT_FALSE(enabled("txtda_bs"));
    EXPECT_EQ(text("TxtEstado"), QStringLiteral("NUEVO"));
    kind->setCurrentIndex(1);
    screen->kindRules();
    // Going over to used goods has emptied the condition, so one has to be chosen before the save.
    screen->chooseCondition(1);
    EXPECT_EQ(text("TxtEstado"), QStringLiteral("REGULAR"));

    // A refused save leaves the edit open.
    child<QLineEdit>("txtval_bs")->setText(QStringLiteral("0"));
    screen->save();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Ingrese valor inicial(unitario) "));
    EXPECT_TRUE(enabled("cmd_save"));

    // The box takes the thousands comma, and 1,000.00 is stored as 1000. leaveAmount() is called
    // because setText() does not move the focus.
    child<QLineEdit>("txtval_bs")->setText(QStringLiteral("1,000.00"));
    child<QLineEdit>("txtda_bs")->setText(QStringLiteral("250.00"));
    screen->leaveAmount();
    child<QLineEdit>("txtvidutilm")->setText(QStringLiteral("40"));
    child<QLineEdit>("txtvidrestm_h")->setText(QStringLiteral("30"));
    // The blanks around the text are there to be trimmed: the tables must hold the description
    // without them.
    child<QPlainTextEdit>("txtDescrip")->setPlainText(QStringLiteral("  Portátil usada  "));
    // A type quick-added is filed under the shown category; no correlative changes.
    dialogs->adds[Catalog::Srubro] = {QStringLiteral("2")};
    screen->quickAddType();
    EXPECT_EQ(dialogs->contexts.back().rubro, 14);
    EXPECT_EQ(dialogs->contexts.back().rubroName, QStringLiteral("EQUIPOS DE COMPUTACIÓN"));
    EXPECT_EQ(text("TxtNom_srubro"), QStringLiteral("LAPTOPS"));
    EXPECT_EQ(text("txtcorreA"), QStringLiteral("00001"));
    dialogs->picks[Catalog::Ubica] = {QStringLiteral("1")};
    dialogs->picks[Catalog::Respo] = {QStringLiteral("7")};
    screen->pick(Catalog::Respo);

    // Earlier notices are dropped so that shown() can be compared whole: the save must give this
    // one notice and no other. The certificate question is answered through answers and does not
    // count as a notice.
    desk.msg.entries.clear();
    desk.msg.answers = {false};   // no certificate
    screen->save();
    EXPECT_EQ(desk.msg.shown(), std::vector<QString>{QStringLiteral("ACTIVO FIJO  MODIFICADO")});
    const data::Record b = item("B-2");
    // Used goods, index 1 in the list, are stored as 2.
    EXPECT_EQ(b.num("TIPO_ALTA"), Decimal(2));
    EXPECT_EQ(b.num("VAL_BS"), dec("1000"));
    // The dollar value follows the new amount: 1000 / 6.971 is worked out to eight decimals,
    // 143.45144168, and then rounded to 143.45.
    EXPECT_EQ(b.num("VAL_SUS"), data::round2(Decimal::divide(dec("1000"), dec("6.971"), 8)));
    EXPECT_EQ(b.num("DA_BS"), dec("250"));
    EXPECT_EQ(b.num("NO_SRUBRO"), Decimal(2));
    EXPECT_EQ(b.num("NO_RESPO"), Decimal(7));
    EXPECT_EQ(b.num("VIDUTILM"), Decimal(40));
    EXPECT_EQ(b.num("VIDRESTM"), Decimal(30));
    EXPECT_EQ(b.str("ESTADO"), QStringLiteral("REGULAR"));
    EXPECT_EQ(b.str("DESCRIP"), QStringLiteral("Portátil usada"));
    // Changing the type within the category keeps both the correlative and the category.
    EXPECT_EQ(b.str("CORRE"), QStringLiteral("00001"));
    EXPECT_EQ(b.num("NO_RUBRO"), Decimal(14));
    // The full change must also reach the additions and receptions tables, which hold their own
    // rows for the asset. Each loop looks at a different field, so between them they cover the
    // text and the amounts.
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
    // The certificate offered after a save is just previewed, while the cmd_acta button asks for
    // PreviewThenPrint, as the print test checks.
    EXPECT_EQ(printed[0].out, print::Output::PreviewOnly);
    EXPECT_TRUE(printed[0].pdfText.contains(QStringLiteral("A-1"))) << printed[0].pdfText.toStdString();
    EXPECT_TRUE(printed[0].pdfText.contains(QStringLiteral("Escritorio de roble")));
    const data::Record a = item("A-1");
    EXPECT_EQ(a.str("NOM_IMAGE"), QStringLiteral("A-1"));
    EXPECT_EQ(a.str("EXT_IMAGE"), QStringLiteral("PNG"));
    // This field still held the source name roble.png from the addition. The full change rewrites
    // it from name and extension, A-1 and PNG, even with no new picture.
    EXPECT_EQ(a.str("NOM_IMAGEN"), QStringLiteral("A-1.PNG"));
    EXPECT_EQ(screen->picturePath(), QDir(year.images()).filePath(QStringLiteral("A-1.PNG")));
    leave();
}

// Two ways for an asset to lose the full change are set up: B-2 has a monthly row in February, a
// closed month, and A-1 has its NEW_ALTA flag at 0. Both are written before open(), so the screen
// finds them on its first load.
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
    // One file is queued for two calls. The first choosePicture() takes it; the second finds the
    // queue empty and gets the empty string of a cancelled dialog, which must not undo the first
    // choice.
    dialogs->pictures = {photo};
    screen->choosePicture();
    EXPECT_TRUE(screen->pictureChosen());
    screen->choosePicture();
    EXPECT_TRUE(screen->pictureChosen());
    child<QPlainTextEdit>("txtDescrip")->setPlainText(QStringLiteral("Escritorio restaurado"));
    screen->save();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("ACTIVO FIJO  MODIFICADO (Descripcion)"));
    EXPECT_EQ(text("TxtCno_codigo"), QStringLiteral("A-1")) << "the same asset again";
    const data::Record a = item("A-1");
    EXPECT_EQ(a.str("DESCRIP"), QStringLiteral("Escritorio restaurado"));
    // The extension follows the new file, again in capitals, so the picture is stored under a
    // second name, A-1.JPG, beside the earlier A-1.PNG.
    EXPECT_EQ(a.str("EXT_IMAGE"), QStringLiteral("JPG"));
    EXPECT_EQ(a.str("NOM_IMAGEN"), QStringLiteral("roble.png")) << "written only by a full change";
    EXPECT_EQ(a.num("NEW_ALTA"), Decimal(0));
    EXPECT_TRUE(QFile::exists(QDir(year.images()).filePath(QStringLiteral("A-1.JPG"))));
    EXPECT_TRUE(QFile::exists(QDir(year.images()).filePath(QStringLiteral("A-1.PNG")))) << "the old file stays";
    expectBrowsing();

    // B-2 was added in the open month but lived through a closed one; a blank description is written blank.
    screen->next();
    // While browsing, the value is still the one stored with the asset. edit() then looks at the
    // monthly rows, finds February closed and lowers it to 0. In the full-change test the row of
    // the open month left it at 1.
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
    // The screen still holds B-2 as it was before setItem(). Moving away and back loads the row
    // again, and with it the new GRUPO value of 2.
    screen->first();
    screen->next();
    screen->edit();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Las altas en forma grupal(mas de uno), no pueden editarse"));
    EXPECT_FALSE(screen->editing());
    {
        // The inner block releases the table before edit() reads the months. B-2 is still shown
        // with its group of 2, which alone would be refused, so getting the message about closed
        // months proves that the month check comes first.
        auto ctrlm = year.open(kCtrlm);
        for (int rec : ctrlm->scan()) ctrlm->replace(rec, {{"PROCESADO", QStringLiteral("S")}});
    }
    screen->edit();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("!!!ERROR Todos los meses fueron ya cerrados"));
    leave();
}

// The three prints are started from their buttons' handlers without an edit, and the words are
// looked for in the rendered PDF. The last part leaves the screen and checks the title directly
// against the month table.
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
    // The words carry accents, so they are converted with fromUtf8 before the comparison. The
    // whole text of the page goes into the failure message, since a missing word alone says little
    // about what was printed.
    for (const char* want : {"ACTA DE RECEPCIÓN Y ENTREGA DE ACTIVO FIJO", "A-1", "Escritorio de roble",
                             "En la ciudad de La Paz en fecha 11/03/2026", "ENTREGUE CONFORME", "JUAN PEREZ"})
        EXPECT_TRUE(printed[0].pdfText.contains(QString::fromUtf8(want))) << want << "\n" << printed[0].pdfText.toStdString();
    EXPECT_EQ(printed[1].layout, kDocAltaLayout);
    for (const char* want : {"DOCUMENTO DE ALTA DE ACTIVO FIJO", "Nro. de Alta: 2", "10,000.00", "1,434.46", "GERENTE GENERAL"})
        EXPECT_TRUE(printed[1].pdfText.contains(QString::fromUtf8(want))) << want << "\n" << printed[1].pdfText.toStdString();
    EXPECT_EQ(printed[2].layout, kLabelLayout);

    // During an edit the prints are disabled; the modification titles of a year without an open month.
    screen->edit();
    EXPECT_FALSE(enabled("cmd_acta"));
    EXPECT_FALSE(enabled("CMD_CodBarra"));
    leave();

    // Letter i of states is written to the i-th month row in scan order, so each string must have
    // twelve letters.
    struct TitleCase {
        const char* states;   // PROCESADO of the twelve months
        const char* status;
    };
    // Twelve N mean a year not opened. Two S followed by N mean closed months and none open, which
    // reads as closed. In the third case the fifth letter marks May as open, and a small p must
    // count like a capital one.
    for (const TitleCase& c : {TitleCase{"NNNNNNNNNNNN", " GESTION ---> NO FUE APERTURADA"},
                               TitleCase{"SSNNNNNNNNNN", " GESTION ---> CERRADA"},
                               TitleCase{"SSSSpNNNNNNN", " MES APERTURADO ---> MAYO"}}) {
        auto ctrlm = year.open(kCtrlm);
        const auto rows = ctrlm->scan();
        for (std::size_t i = 0; i < rows.size(); ++i)
            ctrlm->replace(rows[i], {{"PROCESADO", QString(QChar::fromLatin1(c.states[i]))},
                                     {"NOM_MES", i == 4 ? QStringLiteral(" mayo ") : ctrlm->read(rows[i]).str("NOM_MES")}});
        EXPECT_EQ(modificationTitle(*ctrlm),
                  QStringLiteral("MODIFICACIÓN DE ACTIVOS FIJOS") + QString(20, u' ') + QString::fromLatin1(c.status));
    }
}
