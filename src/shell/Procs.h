#pragma once
// The shared procedure library: the environment of the program, the
// calendar year and length of a fiscal month, the centred wait message and
// the mouse setting every start applies (typing: shell/Desktop.h). The menu lock
// (INPUT_/OUTPUT_) is shell::MenuLock, implemented by the main menu.

#include "shell/Session.h"

#include <QApplication>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

namespace shell {

// Text comparison of this program: equal when the two agree character for
// character, trailing blanks ignored (no prefix match).
bool sameText(const QString& a, const QString& b);

// A stored path ("\VOLMINAR\01-EMPRE\2026\", backslashes, from the drive
// root) as a path on disk under `rootParent`, the folder that holds the
// installation root. Empty when the path would leave that folder (a "..",
// a drive letter, an empty part, no part at all).
QString storedPathOnDisk(const QString& rootParent, const QString& storedPath);

// Calendar year and number of days of calendar month `month` of the fiscal
// year from `start` to `end`. `year` keeps its value when the start month is
// not 1, 4, 7 or 10; `days` follows the Gregorian calendar (29 February in
// 2024, not in 2100); any month outside 1..12 has 30 days.
void fiscalMonth(const QDate& start, const QDate& end, int month, int& year, int& days);

// WaitWindowsCentrado: a wait message centred on the main window. An empty
// text shows "Presione una tecla para continuar...". `options` counts only
// as non-empty text, compared without regard to case: "NOWA" returns at
// once, "NOCL" keeps the message up until the program removes it. A
// time-out counts only as a non-zero number of seconds. Without "NOWA" it
// waits for a key, a click or the time-out and returns the key pressed
// (empty for a click or the time-out).
QString waitWindowsCentrado(Messenger& msg, const QVariant& text = {},
                            const QVariant& options = {}, const QVariant& timeout = {});

// The environment of the program (dates dd/mm/yyyy, "." as decimal point),
// applied at start.
void applyEnvironment();

// Makes the right mouse button act as the Enter key in every window of the
// application while it exists.
class RightButtonEnter : public QObject {
public:
    explicit RightButtonEnter(QObject* parent = nullptr);
    ~RightButtonEnter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Runs a button's action; a failure of the table store (a damaged or
// missing file, a full disk) is shown in a message box instead of ending
// the program. True when the action ran through.
bool reportFailures(Messenger& msg, const std::function<void()>& action);

// The application object of both programs: a failure that a screen's own
// handler let through (a store error, any standard exception) is shown in a
// message box where the event was delivered, and the program goes on instead
// of ending.
class GuardedApplication : public QApplication {
public:
    // A file-size limit makes writes fail (an error the store reports)
    // instead of ending the process.
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace shell
