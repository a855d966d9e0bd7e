/*
 * Gathers small helpers that the screens share and the handling that covers the whole application.
 * The free functions keep no state of their own, though applyEnvironment changes the process-wide
 * default locale. Exceptions are stopped at two levels: reportFailures around a single action, and
 * GuardedApplication::notify around event delivery for whatever got past that. RightButtonEnter
 * works as an event filter on the application for as long as the object lives.
 */
#include "Procs.h"

#include <csignal>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QWidget>
#include <exception>


namespace shell {

namespace {

// Strips only the space character at the end: "abc  " equals "abc" in sameText, while a leading
// blank or a trailing tab still counts.
QString withoutTrailingBlanks(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' ')) --n;
    return s.left(n);
}

}  // namespace

bool sameText(const QString& a, const QString& b) {
    return withoutTrailingBlanks(a) == withoutTrailingBlanks(b);
}

QString storedPathOnDisk(const QString& rootParent, const QString& storedPath) {
    QString p = storedPath.trimmed();
    p.replace(u'/', u'\\');
    if (p.contains(u':')) return {};
    // The leading and trailing backslash give empty parts, which are dropped:
    // "\VOLMINAR\01-EMPRE\2026\" under "/srv" becomes "/srv/VOLMINAR/01-EMPRE/2026". A doubled
    // backslash counts as one; a part made of blanks is refused below.
    const QStringList parts = p.split(u'\\', Qt::SkipEmptyParts);
    if (parts.isEmpty()) return {};
    QString out = QDir(rootParent).absolutePath();
    for (const QString& part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.trimmed().isEmpty()) return {};
        out += QLatin1Char('/') + part;
    }
    return out;
}

void fiscalMonth(const QDate& start, const QDate& end, int month, int& year, int& days) {
    const int m0 = start.isValid() ? start.month() : 0;
    if (m0 == 1) {
        year = start.year();
    } else if (m0 == 4 || m0 == 7 || m0 == 10) {
        // With a start in July 2025 and an end in June 2026, month 9 falls in 2025 and month 3 in
        // 2026.
        year = (month >= m0 && month <= 12) ? start.year() : end.year();
    }
    switch (month) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        days = 31;
        break;
    case 2:
        // Uses the year set above, or the caller's own value when the start month left it alone,
        // so `year` must hold something meaningful on entry.
        days = QDate::isLeapYear(year) ? 29 : 28;
        break;
    default:
        days = 30;
    }
}

QString waitWindowsCentrado(Messenger& msg, const QVariant& text, const QVariant& options,
                            const QVariant& timeout) {
    // A value that is not a string counts as no text, so a number passed here shows the default
    // message.
    QString shown = text.typeId() == QMetaType::QString ? text.toString() : QString();
    if (shown.isEmpty()) shown = QStringLiteral("Presione una tecla para continuar...");
    QString opts = options.typeId() == QMetaType::QString ? options.toString().toUpper() : QString();
    double seconds = 0;
    switch (timeout.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float:
        seconds = timeout.toDouble();
        break;
    default:
        break;
    }
    // Found anywhere in the text, so a longer word such as "nowait" works too.
    const bool noWait = opts.contains(QLatin1String("NOWA"));
    const bool noClear = opts.contains(QLatin1String("NOCL"));
    // 0 is passed on when there is no time-out, so 0.0002 seconds becomes 1 ms instead of rounding
    // down to 0; a negative time also gives 0.
    const int ms = seconds > 0 ? qMax(1, qRound(seconds * 1000)) : 0;
    if (noWait) {
        // Shown and left up: until the time-out, or until the next message.
        msg.wait(shown, ms, true);
        return {};
    }
    return msg.waitForKey(shown, ms, noClear);
}

bool reportFailures(Messenger& msg, const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const data::TableError& e) {
        msg.show(e.message(), QStringLiteral("Error"), Icon::Stop);
    } catch (const std::exception& e) {
        msg.show(QString::fromLocal8Bit(e.what()), QStringLiteral("Error"), Icon::Stop);
    }
    return false;
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {
    std::signal(SIGXFSZ, SIG_IGN);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    QString text;
    try {
        return QApplication::notify(receiver, event);
    } catch (const data::TableError& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromLocal8Bit(e.what());
    }
    // An event carries no session to take a messenger from, so one is made on the spot.
    QtMessenger msg;
    msg.clearWait();
    msg.show(text, QStringLiteral("Error"), Icon::Stop);
    // Reports the event as handled, since the exception must not travel on into Qt's event loop.
    return true;
}

void applyEnvironment() {
    // "." as decimal point and "," between thousands.
    QLocale c = QLocale::c();
    // The C locale leaves out group separators by default; clearing its options brings them back,
    // so 1234567 is written 1,234,567.
    c.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale::setDefault(c);
}

RightButtonEnter::RightButtonEnter(QObject* parent) : QObject(parent) {
    if (qApp) qApp->installEventFilter(this);
}

RightButtonEnter::~RightButtonEnter() {
    // The application may already be gone when this object is destroyed.
    if (qApp) qApp->removeEventFilter(this);
}

bool RightButtonEnter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(event);
        // Qt delivers a click to the native window object before the widget; acting only on
        // widgets keeps one click from giving two Enters.
        if (me->button() != Qt::RightButton || !watched->isWidgetType()) break;
        if (event->type() == QEvent::MouseButtonPress) {
            // Enter goes to the widget with the keyboard focus, as a typed key would, and to the
            // one under the pointer only when nothing has the focus.
            QWidget* target = QApplication::focusWidget();
            if (!target) target = static_cast<QWidget*>(watched);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier,
                              QStringLiteral("\r"));
            QApplication::sendEvent(target, &press);
            QApplication::sendEvent(target, &release);
        }
        // Release and double click are swallowed without sending a key, so a right double click
        // gives one Enter.
        return true;
    }
    case QEvent::ContextMenu:
        // Only the menu called by the mouse is suppressed; one asked for from the keyboard still
        // opens.
        if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse)
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace shell
