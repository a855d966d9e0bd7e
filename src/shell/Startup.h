#pragma once
// Start-up of volminar in a fiscal-year folder: the report-header memory
// file DIARIO, the session's global values, the SW_CFIJO flag of CN_CODIG,
// the main window with its menu, the login, and the event loop.
//
// app/volminar.cpp registers the screens of every subsystem and calls
// runVolminar(); the launcher calls it the same way, in the same process,
// after making the chosen year folder current. Each call starts clean.

#include "data/Record.h"
#include "shell/Screens.h"

#include <QMainWindow>
#include <functional>
#include <memory>

namespace shell {

class MainMenu;

// The main window: maximised, no close box, the background picture
// stretched over its whole area.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const QString& backgroundPicture, QWidget* parent = nullptr);
    // Lets the window close (at the end of a run).
    void allowClose() { closable_ = true; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool closable_ = false;
};

// The first live row of the year folder's EMPRESAS (a blank row when it has
// none). Throws data::TableError when the table is missing.
data::Record yearRow(const QString& folder);

// SW_CFIJO for a NULO_CFIJO value: 0 when it is 1, otherwise 1.
int swCfijoFor(const data::Value& nuloCfijo);

// Removes the program's own work files that an ended run left: temporary
// tables of the year folder (report work tables, unit lists) and private
// work folders of ended processes. Whatever a running program holds, here or
// on another workstation, is kept. Returns the names removed.
QStringList removeProgramLeftovers(const QString& folder);

// Refuses (data::TableError) a year folder the running user cannot write
// in: the message names the folder and says what to do. The program writes
// at every start (DIARIO, CN_CODIG) and with every operation, so it does
// not run on a folder it can only read.
void requireWritableFolder(const QString& folder);

// The recovery at the opening of a year folder (data::recoverFolder): the
// writes a crash interrupted are undone or finished, and the user is told
// once what was undone or finished; the program's own leftovers go.
void recoverAtOpening(const QString& folder, Messenger& messenger);

// Steps of start-up up to the main window: the recovery, the program's
// leftover work files removed, DIARIO written and loaded, the
// global values from EMPRESAS and CN_CODIG, SW_CFIJO rewritten under the
// lock loop. Throws data::TableError when a table is missing.
std::unique_ptr<Session> startSession(const QString& folder, Messenger& messenger);

// Main window caption: company, 10 blanks, "GESTION : ", fiscal-year text,
// 5 blanks, "(", first day, "  AL  ", last day, ")".
QString mainCaption(const Session& s);

// The start-up error handler: the text of its box.
struct StartupError {
    int number = 0;
    QString message;
    QString statement;   // source text of the failing step
    QString routine;     // routine in which it failed
    int line = 0;
};
QString startupErrorText(const StartupError& e);
// Runs `step`; when it throws, shows the error box: Abort ends the whole
// process (ctx.terminate), Retry runs the step again, Ignore goes on.
void runGuarded(ScreenContext& ctx, const QString& routine, const QString& statement, int line,
                const std::function<void()>& step);

// What a run gives its observer (tests): the pieces of the running program.
struct RunningProgram {
    Session& session;
    MainWindow& window;
    MainMenu& menu;
    ScreenContext& context;
};

struct RunOptions {
    QString folder;                    // year folder; empty: the current folder
    Messenger* messenger = nullptr;    // empty: Qt message boxes
    ScreenRegistry* registry = nullptr;// empty: ScreenRegistry::instance()
    std::function<void(int)> endProcess; // empty: exit the process
    // Called once the login is open, just before the event loop.
    std::function<void(RunningProgram&)> started;
};

// Runs volminar once in the year folder; returns when a screen ends the
// event loop (0), or 1 when the folder lacks what start-up reads or the
// login refuses the fiscal year.
int runVolminar(const RunOptions& options);
// For main(): creates the application object when there is none yet.
int runVolminar(int argc, char** argv);

}  // namespace shell
