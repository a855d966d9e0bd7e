#pragma once
// Every message box, Yes/No question and wait message of the program goes
// through a Messenger: Qt dialogs for people, a scripted recorder in tests.

#include "data/Table.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <deque>
#include <vector>

class QMessageBox;

namespace shell {

enum class Icon { None, Stop, Question, Exclamation, Information };

// A refusal or notice as a rule returns it: text, title, icon and the field
// that takes the focus (an object name of the screen, or empty).
struct Notice {
    QString text;
    QString title;
    Icon icon = Icon::None;
    QString focus;
};

enum class Choice { Abort, Retry, Ignore };

class Messenger : public data::LockWait {
public:
    ~Messenger() override = default;
    virtual void show(const QString& text, const QString& title, Icon icon) = 0;
    void show(const Notice& n) { show(n.text, n.title, n.icon); }
    // Yes/No question whose default button is No. True for Yes.
    virtual bool ask(const QString& text, const QString& title, Icon icon = Icon::Question) = 0;
    // A wait message centred on the main window. With `ms` > 0 it goes away
    // after that time (and the call waits for it unless `noWait`); keys and
    // clicks do not clear it. With ms == 0 and noWait it stays until clear().
    virtual void wait(const QString& text, int ms, bool noWait = false) = 0;
    virtual void clearWait() = 0;
    // Abort / Retry / Ignore (the start-up error handler).
    virtual Choice abortRetryIgnore(const QString& text, const QString& title) = 0;
    // A wait message that waits for a key or a click (or the time-out when
    // `ms` > 0) and returns the key's text (empty for a click or the
    // time-out). With `keep` the message stays up afterwards until the next
    // one or clearWait(). The default shows a timed message and returns no key.
    virtual QString waitForKey(const QString& text, int ms, bool keep = false) {
        (void)keep;
        wait(text, ms);
        return {};
    }

    // A message that does not wait and goes at the next key or click.
    // The default shows it for two seconds.
    virtual void transient(const QString& text) { wait(text, 2000, true); }

    // The lock loop's message: a timed wait message.
    void waiting(const QString& message, int milliseconds) override { wait(message, milliseconds); }
};

// Widens a message box so that the window manager can show its whole title
// (a box is otherwise only as wide as its text and buttons, and a long
// title like "Archivo de Actualización" is cut to "Arc… ació").
void fitTitle(QMessageBox& box);

// Qt message boxes and a centred wait label on the active window.
class QtMessenger : public Messenger {
public:
    void show(const QString& text, const QString& title, Icon icon) override;
    bool ask(const QString& text, const QString& title, Icon icon = Icon::Question) override;
    void wait(const QString& text, int ms, bool noWait = false) override;
    void clearWait() override;
    Choice abortRetryIgnore(const QString& text, const QString& title) override;
    QString waitForKey(const QString& text, int ms, bool keep = false) override;
    void transient(const QString& text) override;
    // The lock loop's box: its message and "Cancelar", up while the loop
    // waits (the rest of the program takes no input meanwhile).
    void waiting(const QString& message, int milliseconds) override;
    bool cancelled() override;

private:
    bool cancel_ = false;
    QPointer<QWidget> lockBox_;
};

// Records everything shown; answers questions from a script (No when the
// script is empty). For tests.
class RecordingMessenger : public Messenger {
public:
    struct Entry {
        enum Kind { Show, Ask, Wait, Choose } kind;
        QString text, title;
        Icon icon = Icon::None;
        int ms = 0;
        bool noWait = false;  // Wait entries: the call returned at once
    };
    std::vector<Entry> entries;
    std::deque<bool> answers;      // for ask()
    std::deque<Choice> choices;    // for abortRetryIgnore(); Ignore when empty
    // The lock loop: its waits so far, and after how many of them the
    // scripted user presses "Cancelar" (once; -1: never).
    int lockWaits = 0;
    int cancelLockAfter = -1;

    void waiting(const QString& message, int milliseconds) override {
        ++lockWaits;
        wait(message, milliseconds);
    }
    bool cancelled() override {
        if (cancelLockAfter < 0 || lockWaits < cancelLockAfter) return false;
        cancelLockAfter = -1;
        return true;
    }

    void show(const QString& text, const QString& title, Icon icon) override {
        entries.push_back({Entry::Show, text, title, icon, 0});
    }
    bool ask(const QString& text, const QString& title, Icon icon = Icon::Question) override {
        entries.push_back({Entry::Ask, text, title, icon, 0});
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void wait(const QString& text, int ms, bool noWait = false) override {
        entries.push_back({Entry::Wait, text, {}, Icon::None, ms, noWait});
    }
    void clearWait() override {}
    Choice abortRetryIgnore(const QString& text, const QString& title) override {
        entries.push_back({Entry::Choose, text, title, Icon::None, 0});
        if (choices.empty()) return Choice::Ignore;
        Choice c = choices.front();
        choices.pop_front();
        return c;
    }
    // Texts of the shown messages (Show entries only), in order.
    std::vector<QString> shown() const {
        std::vector<QString> r;
        for (const auto& e : entries)
            if (e.kind == Entry::Show) r.push_back(e.text);
        return r;
    }
    QString lastShown() const {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->kind == Entry::Show) return it->text;
        return {};
    }
};

}  // namespace shell
