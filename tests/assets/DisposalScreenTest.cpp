// The disposal screen af_bajas driven through its widgets, offscreen, with
// scripted dialogs and a recording printer.
#include "DisposalFixture.h"
#include "assets/Assets.h"
#include "assets/DisposalScreen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <deque>
#include <functional>

using namespace assets;
using namespace assets::test;

namespace {

// Drives DisposalScreen through its widgets and public methods and reads the results back from the
// year's tables. BajasTest fills a year with assets; open() then builds the screen and replaces
// its dialogs, printer and disposal question with scripted ones. A test queues its replies in
// choices, authorisers and desk.msg.answers before it calls dispose(), and chooses a unit first
// because that loads the assets. What the screen hands out is kept in printed and additionDates
// for the checks.
struct PickOnly : FormDialogs {
    std::deque<QString> authorisers;
    int pictures = 0;
    QString pick(Catalog c, const DialogContext&, FormTables&, QWidget*) override {
        // Only the authoriser catalog is scripted, and each pick uses up one queued value;
        // otherwise the reply is "*", as in the other text dialogs here.
        if (c != Catalog::RespoA || authorisers.empty()) return QStringLiteral("*");
        QString r = authorisers.front();
        authorisers.pop_front();
        return r;
    }
    QString quickAdd(Catalog, const DialogContext&, FormTables&, QWidget*) override { return QStringLiteral("*"); }
    bool calendar(int, int, QDate&, QWidget*) override { return false; }
    QString oneDate(bool, data::Table&, const QDate&, const Decimal&, QWidget*) override { return QStringLiteral("*"); }
    QString pictureFile(const QString&, QWidget*) override { return {}; }
    void showPicture(const QString&, QWidget*) override { ++pictures; }
};

// A copy of what was sent to the printer, since the references passed to the callback need not
// outlive the call.
struct Printed {
    QString layout;
    print::Variables vars;
};

// Holds one year, one desk and at most one screen per test. The screen's callbacks capture this,
// so the screen must not outlive the fixture.
class BajasTest : public ::testing::Test {
protected:
    // The assets go in as C3, A1, B2, so table order differs from code order and the stepping
    // tests can tell whether the list is sorted. B2 alone gets month rows, one closed and one
    // open.
    BajasTest() : desk(year) {
        addReasons(year);
        addAsset(year, 1, "C3", 3);
        addAsset(year, 1, "A1", 1);
        addAsset(year, 1, "B2", 2);
        addMonthRow(year, 1, "B2", 2, "S");
        addMonthRow(year, 1, "B2", 3, "P");
    }
    // Runs before the members are destroyed, so the screen is gone before the desk and the year it
    // works on. Deleting null is harmless when open() was not called.
    ~BajasTest() override { delete screen; }

    DisposalScreen* open() {
        auto ctx = desk.context();
        screen = new DisposalScreen(ctx);
        // The fixture deletes the screen itself; with this attribute on, closing the screen would
        // delete it a second time.
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        auto d = std::make_unique<PickOnly>();
        // The screen takes ownership of the dialogs; this plain pointer is kept to script and
        // inspect them and is valid only while the screen holds them.
        dialogs = d.get();
        screen->setDialogs(std::move(d));
        screen->setPrinter([this](const QString& layout, const print::RowSource&, const print::Variables& v,
                                  print::Output) {
            printed.push_back({layout, v});
            return print::Result{};
        });
        // The date is recorded before the queue is looked at, so additionDates shows that the
        // question was asked even when it is cancelled. An empty queue acts as a cancelled dialog.
        screen->setDisposalAsker([this](const QDate& added) -> std::optional<DisposalChoice> {
            additionDates.push_back(added);
            if (choices.empty()) return std::nullopt;
            auto c = choices.front();
            choices.pop_front();
            return c;
        });
        // The callbacks are in place before start() runs.
        EXPECT_TRUE(screen->start());
        return screen;
    }
    template <typename W>
    W* child(const char* name) {
        W* w = screen->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    bool enabled(const char* name) { return child<QWidget>(name)->isEnabled(); }
    QString code() { return child<QLineEdit>("TxtCno_codigo")->text(); }
    void chooseUnit(int index) {
        child<QComboBox>("cmbunidad")->setCurrentIndex(index);
        // QComboBox::activated is not emitted when the index is set from code, so the screen's own
        // method is called as well.
        screen->chooseUnit(index);
    }
    // first, previous, next, last
    std::vector<bool> stepping() {
        return {enabled("cmd_bof"), enabled("cmd_skip_"), enabled("cmd_skip"), enabled("cmd_eof")};
    }
    // 20/03/2026 lies in the open month and after the fixture's addition date, 02/03/2026.
    DisposalChoice robo() { return DisposalChoice{QDate(2026, 3, 20), QStringLiteral("ROBO"), 2}; }

    // Declared before desk because desk is built from it; members are built in this order and
    // destroyed in reverse.
    YearFolder year;
    Desk desk;
    DisposalScreen* screen = nullptr;
    PickOnly* dialogs = nullptr;
    std::vector<Printed> printed;
    std::deque<DisposalChoice> choices;
    std::vector<QDate> additionDates;
};

}  // namespace

TEST_F(BajasTest, RegisteredAndOpensWithOnlyUnitExitAndZoom) {
    shell::ScreenRegistry reg;
    registerScreens(reg);
    EXPECT_TRUE(reg.has(QStringLiteral("af_bajas")));
    EXPECT_TRUE(reg.has(QStringLiteral("af_doc_baja")));

    open();
    EXPECT_EQ(desk.menu.inputs, 1);
    EXPECT_EQ(child<QLabel>("LBL_TIT_FORM")->text(),
              QStringLiteral("BAJA DE ACTIVOS FIJOS") + QString(20, u' ') + QStringLiteral(" MES APERTURADO ---> 3 - MARZO"));
    EXPECT_TRUE(enabled("cmbunidad"));
    EXPECT_TRUE(enabled("Cmd_exit"));
    EXPECT_TRUE(enabled("CMD_Zoom"));
    for (const char* b : {"cmd_bof", "cmd_skip_", "cmd_go", "cmd_skip", "cmd_eof", "Cmd_Del", "cmd_acta",
                          "cmd_docalta", "CMD_CodBarra", "Cmd_BrespoA", "TxtCno_codigo"})
        EXPECT_FALSE(enabled(b)) << b;
    // isVisibleTo answers for the widget within the screen, whether or not the screen itself is on
    // display.
    EXPECT_TRUE(child<QLineEdit>("TxtCno_codigo")->isVisibleTo(screen));
    EXPECT_FALSE(child<QLabel>("imgMuestraCB")->isVisibleTo(screen));
    screen->zoom();
    EXPECT_EQ(dialogs->pictures, 0) << "no picture, no viewer";
}

TEST_F(BajasTest, UnitChoiceAndSteppingInCodeOrder) {
    open();
    chooseUnit(0);
    EXPECT_EQ(code(), QStringLiteral("A1"));
    EXPECT_FALSE(enabled("cmbunidad")) << "one unit per opening";
    for (const char* b : {"cmd_bof", "cmd_skip_", "cmd_go", "cmd_skip", "cmd_eof", "Cmd_Del", "cmd_acta",
                          "cmd_docalta", "CMD_CodBarra", "CMD_Zoom"})
        EXPECT_TRUE(enabled(b)) << b;
    EXPECT_FALSE(enabled("Cmd_BrespoA"));
    EXPECT_TRUE(child<QLabel>("imgMuestraCB")->isVisibleTo(screen));
    EXPECT_FALSE(screen->barcodePath().isEmpty());

    struct Step {
        std::function<void(DisposalScreen&)> press;
        const char* code;
        std::vector<bool> buttons;
    };
    const auto next = [](DisposalScreen& b) { b.next(); };
    const auto previous = [](DisposalScreen& b) { b.previous(); };
    // Arriving at C3 with next() leaves all four buttons on; only the further next() that finds
    // nothing turns off next and last. first() and last() turn off their side at once. The list
    // starts at A1, so the steps depend on each other and on their order.
    const Step steps[] = {
        {next, "B2", {true, true, true, true}},
        {next, "C3", {true, true, true, true}},
        {next, "C3", {true, true, false, false}},
        {[](DisposalScreen& b) { b.first(); }, "A1", {false, false, true, true}},
        {previous, "A1", {false, false, true, true}},
        {[](DisposalScreen& b) { b.last(); }, "C3", {true, true, false, false}},
        {previous, "B2", {true, true, true, true}},
    };
    for (const Step& s : steps) {
        s.press(*screen);
        EXPECT_EQ(code(), QString::fromLatin1(s.code));
        EXPECT_EQ(stepping(), s.buttons) << s.code;
    }
    // Running into either end of the list is silent.
    EXPECT_TRUE(desk.msg.shown().empty());
}

TEST_F(BajasTest, FindPanelSearchesTheWholeCodeAndLeavesPrintsOff) {
    open();
    chooseUnit(0);
    screen->openGoTo();
    EXPECT_FALSE(enabled("Cmd_Del"));
    EXPECT_TRUE(enabled("cmd_acta")) << "the prints stay as they were";
    // The search respects case: "b2" does not find B2 and the shown asset stays. Blanks around the
    // code are dropped, as the second search shows.
    child<QLineEdit>("TxtCno_codigob")->setText(QStringLiteral("b2"));
    screen->acceptGoTo();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Activo no fué encontrado"));
    EXPECT_EQ(code(), QStringLiteral("A1"));
    child<QLineEdit>("TxtCno_codigob")->setText(QStringLiteral("  B2 "));
    screen->acceptGoTo();
    EXPECT_EQ(code(), QStringLiteral("B2"));
    EXPECT_TRUE(enabled("Cmd_Del"));
    EXPECT_TRUE(enabled("cmd_skip"));
    for (const char* b : {"cmd_acta", "cmd_docalta", "CMD_CodBarra"}) EXPECT_FALSE(enabled(b)) << b;
    // Moves from B2 to C3; a step turns on again the prints that a successful search left off.
    screen->next();
    EXPECT_TRUE(enabled("cmd_acta"));
}

TEST_F(BajasTest, DisposalRecordsRemovesAndShowsTheNextAsset) {
    open();
    chooseUnit(0);
    screen->next();   // B2

    // Cancelled dialog: nothing written, no message; the authoriser picker is usable.
    screen->dispose();
    EXPECT_TRUE(desk.msg.shown().empty());
    // The dialog receives the asset's addition date from the fixture, the earliest date a disposal
    // may have.
    EXPECT_EQ(additionDates.back(), QDate(2026, 3, 2));
    EXPECT_TRUE(enabled("Cmd_BrespoA"));
    EXPECT_TRUE(year.rows("AF_BAJAS").empty());

    // No to the question.
    choices.push_back(robo());
    // A choice is queued but no answers, and the question then counts as a No.
    screen->dispose();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("NO FUE DADO DE BAJA EL ACTIVO FIJO "));
    EXPECT_TRUE(year.rows("AF_BAJAS").empty());

    // Another authoriser picked, then the disposal confirmed and printed.
    dialogs->authorisers.push_back(QStringLiteral("5"));
    screen->pick(Catalog::RespoA);
    EXPECT_EQ(child<QLineEdit>("TxtNom_respoA")->text(), QStringLiteral("JUAN PEREZ"));
    choices.push_back(robo());
    // The first answer confirms the disposal, the second asks for the document.
    desk.msg.answers = {true, true};
    screen->dispose();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Activo dado de Baja"));

    const auto reg = year.rows("AF_BAJAS");
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].str("CNO_CODIGO"), QStringLiteral("B2"));
    // Still number 1: neither the cancelled nor the declined attempt used one up.
    EXPECT_EQ(reg[0].num("NO_BAJA").toLongLong(), 1);
    EXPECT_EQ(reg[0].str("NOM_RESPOA"), QStringLiteral("JUAN PEREZ"));
    EXPECT_EQ(reg[0].str("CARGOA"), QStringLiteral("CONTADOR"));
    EXPECT_EQ(reg[0].num("NO_RESPOA").toLongLong(), 5) << "number and name of the same person";
    EXPECT_EQ(reg[0].str("NOM_UBICA"), QStringLiteral("CONTABILIDAD"));
    EXPECT_EQ(reg[0].str("NOM_DISTR"), QStringLiteral("OFICINA CENTRAL"));
    EXPECT_EQ(year.rows("AF_ITEMS").size(), 2u);
    EXPECT_EQ(year.rows("AF_ITEMM").size(), 1u) << "the closed month's row stays";
    EXPECT_EQ(year.rows("AF_RECEP").size(), 2u);
    // The additions journal keeps all three assets, while AF_ITEMS and AF_RECEP lose one each.
    EXPECT_EQ(year.rows("AF_ALTAS").size(), 3u);

    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].layout, QStringLiteral("af_docbaja"));
    const print::Variables& v = printed[0].vars;
    EXPECT_EQ(v.get("no_bajae").toDecimal().toLongLong(), 1);
    EXPECT_EQ(v.get("motivoe").toString(), QStringLiteral("ROBO"));
    EXPECT_EQ(v.get("CNo_CodigoE").toString(), QStringLiteral("B2"));
    EXPECT_EQ(v.get("Nom_RespoAE").toString(), QStringLiteral("JUAN PEREZ"));
    EXPECT_EQ(v.get("Val_bsE").toDecimal(), dec("7200.50")) << "the register's opening value, not the purchase value";
    // Opening value less accumulated depreciation: 7200.50 - 1200.25 = 6000.25.
    EXPECT_EQ(v.get("Val_Da_bsE").toDecimal(), dec("6000.25"));
    EXPECT_EQ(v.get("VidRestm_hE").toDecimal().toLongLong(), 40);

    // The next asset, its own authoriser, and a list without the disposed one.
    EXPECT_EQ(code(), QStringLiteral("C3"));
    // The picked authoriser belonged to B2's disposal and must not carry over to C3.
    EXPECT_EQ(child<QLineEdit>("TxtNom_respoA")->text(), QStringLiteral("ANA LOPEZ"));
    EXPECT_FALSE(enabled("Cmd_BrespoA"));
    for (const char* b : {"cmd_bof", "cmd_skip_", "cmd_skip", "cmd_eof", "Cmd_Del", "cmd_acta"})
        EXPECT_TRUE(enabled(b)) << b;
    // From C3 straight to A1, which shows that B2 left the list in memory and not just the table.
    screen->previous();
    EXPECT_EQ(code(), QStringLiteral("A1"));
    screen->openGoTo();
    child<QLineEdit>("TxtCno_codigob")->setText(QStringLiteral("B2"));
    screen->acceptGoTo();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Activo no fué encontrado"));

    // The last asset in code order: the first one comes next.
    screen->cancelGoTo();
    // With A1 and C3 left, C3 is the last one, so its disposal has to wrap round to A1.
    screen->last();
    choices.push_back(robo());
    desk.msg.answers = {true, false};
    screen->dispose();
    EXPECT_EQ(code(), QStringLiteral("A1"));
    EXPECT_EQ(year.rows("AF_BAJAS").back().num("NO_BAJA").toLongLong(), 2);
    EXPECT_EQ(printed.size(), 1u) << "No to the document prints nothing";
}

TEST_F(BajasTest, RefusalsOfTheAction) {
    open();
    // Choosing an empty unit still turns the action buttons on; the refusals come when they are
    // pressed.
    chooseUnit(1);   // a unit without assets
    for (const char* b : {"cmd_bof", "cmd_go", "Cmd_Del", "cmd_acta"}) EXPECT_TRUE(enabled(b)) << b;
    screen->dispose();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Error!!! No existen Bienes (Activo) "));
    screen->first();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Activo no fué encontrado"));
    // first() finds no asset and turns off the four stepping buttons, but leaves the disposal
    // button on.
    EXPECT_EQ(stepping(), (std::vector<bool>{false, false, false, false}));
    EXPECT_TRUE(enabled("Cmd_Del"));
    // No correlative shown: the step is refused and the buttons stay as
    // they were; the unit combo lets the user choose another unit.
    for (const auto& step : std::vector<std::function<void()>>{[this] { screen->next(); }, [this] { screen->previous(); }}) {
        step();
        EXPECT_EQ(desk.msg.entries.back().text, QStringLiteral("\n No existe ningún activo seleccionado \n"));
        for (const char* b : {"cmd_go", "Cmd_Del", "cmd_acta", "Cmd_exit", "CMD_Zoom", "cmbunidad"})
            EXPECT_TRUE(enabled(b)) << b;
        EXPECT_EQ(stepping(), (std::vector<bool>{false, false, false, false}));
    }
    chooseUnit(0);
    // The empty unit left the combo usable, so this second choice loads unit 1 and only now locks
    // it.
    EXPECT_EQ(code(), QStringLiteral("A1"));
    EXPECT_FALSE(enabled("cmbunidad")) << "a unit with assets is kept for the opening";
    EXPECT_EQ(stepping(), (std::vector<bool>{true, true, true, true}));
    // The helper moves the combo and calls the method despite the lock, so the screen itself has
    // to ignore the choice.
    chooseUnit(1);
    EXPECT_EQ(code(), QStringLiteral("A1")) << "no second choice once assets are shown";
}

// The find panel searches on Enter in its box as on leaving it.
TEST_F(BajasTest, EnterInTheSearchBoxSearches) {
    open();
    chooseUnit(0);
    screen->openGoTo();
    auto* box = child<QLineEdit>("TxtCno_codigob");
    box->setText(QStringLiteral("C3"));
    // Emitting this signal alone does not emit editingFinished, so the test covers Enter apart
    // from leaving the box.
    emit box->returnPressed();
    EXPECT_EQ(code(), QStringLiteral("C3"));
    EXPECT_FALSE(child<QWidget>("Shp_go")->isVisibleTo(screen));
    EXPECT_FALSE(enabled("cmd_acta"));
    screen->openGoTo();
    box->setText(QStringLiteral("ZZ"));
    emit box->returnPressed();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Activo no fué encontrado"));
    // A failed search keeps the panel open for another try; the successful one above closed it.
    EXPECT_TRUE(child<QWidget>("Shp_go")->isVisibleTo(screen));
}

// A code disposed of before and added again: the document after the new
// disposal carries the new register row's values.
TEST_F(BajasTest, DocumentOfAReusedCodeIsTheNewDisposal) {
    // This older row for A1 comes first in the register. A document looked up by code alone would
    // print its number 4, value 10.00 and life 2.
    year.add("AF_BAJAS", {{"CNO_CODIGO", "A1"}, {"NO_DISTR", 1}, {"NO_BAJA", 4}, {"VALORINI", dec("10.00")},
                          {"DEPACUM", dec("1.00")}, {"VIDRESTM", 2}});
    open();
    chooseUnit(0);
    choices.push_back(robo());
    desk.msg.answers = {true, true};
    screen->dispose();
    ASSERT_EQ(printed.size(), 1u);
    // The highest number, 4, plus one.
    EXPECT_EQ(printed[0].vars.get("no_bajae").toDecimal().toLongLong(), 5);
    EXPECT_EQ(printed[0].vars.get("Val_bsE").toDecimal(), dec("7200.50"));
    EXPECT_EQ(printed[0].vars.get("VidRestm_hE").toDecimal().toLongLong(), 40);
}

TEST_F(BajasTest, AssetGoneMeanwhileAndClosedYear) {
    open();
    chooseUnit(0);
    {
        // Deletes A1 behind the screen's back. The block closes the handle before dispose() runs,
        // while the screen still shows A1.
        auto items = year.open(kItems);
        for (int rec : items->scan())
            if (items->read(rec).str("CNO_CODIGO") == QLatin1String("A1")) items->markDeleted(rec);
    }
    screen->dispose();
    EXPECT_EQ(desk.msg.entries.back().text, QStringLiteral(" No existe ningún activo seleccionado "));
    EXPECT_TRUE(additionDates.empty()) << "the dialog is not opened";
    EXPECT_EQ(code(), QStringLiteral("B2")) << "the gone asset leaves the screen";
    // A1 would come before B2, so staying on B2 proves that the list was refreshed.
    screen->previous();
    EXPECT_EQ(code(), QStringLiteral("B2")) << "and the unit's list with it";

    {
        auto ctrlm = year.open(kCtrlm);
        // Marks every month as closed, which leaves no open month for the next disposal.
        for (int rec : ctrlm->scan()) ctrlm->replace(rec, {{QStringLiteral("PROCESADO"), QStringLiteral("S")}});
    }
    screen->next();
    screen->dispose();
    // The month is read again at each disposal; the screen was opened while March was still open.
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("!!!ERROR Todos los meses fueron ya cerrados"));
    EXPECT_TRUE(year.rows("AF_BAJAS").empty());
}

TEST_F(BajasTest, AssetDisposedOfElsewhereDuringTheDialogLeavesTheScreen) {
    open();
    chooseUnit(0);
    screen->next();   // B2
    // Another workstation disposes of B2 while the dialog is open.
    screen->setDisposalAsker([this](const QDate&) -> std::optional<DisposalChoice> {
        // The asset vanishes after the screen's first check but before the write, so the write has
        // to check again. This replaces the callback set in open(), so no addition date is
        // recorded here.
        auto items = year.open(kItems);
        for (int rec : items->scan())
            if (items->read(rec).str("CNO_CODIGO") == QLatin1String("B2")) items->markDeleted(rec);
        return robo();
    });
    desk.msg.answers = {true, true};
    screen->dispose();
    // Both answers are yes, so only the vanished asset can have kept the register empty.
    EXPECT_TRUE(year.rows("AF_BAJAS").empty());
    EXPECT_NE(code(), QStringLiteral("B2"));
    EXPECT_FALSE(code().trimmed().isEmpty());
    EXPECT_FALSE(enabled("Cmd_BrespoA")) << "the authoriser is picked again for the next disposal only";
}

TEST_F(BajasTest, TheUnitsOnlyAssetLeavesTheFieldsCleared) {
    // Added before the screen opens and chooses its unit; combo index 1 is unit 2.
    addAsset(year, 2, "SOLO", 9);
    open();
    chooseUnit(1);
    EXPECT_EQ(code(), QStringLiteral("SOLO"));
    choices.push_back(robo());
    desk.msg.answers = {true, false};
    screen->dispose();
    EXPECT_EQ(code(), QString());
    // The receipt 0 is what the next dispose() is refused for: the rules take it as no asset
    // shown.
    EXPECT_EQ(child<QLineEdit>("txtno_rece")->text(), QStringLiteral("0"));
    screen->dispose();
    EXPECT_EQ(desk.msg.lastShown(), QStringLiteral("Error!!! No existen Bienes (Activo) "));
    EXPECT_EQ(year.rows("AF_BAJAS").size(), 1u);
    // Nothing left in the unit: another one can be chosen.
    EXPECT_TRUE(enabled("cmbunidad"));
    chooseUnit(0);
    EXPECT_EQ(code(), QStringLiteral("A1"));
    EXPECT_FALSE(enabled("cmbunidad"));
}

// The unit's last asset disposed of: neither its barcode nor its prints stay,
// and another unit can be chosen.
TEST_F(BajasTest, LastDisposalOfTheUnitLeavesNothingShown) {
    open();
    chooseUnit(0);
    // The three passes dispose of A1, B2 and C3 in turn, and each must start with a barcode for
    // the asset then shown.
    for (int left = 3; left > 0; --left) {
        ASSERT_FALSE(child<QLabel>("imgMuestraCB")->pixmap().isNull()) << left;
        choices.push_back(robo());
        // Yes to the disposal, No to the document.
        desk.msg.answers = {true, false};
        screen->dispose();
        ASSERT_EQ(desk.msg.lastShown(), QStringLiteral("Activo dado de Baja"));
    }
    EXPECT_TRUE(code().isEmpty());
    EXPECT_TRUE(child<QLabel>("imgMuestraCB")->pixmap().isNull()) << "no barcode of the disposed asset";
    EXPECT_TRUE(screen->barcodePath().isEmpty());
    // Unlike a unit that was empty when chosen, an emptied one also turns off the disposal and the
    // prints, which is the state the screen opens in.
    for (const char* b : {"CMD_CodBarra", "cmd_acta", "cmd_docalta", "Cmd_Del"}) EXPECT_FALSE(enabled(b)) << b;
    for (const char* b : {"cmbunidad", "Cmd_exit", "CMD_Zoom"}) EXPECT_TRUE(enabled(b)) << b;
}
