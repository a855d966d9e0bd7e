// The program on the desktop: Qt's dialogs in Spanish, windows owned by the
// main window, typed capitals, the wait message painted at once.
#include "ShellFixture.h"
#include "shell/Desktop.h"
#include "support/TestSupport.h"
#include "data/Table.h"
#include "shell/Messages.h"
#include "shell/Screens.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <gtest/gtest.h>

using namespace shell;

// Runs the desktop helpers against real Qt widgets and reads the outcome from the widgets
// themselves: translated strings, parents and window flags, typed text, pixels on the screen.
// Calls that block, such as the folder dialog and the wait for a lock, are answered by a timer
// queued beforehand, which finds the open box through activeModalWidget(). Each test calls
// shelltest::app() first, before it makes a widget.
TEST(DesktopTest, QtDialogsReadSpanish) {
    shelltest::app();
    ASSERT_TRUE(installSpanishTranslation());
    EXPECT_TRUE(installSpanishTranslation());   // once is enough; a second call changes nothing
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Ver en:"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    // Only checks that some translation was found, without fixing its wording.
    EXPECT_NE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Print"));
}

TEST(DesktopTest, ScreensOpenedFromTheMenuBelongToTheMainWindow) {
    shelltest::app();
    QMainWindow main;
    main.show();
    Session session;
    RecordingMessenger msg;
    session.messenger = &msg;
    ScreenContext ctx{session, &main, nullptr, {}, {}, nullptr};
    ScreenRegistry reg;
    // A QPointer turns null when its window is deleted, so a window lost during open() fails a
    // check instead of leaving a dangling pointer.
    QPointer<QWidget> loose, child, dialog, noBox, shownAlone;
    WId shownAloneId = 0;
    reg.add(QStringLiteral("screen"), [&](ScreenContext& c) {
        // A window of its own, a window parented but not a dialog, and a
        // dialog of that window: all end up owned, above the main window,
        // the shown ones before they are first shown.
        loose = new QWidget(nullptr, Qt::Window);
        loose->move(40, 50);
        showScreen(loose, c.mainWindow);
        child = new QWidget(&main, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint |
                                       Qt::WindowMinimizeButtonHint);
        showScreen(child, c.mainWindow);
        dialog = new QDialog(child);
        dialog->setWindowModality(Qt::WindowModal);
        // Never passed to showScreen, so the ownership found on it later can only come from
        // reg.open().
        noBox = new QWidget(&main, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        // A window already on the screen is not re-parented afterwards: that
        // would hide and re-create it while the window manager maps it.
        shownAlone = new QWidget(nullptr, Qt::Window);
        shownAlone->show();
        // winId() identifies the native window. Finding the same id after open() proves that the
        // window was not re-created.
        shownAloneId = shownAlone->winId();
    });
    ASSERT_TRUE(reg.open(QStringLiteral("screen"), ctx));
    ASSERT_TRUE(shownAlone);
    EXPECT_TRUE(shownAlone->isVisible());
    EXPECT_EQ(shownAlone->winId(), shownAloneId);
    // It has no parent, so nothing else would delete it.
    delete shownAlone;
    for (QWidget* w : {loose.data(), child.data(), noBox.data()}) {
        ASSERT_TRUE(w);
        EXPECT_EQ(w->parentWidget(), &main);
        EXPECT_EQ(w->windowType(), Qt::Dialog);
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }
    // A plain Qt::Window gets the usual title bar buttons from Qt. The other two were made with
    // CustomizeWindowHint and no close button, and must not gain one.
    EXPECT_TRUE(loose->windowFlags().testFlag(Qt::WindowCloseButtonHint));   // it had one
    EXPECT_FALSE(child->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(noBox->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(loose->isVisible());
    EXPECT_TRUE(child->isVisible());
    EXPECT_FALSE(noBox->isVisible());   // kept hidden as it was
    // Giving a widget a new parent moves it to (0, 0), so the position set before showScreen has
    // to be carried over.
    EXPECT_EQ(loose->pos(), QPoint(40, 50));
    ASSERT_TRUE(loose->windowHandle());
    EXPECT_EQ(loose->windowHandle()->transientParent(), main.windowHandle());
    // Minimised through the window manager, it comes back at once.
    loose->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(loose->isMinimized());
    EXPECT_TRUE(loose->isVisible());
    // The dialog of a screen keeps its parent and its modality.
    EXPECT_EQ(dialog->parentWidget(), child.data());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The dialog is a child of the second window and goes with it, so it needs no delete of its
    // own.
    delete loose;
    delete child;
    delete noBox;
}

TEST(DesktopTest, TypedTextBecomesCapitalsShiftIncluded) {
    shelltest::app();
    // Constructing it is enough to turn the conversion on for the boxes below; nothing has to be
    // connected to them.
    UpperCaseTyping capitals;
    QWidget w;
    auto* code = new QLineEdit(&w);
    auto* memo = new QPlainTextEdit(&w);
    auto* password = new QLineEdit(&w);
    // The echo mode alone exempts this box, while the path box, an ordinary one, needs
    // keepTypedCase.
    password->setEchoMode(QLineEdit::Password);
    auto* path = new QLineEdit(&w);
    keepTypedCase(path);
    w.show();

    QTest::keyClicks(code, QStringLiteral("ab-1"));
    // A barcode reader types capitals with Shift, then Enter.
    QTest::keyClick(code, Qt::Key_C, Qt::ShiftModifier);
    QTest::keyClick(code, Qt::Key_D, Qt::ShiftModifier);
    EXPECT_EQ(code->text(), QStringLiteral("AB-1CD"));
    QTest::keyClicks(memo, QStringLiteral("mesa 2"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("MESA 2"));
    QTest::keyClicks(password, QStringLiteral("clave"));
    EXPECT_EQ(password->text(), QStringLiteral("clave"));
    QTest::keyClicks(path, QStringLiteral("/tmp/x"));
    EXPECT_EQ(path->text(), QStringLiteral("/tmp/x"));

    // The boxes of Qt's own dialogs keep what is typed (paths).
    QFileDialog files(&w);
    // The native dialog has no Qt child widgets, so findChild would have no line edit to return.
    files.setOption(QFileDialog::DontUseNativeDialog, true);
    QLineEdit* name = files.findChild<QLineEdit*>();
    ASSERT_TRUE(name);
    EXPECT_FALSE(UpperCaseTyping::applies(name));
    EXPECT_TRUE(UpperCaseTyping::applies(code));
}

TEST(DesktopTest, WaitMessageIsPaintedBeforeTheWorkStarts) {
    shelltest::app();
    QMainWindow main;
    main.resize(640, 480);
    main.show();
    // The main window must be on the screen first, so that the wait message appears over a window
    // that is really shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QtMessenger m;
    const QString text = QStringLiteral("  Procesando...Espere por favor  ");
    m.wait(text, 0, true);
    // The work runs now without returning to the event loop: what is on the
    // screen must already show the message.
    QLabel* label = nullptr;
    // The label is found by its exact text, outer spaces included, among the visible top-level
    // windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<QLabel*>(w); l && l->isVisible() && l->text() == text) label = l;
    ASSERT_TRUE(label);
    // Reads the pixels of the screen. Rendering the label with QWidget::grab() would paint it on
    // request and so pass even if the message had never been drawn.
    const QImage shot = label->screen()->grabWindow(label->winId()).toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_GE(shot.width(), label->width() - 1);
    // Counts pixels with a grey value below 100 on the scale of 0 to 255. An empty light box has
    // next to none, so more than 50 means that letters are there.
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qGray(shot.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 50) << "the text is drawn";
    m.clearWait();
}

TEST(DesktopTest, FolderDialogShowsItsPrompt) {
    shelltest::app();
    installSpanishTranslation();
    QString prompt, cancel;
    // chooseFolder blocks until its dialog closes, so the texts are copied out from inside the
    // timer and compared after it returns.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        if (auto* l = dlg->findChild<QLabel*>(QStringLiteral("prompt"))) prompt = l->text();
        // "Cancel" is also the start of "Cancelar", so an untranslated button is picked up as well
        // and shows its text in the failure.
        for (QPushButton* b : dlg->findChildren<QPushButton*>())
            if (b->text().contains(QStringLiteral("Cancel"))) cancel = b->text();
        dlg->reject();
    });
    EXPECT_TRUE(chooseFolder(nullptr, QStringLiteral("Carpeta"), QDir::tempPath(), QStringLiteral("Seleccione la Carpeta"))
                    .isEmpty());
    EXPECT_EQ(prompt, QStringLiteral("Seleccione la Carpeta"));
    EXPECT_EQ(cancel, QStringLiteral("Cancelar"));
}

TEST(DesktopTest, LockWaitBoxCancels) {
    shelltest::app();
    testsupport::TempFolder dir;
    data::TableDef def;
    def.name = QStringLiteral("AF_PRUEBA");
    def.fields = {{"CODIGO", 'C', 10, 0}};
    data::Table::create(dir.path(), def);
    // A second Table object on the same table stands for another user. While it keeps the lock,
    // the one opened next has to wait.
    auto holder = data::Table::open(dir.path(), "AF_PRUEBA");
    ASSERT_TRUE(holder->tryLock());
    auto mine = data::Table::open(dir.path(), "AF_PRUEBA");
    QtMessenger m;
    QString shown;
    // Fires while the TableLock constructor below is still waiting, by which time the box must be
    // up.
    QTimer::singleShot(450, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        shown = box->findChild<QLabel*>(QStringLiteral("mensaje"))->text();
        box->findChild<QPushButton*>(QStringLiteral("cancelar"))->click();
    });
    // The constructor throws, so no lock object exists to release anything; the table itself must
    // be left unlocked.
    EXPECT_THROW(data::TableLock lock(*mine, m), data::LockCancelled);
    EXPECT_EQ(shown, QStringLiteral("Registro ucupado por otro usuario... "));
    EXPECT_FALSE(mine->isLocked());
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(DesktopTest, MessageBoxesAreWideEnoughForTheirWholeTitle) {
    shelltest::app();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Archivo de Actualización y Depreciación"),
                    QStringLiteral("No existe Items"), QMessageBox::Ok);
    // Measured before fitTitle, so that the comparison below shows that the call widened the box.
    const int narrow = box.sizeHint().width();
    shell::fitTitle(box);
    QFont bold = box.font();
    bold.setBold(true);
    EXPECT_GT(box.sizeHint().width(), narrow);
    // The title is measured in bold, with 100 pixels on top for the rest of the title bar.
    EXPECT_GE(box.sizeHint().width(), QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 100);
}
