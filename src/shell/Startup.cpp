/*
 * Takes a fiscal-year folder through start-up, the run and the end of the program. startSession
 * checks, recovers and cleans the folder and fills the Session from its tables; runVolminar then
 * builds the main window, the menu and the login around that Session and stays in the event loop
 * until ctx.quit. A table error while the session is made ends the run, whereas making the menu
 * and the login goes through runGuarded, where the user chooses to abort, retry or ignore. The
 * order counts: recovery comes before the tables are read, and the menu before the login, which
 * reaches it through the ScreenContext.
 */
#include "Startup.h"
#include "Keyboard.h"
#include "Look.h"
#include "data/Transaction.h"

#include "data/Table.h"
#include "shell/Desktop.h"
#include "shell/Diario.h"
#include "shell/Login.h"
#include "shell/MainMenu.h"
#include "shell/Procs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <cerrno>
#include <exception>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace shell {

using data::Table;

namespace {

using data::dmy;

// The central area of the main window: the background picture stretched to
// the whole area.
class Background : public QWidget {
public:
    Background(const QString& picture, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("fondo"));
        if (!picture.isEmpty()) pixmap_.load(picture);
        // Needed for the palette colour to be painted; it is what shows when the picture is
        // missing or does not load.
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0, 58, 102));
        setPalette(p);
    }
    bool hasPicture() const { return !pixmap_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        if (pixmap_.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fills the whole area without keeping the picture's proportions.
        p.drawPixmap(rect(), pixmap_);
    }

private:
    QPixmap pixmap_;
};

}  // namespace

// With CustomizeWindowHint only the listed decorations are asked for, and a close button is not
// among them. The window manager can still send a close, which closeEvent refuses.
MainWindow::MainWindow(const QString& backgroundPicture, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinMaxButtonsHint | Qt::CustomizeWindowHint) {
    setObjectName(QStringLiteral("volminar"));
    setCentralWidget(new Background(backgroundPicture, this));
}

// Refuses a close, the program's own included, until closable_ is set; runVolminar therefore calls
// allowClose() before it closes the window.
void MainWindow::closeEvent(QCloseEvent* e) {
    // The program is left through its screens only.
    if (closable_) e->accept();
    else e->ignore();
}

// Reads the first row of EMPRESAS once both date fields have passed the check. A table without
// rows gives a blank record, so callers get empty values and no error.
data::Record yearRow(const QString& folder) {
    std::unique_ptr<Table> t = Table::open(folder, QStringLiteral("EMPRESAS"));
    data::requireIntact(*t, {QStringLiteral("FECHA_INI"), QStringLiteral("FECHA_FIN")});
    std::vector<int> rows = t->scan();
    return rows.empty() ? t->blank() : t->read(rows.front());
}

// Turns the setting round: 1 gives 0, and 0 or another number gives 1.
int swCfijoFor(const data::Value& nuloCfijo) { return nuloCfijo.toInt() == 1 ? 0 : 1; }

// Returns what was removed from both places. An unreadable folder does not stop the clean-up of
// the work folders that follows.
QStringList removeProgramLeftovers(const QString& folder) {
    QStringList removed;
    try {
        removed = data::removeLeftovers(folder);
    } catch (const data::TableError&) {
        // A folder that cannot be read is told by the steps that need it.
    }
    removed << data::removeLeftoverWorkFolders();
    return removed;
}

void requireWritableFolder(const QString& folder) {
    // A file made and removed again: the one sure test (rights, groups,
    // access lists and read-only disks all have their say).
    const QString probe = QDir(folder).filePath(QStringLiteral(".volminar-%1.tmp").arg(::getpid()));
    // O_EXCL makes the open fail when the name exists, so no existing file is opened and then
    // deleted; the process id keeps programs starting at the same time apart.
    const int fd = ::open(QFile::encodeName(probe).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(QFile::encodeName(probe).constData());
        return;
    }
    // Only a refusal of access or a read-only file system stops the start here. A full disk
    // (ENOSPC) or a missing folder (ENOENT) is no matter of rights and passes this test.
    if (errno != EACCES && errno != EPERM && errno != EROFS) return;  // told by the step that needs the file
    throw data::TableError(
        QStringLiteral("La carpeta de la gestión %1 es de solo lectura para este usuario: el sistema graba en ella "
                       "al entrar y en cada operación, y no puede trabajar así.\n\n"
                       "Pida al administrador del equipo permiso de escritura en esa carpeta (o copie la gestión a una "
                       "carpeta donde pueda escribir) y vuelva a entrar. No se modificó nada.")
            .arg(QDir::toNativeSeparators(QDir(folder).absolutePath())));
}

// A table error during recovery is told to the user and goes no further, so the start continues
// with the operation still pending.
void recoverAtOpening(const QString& folder, Messenger& messenger) {
    try {
        const data::Recovery r = data::recoverFolder(folder, messenger);
        if (!r.told.isEmpty())
            messenger.show(r.told.join(QStringLiteral("\n\n")), QStringLiteral("Operación interrumpida"),
                           Icon::Information);
    } catch (const data::TableError& e) {
        messenger.show(QStringLiteral("Una operación interrumpida no se pudo deshacer: ") + e.message() +
                           QStringLiteral(" Se intentará nuevamente la próxima vez que se abra la gestión."),
                       QStringLiteral("Advertencia"), Icon::Exclamation);
    }
}

// Writability is tested first because nearly all that follows writes into the folder. A table
// error not caught inside leaves through the caller, and no Session is returned.
std::unique_ptr<Session> startSession(const QString& folder, Messenger& messenger) {
    requireWritableFolder(folder);
    // Writes across several tables that a crash interrupted are undone (or
    // finished) before anything reads them.
    recoverAtOpening(folder, messenger);
    // What ended runs left (work tables, private folders) goes.
    removeProgramLeftovers(folder);
    // Report-header values, written from scratch. A folder where they cannot
    // be written is told; the values are kept in memory for this run.
    const MemoryValues written = diarioValues(yearRow(folder));
    bool diarioWritten = true;
    try {
        writeDiario(folder, written);
    } catch (const data::TableError& e) {
        diarioWritten = false;
        messenger.show(e.message(), QStringLiteral("Advertencia"), Icon::Exclamation);
    }

    auto s = std::make_unique<Session>();
    s->folder = folder;
    // Two levels up, resolved as text: "/srv/VOLMINAR/01-EMPRE/2026" gives "/srv/VOLMINAR".
    s->rootFolder = QDir::cleanPath(QDir(folder).absoluteFilePath(QStringLiteral("../..")));
    s->messenger = &messenger;
    s->sw_cod_auto_ = 0;
    s->sw_prefijo_cd_ = 0;

    const data::Record row = yearRow(folder);
    s->fecha_inie = row.date(QStringLiteral("FECHA_INI"));
    s->fecha_fine = row.date(QStringLiteral("FECHA_FIN"));
    s->empresa_ = row.str(QStringLiteral("EMPRESA")).trimmed();
    s->gestion_ = row.str(QStringLiteral("GESTION")).trimmed();
    s->ciudad_ = row.str(QStringLiteral("CIUDAD")).trimmed();
    s->pais_ = row.str(QStringLiteral("PAIS")).trimmed();
    // SDIR2 may be absent from the table or blank; the name of the folder then serves as the
    // fiscal-year text.
    if (row.has(QStringLiteral("SDIR2"))) s->gestion = row.str(QStringLiteral("SDIR2")).trimmed();
    if (s->gestion.isEmpty()) s->gestion = QDir(folder).dirName();

    {
        std::unique_ptr<Table> codig = Table::open(folder, QStringLiteral("CN_CODIG"));
        std::vector<int> rows = codig->scan();
        if (!rows.empty())
            s->money_ = codig->value(rows.front(), QStringLiteral("UMONETARIA")).toString().trimmed();
        data::TableLock lock(*codig, messenger);
        // Scanned again under the lock, since another program may have changed the table after the
        // first scan.
        rows = codig->scan();
        if (!rows.empty()) {
            const int sw = swCfijoFor(codig->value(rows.front(), QStringLiteral("NULO_CFIJO")));
            codig->replace(rows.front(), {{QStringLiteral("SW_CFIJO"), data::Value(sw)}});
        }
        lock.release();
    }
    applyEnvironment();
    // When DIARIO could not be written, its stored values may be old or missing, so the ones just
    // computed are used.
    const MemoryValues mem = diarioWritten ? loadDiario(folder) : written;
    auto text = [&](const char* n) {
        // A name that is not there gives an empty text, so an incomplete set does not stop the
        // start.
        auto it = mem.find(QString::fromLatin1(n));
        return it == mem.end() ? QString() : it->second.toString();
    };
    s->diario1 = text("diario1");
    s->diario2 = text("diario2");
    s->diario3 = text("diario3");
    s->gestione = text("gestione");
    s->ciudade = text("ciudade");
    return s;
}

// The dates close the caption in brackets, as in "(01/01/2026  AL  31/12/2026)".
QString mainCaption(const Session& s) {
    return s.empresa_.trimmed() + QString(10, QLatin1Char(' ')) + QStringLiteral("GESTION : ") +
           s.gestion_ + QString(5, QLatin1Char(' ')) + QLatin1Char('(') + dmy(s.fecha_inie) +
           QStringLiteral("  AL  ") + dmy(s.fecha_fine) + QLatin1Char(')');
}

QString startupErrorText(const StartupError& e) {
    return QStringLiteral("Ha ocurrido un error:\n\n") +
           QStringLiteral("Número de error: ") + QString::number(e.number) + QLatin1Char('\n') +
           QStringLiteral("Mensaje de error: ") + e.message + QLatin1Char('\n') +
           QStringLiteral("Línea de código con error: ") + e.statement + QLatin1Char('\n') +
           QStringLiteral("Número de línea del error: ") + QString::number(e.line) + QLatin1Char('\n') +
           QStringLiteral("Programa con error: ") + e.routine;
}

// Repeats `step` until it runs through or the user gives up on it. Retry runs the whole step
// again, so a step must bear being started over after a partial run. Returning does not prove
// success: after Ignore the caller has to check what the step was to produce, as runVolminar does
// with `menu`.
void runGuarded(ScreenContext& ctx, const QString& routine, const QString& statement, int line,
                const std::function<void()>& step) {
    for (;;) {
        StartupError err{0, {}, statement, routine, line};
        try {
            step();
            return;
        } catch (const data::TableError& e) {
            // The number tells the kind of failure: 1 a table error, 2 another standard exception,
            // 3 anything else thrown.
            err.number = 1;
            err.message = e.message();
        } catch (const std::exception& e) {
            err.number = 2;
            err.message = QString::fromLocal8Bit(e.what());
        } catch (...) {
            err.number = 3;
            err.message = QStringLiteral("Error desconocido");
        }
        switch (ctx.session.msg().abortRetryIgnore(startupErrorText(err), QStringLiteral("Error"))) {
        case Choice::Abort:
            ctx.terminate(1);
            // Reached when ctx.endProcess is set and comes back; without it terminate() exits the
            // process.
            return;
        case Choice::Retry:
            continue;
        case Choice::Ignore:
            return;
        }
    }
}

// Returns 1 when the session cannot be made or the login refuses the year, and 0 after a normal
// end. A messenger or registry given in the options is used by reference and must outlive the
// call.
int runVolminar(const RunOptions& options) {
    const QString folder = options.folder.isEmpty() ? QDir::currentPath() : options.folder;
    QtMessenger qtMessenger;
    Messenger& messenger = options.messenger ? *options.messenger : qtMessenger;
    ScreenRegistry& registry = options.registry ? *options.registry : ScreenRegistry::instance();

    // Steps before the error handler: a folder that lacks its tables is
    // reported and the run ends.
    std::unique_ptr<Session> session;
    // Only table errors are told here; another exception leaves the function.
    try {
        session = startSession(folder, messenger);
    } catch (const data::TableError& e) {
        messenger.show(e.message(), QStringLiteral("Error"), Icon::Stop);
        return 1;
    }
    Session& s = *session;

    // Local to the run, so the right-button filter is taken off again at the end; otherwise a
    // second run in the same process would add another and send Enter twice.
    RightButtonEnter rightButton;
    UpperCaseTyping capitals;
    EnterPressesButton enterOnButtons;
    showDisabledBoxes();

    MainWindow window(s.picture(QStringLiteral("FONDO_16_08_2021.JPG")));
    const QString icon = s.picture(QStringLiteral("ICONO.ICO"));
    if (!icon.isEmpty()) window.setWindowIcon(QIcon(icon));
    window.setWindowTitle(mainCaption(s));
    window.menuBar()->setVisible(false);
    // The available area leaves out panels and docks; it is set before the window is maximised.
    if (QScreen* scr = QGuiApplication::primaryScreen()) window.setGeometry(scr->availableGeometry());
    window.showMaximized();

    QEventLoop loop;
    bool ended = false;
    std::unique_ptr<MainMenu> menu;
    ScreenContext ctx{s, &window, nullptr, {}, options.endProcess, nullptr};
    // Captures `ended`, `menu` and `loop` by reference, so it must not be called once this
    // function has returned.
    ctx.quit = [&] {
        ended = true;
        if (menu) menu->clear();
        loop.quit();
    };

    runGuarded(ctx, QStringLiteral("menu1"), QStringLiteral("DO menu1"), __LINE__, [&] {
        // The menu gets `ctx` before the two fields below are set; they point at the menu itself
        // and can only be filled in afterwards.
        menu = std::make_unique<MainMenu>(window.menuBar(), ctx, registry);
        ctx.menuLock = menu.get();
        ctx.bars = menu.get();
        // Locks the menu as an open screen would, before the login is made.
        menu->input();
    });
    QPointer<LoginScreen> login;
    bool yearRefused = false;
    runGuarded(ctx, QStringLiteral("cn_pwytc3"), QStringLiteral("DO FORM cn_pwytc3"), __LINE__, [&] {
        auto* l = new LoginScreen(ctx, &window);
        ownWindow(l, &window);
        login = l;
        // Copied out at once, as a login that did not open is deleted later from the event loop.
        yearRefused = l->yearRefused();
        if (l->opened()) l->show();
        else l->deleteLater();
    });
    // A fiscal year the login refuses ends this run only: volminar on its
    // own then ends, a launcher in the same process shows its picker again.
    if (yearRefused) {
        // `menu` is empty when its step failed and the user chose to ignore that.
        if (menu) menu->clear();
        window.allowClose();
        window.close();
        return 1;
    }

    // What `started` is handed lives as long as the run: it may keep it for
    // steps taken from the event loop.
    std::optional<RunningProgram> run;
    // Without a menu there is nothing complete to hand over, so `started` is not called.
    if (options.started && menu) {
        run.emplace(RunningProgram{s, window, *menu, ctx});
        options.started(*run);
    }
    // Quitting a loop that is not yet running has no effect; `ended` remembers a quit from the
    // login or from `started`, which would otherwise leave exec() waiting.
    if (!ended) loop.exec();

    // Closing the run: the screens still open go with the main window.
    window.allowClose();
    // Hidden, not closed: hiding sends no close event, so a screen whose policy refuses a close
    // cannot hold up the end. Direct children that are not windows, such as the central picture,
    // are left alone.
    for (QWidget* w : window.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isWindow()) w->hide();
    window.close();
    return 0;
}

// Qt allows one application object per process. When a launcher already has one, the run takes
// place inside it; otherwise one is made here that outlives the run. Its own exec() is not called,
// as the run has its own event loop.
int runVolminar(int argc, char** argv) {
    if (QApplication::instance()) return runVolminar(RunOptions{});
    GuardedApplication app(argc, argv);
    installSpanishTranslation();
    return runVolminar(RunOptions{});
}

}  // namespace shell
