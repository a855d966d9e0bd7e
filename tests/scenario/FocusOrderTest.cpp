// Every screen of the program, opened as its menu bar opens it on a demo
// company, walked with Tab: the focus visits every control that can be used,
// in the order the eye reads the screen (down the screen, along a row from
// left to right, a column to the right after the one beside it), once round
// and back to where it started. A screen with an add panel is walked again
// with the panel open. Disabled boxes must look unlike enabled ones.

#include "Demo.h"
#include "assets/Assets.h"
#include "catalogs/Catalogs.h"
#include "inventory/Inventory.h"
#include "rates/RateScreens.h"
#include "reports/ReportScreen.h"
#include "shell/Keyboard.h"
#include "shell/Look.h"
#include "shell/Screens.h"
#include "shell/UserScreens.h"
#include "support/Desk.h"
#include "support/Hands.h"
#include "support/TestSupport.h"
#include "transfers/Transfers.h"
#include "utilities/Utilities.h"
#include "valuation/ValuationScreens.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

namespace {

using testsupport::settle;

QString nameOf(const QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

bool usable(const QWidget* w, const QWidget* window) {
    return w->window() == window && !w->focusProxy() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           w->isVisibleTo(window) && w->isEnabled();
}

QRect placeOf(const QWidget* w, const QWidget* window) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// Whether going from `a` to `b` keeps the reading order: further down, or
// along the same row to the right, or up into a column wholly right of `a`.
bool readsOn(const QRect& a, const QRect& b) {
    const int rowTolerance = std::min(a.height(), b.height()) / 2;
    if (std::abs(a.center().y() - b.center().y()) <= rowTolerance) return b.left() > a.left();
    if (b.center().y() > a.center().y()) return true;
    return b.left() >= a.right();
}

// The list or grid that `w` is, or whose cell editor it is.
QAbstractItemView* viewOf(QWidget* w) {
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (auto* v = qobject_cast<QAbstractItemView*>(p)) return v;
    return nullptr;
}

struct Walk {
    QList<QPointer<QWidget>> order;   // from the control that had the focus, once round
    QString held;          // a control that Tab could not leave
};

// Presses Tab from the control that has the focus until the focus is back.
Walk walk(QWidget* window) {
    Walk r;
    // A list that dropped down as the screen opened is closed first.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        settle();
    }
    QWidget* start = QApplication::focusWidget();
    if (!start || start->window() != window || !usable(start, window)) {
        start = shell::nextByTab(window);
        if (start) start->setFocus(Qt::TabFocusReason);
        settle();
        start = QApplication::focusWidget();
    }
    if (!start) return r;
    const int most = static_cast<int>(window->findChildren<QWidget*>().size()) + 2;
    QPointer<QWidget> at = viewOf(start) ? viewOf(start) : start;
    for (int i = 0; i < most && at; ++i) {
        r.order << at;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        QWidget* next = QApplication::focusWidget();
        if (next && viewOf(next)) next = viewOf(next);
        if (next == at) {
            // A read-only list that Tab walks cell by cell holds the user;
            // an editable grid is walked cell by cell as a sheet is, and
            // left as one stop here; a box whose own check keeps an empty
            // entry is passed over.
            auto* view = qobject_cast<QAbstractItemView*>(at.data());
            if (view && view->editTriggers() == QAbstractItemView::NoEditTriggers) {
                r.held = nameOf(at);
                return r;
            }
            next = shell::nextByTab(at);
            if (next) next->setFocus(Qt::OtherFocusReason);
            settle();
            next = QApplication::focusWidget();
        }
        if (!next || next == start || next->window() != window) break;
        at = next;
    }
    return r;
}

QString names(const QList<QPointer<QWidget>>& l) {
    QStringList n;
    for (const QWidget* w : l) n << nameOf(w);
    return n.join(QStringLiteral(" > "));
}

// The faults of one walk, empty when none.
QString faults(QWidget* window, const Walk& w) {
    QStringList out;
    if (!w.held.isEmpty()) out << QStringLiteral("Tab does not leave %1").arg(w.held);
    for (const auto& c : w.order)
        if (!c) out << QStringLiteral("a control was deleted as Tab left it");
    int backward = 0;
    QStringList steps;
    for (int i = 0; i < w.order.size() && w.order.size() > 1; ++i) {
        QWidget* a = w.order[i];
        QWidget* b = w.order[(i + 1) % w.order.size()];
        if (!a || !b) continue;
        if (!readsOn(placeOf(a, window), placeOf(b, window))) {
            ++backward;
            steps << nameOf(a) + QStringLiteral(" -> ") + nameOf(b);
        }
    }
    // Once round, the focus goes back up once: from the last control to the first.
    if (w.held.isEmpty() && backward > 1)
        out << QStringLiteral("against the reading order: %1").arg(steps.join(QStringLiteral(", ")));
    std::set<QWidget*> seen;
    for (const auto& c : w.order) seen.insert(c.data());
    QStringList missed;
    if (w.held.isEmpty())
        for (QWidget* c : window->findChildren<QWidget*>())
            if (usable(c, window) && !seen.count(c)) missed << nameOf(c);
    if (!missed.isEmpty()) out << QStringLiteral("never reached by Tab: %1").arg(missed.join(QStringLiteral(", ")));
    if (!out.isEmpty()) out << QStringLiteral("order: %1").arg(names(w.order));
    return out.join(QStringLiteral("; "));
}

// A disabled box shows a ground unlike an enabled box's.
QString disabledLooks(QWidget* window) {
    QStringList same;
    for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
        if (e->isEnabled() || !e->isVisibleTo(window) || e->window() != window) continue;
        if (qobject_cast<QComboBox*>(e->parentWidget())) continue;
        const QImage seen = e->grab().toImage();
        if (seen.isNull() || seen.width() < 8 || seen.height() < 8) continue;
        const QColor ground = seen.pixelColor(seen.width() / 2, seen.height() - 5);
        const QColor enabled = e->palette().color(QPalette::Active, QPalette::Base);
        if (std::abs(ground.lightness() - enabled.lightness()) < 20) same << nameOf(e);
    }
    return same.join(QStringLiteral(", "));
}

class EveryScreen : public ::testing::Test {
protected:
    void SetUp() override {
        shell::showDisabledBoxes();
        const QString error = install::makeDemo(parent.path(), QStringLiteral("ADMIN"), QStringLiteral("X1"),
                                                testsupport::sourceDir() + QStringLiteral("/install/bmp"));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        year = parent.file(QStringLiteral("VOLMINAR/01-EMPRE/2026"));
        ASSERT_TRUE(QDir(year).exists());
        catalogs::registerScreens(registry);
        rates::registerScreens(registry);
        assets::registerScreens(registry);
        valuation::registerScreens(registry);
        transfers::registerScreens(registry);
        inventory::registerScreens(registry);
        reports::registerScreens(registry);
        utilities::registerScreens(registry);
        shell::registerScreens(registry);
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        for (QWidget* w : QApplication::topLevelWidgets()) w->deleteLater();
        settle();
    }

    testsupport::TempFolder parent;
    QString year;
    shell::ScreenRegistry registry;
};

TEST_F(EveryScreen, TabFollowsTheReadingOrderAndDisabledBoxesLookDisabled) {
    QWidget main;   // the main window the screens belong to
    main.resize(1280, 1000);
    main.show();
    int walked = 0;
    for (const QString& name : registry.names()) {
        SCOPED_TRACE(name.toStdString());
        testsupport::Desk desk(year, parent.file(QStringLiteral("VOLMINAR")));
        desk.session.fecha_ = QDate(2026, 1, 31);
        auto ctx = desk.context();
        ctx.mainWindow = &main;
        ctx.quit = [] {};
        ctx.endProcess = [](int) {};
        // A dialog that a screen opens modally at its start is walked too,
        // then left with its way out.
        QString modalFaults;
        QTimer modal;
        modal.setInterval(20);
        QObject::connect(&modal, &QTimer::timeout, [&] {
            QWidget* d = QApplication::activeModalWidget();
            if (!d) return;
            modal.stop();
            testsupport::showActive(d);
            modalFaults = faults(d, walk(d));
            d->close();
            if (d->isVisible())
                for (auto* b : d->findChildren<QPushButton*>())
                    if (b->text().contains(QStringLiteral("Salir")) || b->text().contains(QStringLiteral("Cancelar"))) {
                        b->click();
                        break;
                    }
        });
        modal.start();
        const QWidgetList before = QApplication::topLevelWidgets();
        registry.open(name, ctx);
        modal.stop();
        settle();
        EXPECT_TRUE(modalFaults.isEmpty()) << name.toStdString() << " (its dialog): " << modalFaults.toStdString();
        QWidget* screen = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible() && w != &main) screen = w;
        if (!screen) continue;   // refused to start (the message was recorded)
        ++walked;
        testsupport::showActive(screen);
        EXPECT_EQ(faults(screen, walk(screen)), QString()) << name.toStdString();
        EXPECT_EQ(disabledLooks(screen), QString()) << name.toStdString() << ": disabled boxes that look enabled";

        // A screen with a unit to choose first: the first unit, as a user picks it.
        if (auto* unit = screen->findChild<QComboBox*>(QStringLiteral("cmbunidad"));
            unit && unit->isEnabled() && unit->count() > 0) {
            testsupport::Hands h(screen);
            h.choose(QStringLiteral("cmbunidad"), unit->itemText(0));
            h.tab();
        }
        if (auto* add = screen->findChild<QPushButton*>(QStringLiteral("cmd_add")); add && add->isEnabled() &&
                                                                                    add->isVisible()) {
            add->click();
            settle();
            SCOPED_TRACE("after Adicionar");
            EXPECT_EQ(faults(screen, walk(screen)), QString()) << name.toStdString() << " after Adicionar";
            EXPECT_EQ(disabledLooks(screen), QString()) << name.toStdString() << " after Adicionar";
        }
        screen->hide();
        screen->deleteLater();
        settle();
    }
    EXPECT_GT(walked, 20) << "the screens did not open";
}

}  // namespace
