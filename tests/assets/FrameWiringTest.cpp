// The asset form's buttons, list and find panel reach the frame's own
// operations on every asset screen: a screen extends the frame, it does not
// rewire it.
#include "DisposalFixture.h"
#include "assets/AdditionScreen.h"
#include "assets/DisposalScreen.h"
#include "assets/ModifyScreen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using namespace assets;
using namespace assets::test;

namespace {

// Answers for the form's dialogs without opening a window, so the test can't stop and wait for a
// user. calendar() returns false and leaves the date it was given unchanged.
struct NoDialogs : FormDialogs {
    QString pick(Catalog, const DialogContext&, FormTables&, QWidget*) override { return QStringLiteral("*"); }
    QString quickAdd(Catalog, const DialogContext&, FormTables&, QWidget*) override { return QStringLiteral("*"); }
    bool calendar(int, int, QDate&, QWidget*) override { return false; }
    QString oneDate(bool, data::Table&, const QDate&, const Decimal&, QWidget*) override { return QStringLiteral("*"); }
    QString pictureFile(const QString&, QWidget*) override { return {}; }
    void showPicture(const QString&, QWidget*) override {}
};

template <typename Screen>
class FrameWiringTest : public ::testing::Test {
protected:
    // Adds the three assets before a screen exists, so its start() finds them. The codes sort in
    // the order they are added, which makes the expected steps A1, B2, C3.
    FrameWiringTest() : desk(year) {
        addAsset(year, 1, "A1", 1);
        addAsset(year, 1, "B2", 2, "00002");
        addAsset(year, 1, "C3", 3, "00003");
    }
    // Finds a widget by object name and type. The word `template` is needed because the type of
    // `screen` depends on the parameter. A missing widget is reported here by name, but null is
    // still returned and the caller would then use it.
    template <typename W>
    W* child(const char* name) {
        W* w = screen->template findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void press(const char* name) { child<QPushButton>(name)->click(); }
    QString code() { return child<QLineEdit>("TxtCno_codigo")->text(); }

    // Must stay above `desk`: members are built in the order they are declared, and the
    // constructor hands `year` to `desk`.
    YearFolder year;
    Desk desk;
    Screen* screen = nullptr;
};

using Screens = ::testing::Types<AdditionScreen, ModifyScreen, DisposalScreen>;
// Builds and runs the test below once for each type in Screens. A further asset screen is covered
// by adding it to that list.
TYPED_TEST_SUITE(FrameWiringTest, Screens);

TYPED_TEST(FrameWiringTest, ButtonsListAndFindPanelRunTheFramesSteps) {
    this->screen = new TypeParam(this->desk.context());
    this->screen->setDialogs(std::make_unique<NoDialogs>());
    ASSERT_TRUE(this->screen->start());

    auto* unit = this->template child<QComboBox>("cmbunidad");
    unit->setCurrentIndex(0);
    // setCurrentIndex() doesn't emit activated(), which Qt keeps for a choice made by the user, so
    // the test emits it itself.
    emit unit->activated(0);
    EXPECT_EQ(this->code(), QStringLiteral("A1"));

    this->press("cmd_skip");
    EXPECT_EQ(this->code(), QStringLiteral("B2"));
    this->press("cmd_eof");
    EXPECT_EQ(this->code(), QStringLiteral("C3"));
    // At the last asset the button must be off. Another press would prove nothing, since click()
    // does nothing on a disabled button.
    EXPECT_FALSE(this->template child<QPushButton>("cmd_skip")->isEnabled());
    this->press("cmd_skip_");
    EXPECT_EQ(this->code(), QStringLiteral("B2"));
    this->press("cmd_bof");
    EXPECT_EQ(this->code(), QStringLiteral("A1"));
    EXPECT_FALSE(this->template child<QPushButton>("cmd_bof")->isEnabled());

    // The find panel: Aceptar, and Enter in its box.
    this->press("cmd_go");
    auto* box = this->template child<QLineEdit>("TxtCno_codigob");
    box->setText(QStringLiteral("C3"));
    this->press("Cmd_Acept_go");
    EXPECT_EQ(this->code(), QStringLiteral("C3"));
    // isHidden() looks at the panel's own state. isVisible() would also be false if just the
    // window around it were not shown.
    EXPECT_TRUE(this->template child<QWidget>("Shp_go")->isHidden());
    this->press("cmd_go");
    box->setText(QStringLiteral("B2"));
    emit box->returnPressed();
    EXPECT_EQ(this->code(), QStringLiteral("B2"));
    this->press("cmd_go");
    this->press("Cmd_Cancel_go");
    EXPECT_TRUE(this->template child<QWidget>("Shp_go")->isHidden());
    EXPECT_TRUE(this->template child<QPushButton>("cmd_skip")->isEnabled());

    // The reply must be in place before the press, because click() runs the connected handlers
    // before it returns.
    this->desk.msg.answers = {true};
    this->press("Cmd_exit");
    EXPECT_EQ(this->desk.menu.outputs, 1);
}

}  // namespace
