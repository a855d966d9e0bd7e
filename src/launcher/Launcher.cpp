/*
 * Runs the outer loop of the application: show the picker, find the folder of the chosen company
 * year, run the program there, and start again. The picker and the loop share a LauncherState,
 * made afresh on each pass, which carries the choice or the wish to leave. The main window is a
 * backdrop that is hidden while the program runs and brought back by setUp(). The current
 * directory is switched to the year folder for the program and back to the root afterwards.
 */
#include "Launcher.h"

#include "shell/Keyboard.h"
#include "shell/Look.h"
#include "shell/Procs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace launcher {

using data::Table;

SplashWindow::SplashWindow(const QString& caption)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("splash"));
    setWindowTitle(caption);
    auto* l = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Espere..."), this);
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSize(14);
    f.setBold(true);
    label->setFont(f);
    l->addWidget(label);
    setFixedSize(260, 90);
    setCursor(Qt::BusyCursor);
    if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
}

SplashWindow::~SplashWindow() = default;

QString launcherCaption() {
    return QStringLiteral(" Sistema de Información Contable \"KELDORA\" ");
}

LauncherWindow::LauncherWindow(const QString& rootDir)
    : QMainWindow(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint),
      root_(rootDir) {
    setObjectName(QStringLiteral("launcher"));
    setCentralWidget(new QWidget(this));
}

// Runs on every pass of the loop, so it must bear repeating. Its showMaximized() is also what
// brings the window back after the program has run.
void LauncherWindow::setUp() {
    setWindowTitle(launcherCaption());
    const QString icon = installationPicture(root_, QStringLiteral("KELDORA.ICO"));
    if (!icon.isEmpty()) setWindowIcon(QIcon(icon));
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
    centralWidget()->setAutoFillBackground(true);
    QPalette p = centralWidget()->palette();
    p.setColor(QPalette::Window, QColor(0, 64, 128));
    centralWidget()->setPalette(p);
    if (QScreen* s = QGuiApplication::primaryScreen()) setGeometry(s->availableGeometry());
    showMaximized();
}

// Close requests are ignored, so the backdrop cannot vanish under the picker; leaving goes through
// the picker's state.
void LauncherWindow::closeEvent(QCloseEvent* e) { e->ignore(); }

int runLauncher(const LauncherOptions& options) {
    // Made absolute at once, because the loop later changes the current directory and a relative
    // root would then point elsewhere.
    const QString root = QDir(options.rootDir.isEmpty() ? QDir::currentPath() : options.rootDir).absolutePath();
    shell::QtMessenger qtMessenger;
    shell::Messenger& msg = options.messenger ? *options.messenger : qtMessenger;

    shell::EnterPressesButton enterOnButtons;
    shell::showDisabledBoxes();
    LauncherWindow window(root);
    auto splash = std::make_unique<SplashWindow>(options.splashCaption);
    splash->show();
    window.hide();
    // No event loop is running yet, so events are pumped by hand to give the splash a chance to be
    // painted.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    window.show();

    for (;;) {
        shell::applyEnvironment();
        splash.reset();
        LauncherState state;
        window.setUp();
        QDir::setCurrent(root);

        {
            std::unique_ptr<PickerScreen> picker;
            try {
                picker = std::make_unique<PickerScreen>(root, msg, state, &window);
            } catch (const data::TableError& e) {
                msg.show(e.message(), QStringLiteral("Error"), shell::Icon::Stop);
                return 1;
            }
            picker->show();
            picker->activateWindow();
            if (options.pickerShown) options.pickerShown(*picker);
            picker->run();
        }
        if (state.leaving()) return 0;
        msg.clearWait();

        QString folder;
        {
            // The table lives only in this block, so it is closed before the program starts, and
            // also when a notice sends the loop back to a new picker.
            std::unique_ptr<Table> reg;
            try {
                reg = Table::open(root, kRegisterTable);
            } catch (const data::TableError& e) {
                msg.show(e.message(), QStringLiteral("Error"), shell::Icon::Stop);
                return 1;
            }
            state.dir1x = rootName(*reg);
            state.rutax = yearFolderPath(*reg, state.sdir1x, state.sdir2x);
            auto found = yearFolderFor(root, *reg, state.sdir1x, state.sdir2x);
            if (auto* n = std::get_if<shell::Notice>(&found)) {
                msg.show(*n);
                continue;
            }
            folder = std::get<QString>(found);
        }

        QDir::setCurrent(folder);
        window.hide();
        if (options.runProgram) {
            options.runProgram(folder);
        } else {
            shell::RunOptions run = options.program;
            run.folder = folder;
            // A messenger set for the program itself takes precedence. The fallback is the one
            // from the options, which may be null, and not the local qtMessenger.
            if (!run.messenger) run.messenger = options.messenger;
            shell::runVolminar(run);
        }
        QDir::setCurrent(root);
    }
}

}  // namespace launcher
