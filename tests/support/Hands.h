#pragma once
// A user's keyboard and mouse on a shown screen, for tests that drive the
// screens the way people do: clicks that move the focus (so the box left
// runs its leave check), typed keys, Tab, and the modal dialogs a press
// opens answered from a script. Header only: the test binary links Qt Test.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// Lets queued focus moves and deferred deletes run.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Shows `w` as the active window so that focus moves reach it.
inline void showActive(QWidget* w) {
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    settle();
}

class Hands {
public:
    explicit Hands(QWidget* screen = nullptr) : screen_(screen) {}
    void on(QWidget* screen) { screen_ = screen; }
    QWidget* screen() const { return screen_; }

    template <class W = QWidget>
    W* at(const QString& name) const {
        W* w = screen_ ? screen_->findChild<W*>(name) : nullptr;
        EXPECT_NE(w, nullptr) << "no control " << name.toStdString();
        return w;
    }
    QString text(const QString& name) const {
        if (!screen_) return {};
        if (auto* e = screen_->findChild<QLineEdit*>(name)) return e->text();
        if (auto* p = screen_->findChild<QPlainTextEdit*>(name)) return p->toPlainText();
        if (auto* c = screen_->findChild<QComboBox*>(name)) return c->currentText();
        ADD_FAILURE() << "no text control " << name.toStdString();
        return {};
    }
    bool enabled(const QString& name) const {
        auto* w = at(name);
        return w && w->isEnabled();
    }
    QString focusName() const {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    }

    // A mouse click into a control: the focus moves there (the control left
    // gets its FocusOut by mouse), then the click itself.
    void clickInto(const QString& name) {
        QWidget* w = at(name);
        if (!w) return;
        w->setFocus(Qt::MouseFocusReason);
        settle();
    }
    // A press of a button with the mouse.
    void click(const QString& name) {
        auto* b = at<QAbstractButton>(name);
        if (!b) return;
        EXPECT_TRUE(b->isEnabled()) << name.toStdString() << " is disabled";
        EXPECT_TRUE(b->isVisible()) << name.toStdString() << " is not shown";
        if (b->focusPolicy() & Qt::ClickFocus) b->setFocus(Qt::MouseFocusReason);
        settle();
        if (b->isEnabled()) b->click();
        settle();
        regainFocus();
    }
    // After a modal dialog the window manager gives the screen its focus back.
    void regainFocus() {
        if (!screen_ || QApplication::activeWindow() || !screen_->window()->isVisible()) return;
        screen_->window()->activateWindow();
        QApplication::setActiveWindow(screen_->window());
        settle();
    }
    // Clicks into a box, selects what it holds and types `keys` over it.
    void type(const QString& name, const QString& keys) {
        clickInto(name);
        QWidget* w = at(name);
        if (!w) return;
        EXPECT_EQ(QApplication::focusWidget(), w)
            << "the focus did not reach " << name.toStdString() << "; it is in " << focusName().toStdString();
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            e->selectAll();
            if (keys.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
        } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
            p->selectAll();
            if (keys.isEmpty()) QTest::keyClick(p, Qt::Key_Delete);
        }
        QTest::keyClicks(w, keys);
        settle();
    }
    // Keys typed into whatever has the focus.
    void keys(const QString& keys) {
        QTest::keyClicks(QApplication::focusWidget(), keys);
        settle();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* f = QApplication::focusWidget();
        EXPECT_NE(f, nullptr) << "no control has the focus";
        if (f) QTest::keyClick(f, k, m);
        settle();
    }
    // Types `code` into a box as a barcode reader does: capitals with Shift
    // held, then Enter. With Caps Lock on, Shift gives the small letter.
    void scan(const QString& name, const QString& code, bool capsLock = false) {
        clickInto(name);
        QWidget* w = at(name);
        if (!w) return;
        for (QChar ch : code) {
            const char c = ch.toLatin1();
            if (ch.isUpper()) {
                QTest::keyPress(w, Qt::Key_Shift);
                QTest::keyClick(w, capsLock ? ch.toLower().toLatin1() : c, Qt::ShiftModifier);
                QTest::keyRelease(w, Qt::Key_Shift);
            } else {
                QTest::keyClick(w, c);
            }
        }
        QTest::keyClick(w, Qt::Key_Return);
        settle();
    }
    void tab(int times = 1) {
        for (int i = 0; i < times; ++i) key(Qt::Key_Tab);
    }
    // Tab after Tab until `name` has the focus; fails when the focus is held
    // back in a box (or never gets there).
    void tabTo(const QString& name, int most = 80) {
        for (int i = 0; i < most && focusName() != name; ++i) {
            const QString from = focusName();
            tab();
            if (focusName() == from) {
                ADD_FAILURE() << "Tab does not leave " << from.toStdString() << " on the way to " << name.toStdString();
                return;
            }
        }
        EXPECT_EQ(focusName(), name) << "Tab never reached " << name.toStdString();
    }
    // --- the keyboard alone: Tab to a control, then keys ---------------------------------
    // Tab until `name` has the focus, select what it holds and type `keys`.
    void typeAt(const QString& name, const QString& keys) {
        tabTo(name);
        typeHere(keys);
    }
    // Types `keys` over what the box with the focus holds.
    void typeHere(const QString& keys) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr) << "no control has the focus";
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->selectAll();
        if (keys.isEmpty()) QTest::keyClick(w, Qt::Key_Delete);
        QTest::keyClicks(w, keys);
        settle();
    }
    // Tab until the button `name` has the focus, then Enter.
    void pressAt(const QString& name) {
        tabTo(name);
        enter();
    }
    void enter() {
        key(Qt::Key_Return);
        regainFocus();
    }
    // Tab until the list `name` has the focus, then the arrow keys to the
    // entry whose text starts with `entry`.
    void pickAt(const QString& name, const QString& entry) {
        tabTo(name);
        pickHere(entry);
    }
    void pickHere(const QString& entry) {
        auto* c = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(c, nullptr) << "the focus is not in a list but in " << focusName().toStdString();
        int want = -1;
        for (int i = 0; i < c->count() && want < 0; ++i)
            if (c->itemText(i).trimmed().startsWith(entry.trimmed(), Qt::CaseInsensitive)) want = i;
        ASSERT_GE(want, 0) << c->objectName().toStdString() << " has no entry " << entry.toStdString();
        if (c->currentIndex() < 0) QTest::keyClick(c, Qt::Key_Down);
        for (int guard = 0; c->currentIndex() != want && guard < 100; ++guard)
            QTest::keyClick(c, c->currentIndex() < want ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(c->currentIndex(), want) << c->objectName().toStdString();
        settle();
    }

    // Picks the entry of a list whose text starts with `entry`, with the
    // arrow keys as a user does (the list's "activated" fires).
    void choose(const QString& list, const QString& entry) {
        auto* c = at<QComboBox>(list);
        if (!c) return;
        clickInto(list);
        int want = -1;
        for (int i = 0; i < c->count(); ++i)
            if (c->itemText(i).trimmed().startsWith(entry.trimmed(), Qt::CaseInsensitive)) {
                want = i;
                break;
            }
        ASSERT_GE(want, 0) << list.toStdString() << " has no entry " << entry.toStdString();
        if (c->currentIndex() < 0) QTest::keyClick(c, Qt::Key_Down);
        for (int guard = 0; c->currentIndex() != want && guard < 100; ++guard)
            QTest::keyClick(c, c->currentIndex() < want ? Qt::Key_Down : Qt::Key_Up);
        EXPECT_EQ(c->currentIndex(), want) << list.toStdString();
        settle();
    }

private:
    QPointer<QWidget> screen_;   // a screen may close and delete itself
};

// Runs `answer` on the next modal dialog once it is up (the press that opens
// it blocks in the dialog's own loop). Fails the test when none came.
class WhenModal {
public:
    explicit WhenModal(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d && ++ticks_ < 400) return;
            timer_.stop();
            if (d) {
                done_ = true;
                answer_(d);
            }
        });
        timer_.start();
    }
    ~WhenModal() { EXPECT_TRUE(done_) << "no dialog came up"; }
    WhenModal(const WhenModal&) = delete;
    WhenModal& operator=(const WhenModal&) = delete;

private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
    int ticks_ = 0;
    bool done_ = false;
};

}  // namespace testsupport
