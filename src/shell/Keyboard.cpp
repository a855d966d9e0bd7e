/*
 * Derives the Tab order from the layouts and gives Enter its meaning through event filters. The
 * collect functions call each other down the layout tree to produce the reading order, which
 * tabInReadingOrder() turns into Qt's focus chain. nextByTab() walks that chain, and EnterAccepts
 * uses it at each Enter to decide whether the box is the last before the accept button. The Tab
 * order should therefore be set before the user relies on Enter.
 */
#include "Keyboard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <tuple>
#include <vector>

namespace shell {

namespace {

bool isEnter(const QKeyEvent* k) {
    // The keypad's Enter carries KeypadModifier, which is dropped here; Shift, Ctrl or Alt with
    // Enter still does not count.
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// The whole TabFocus value is compared because focus policies share bits: ClickFocus alone must
// not match, while StrongFocus must.
bool takesTab(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus; }

// A control that is entered as one piece (its inner parts are not listed).
bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractScrollArea*>(w);
}

void collect(QLayout* layout, QWidgetList& out);

void collectWidget(QWidget* w, QWidgetList& out) {
    // A child that is a window of its own has its own Tab order and is left out.
    if (!w || w->isWindow()) return;
    if (isControl(w)) {
        // A control that hands its focus to a proxy is listed even if it does not take Tab itself.
        if (takesTab(w) || w->focusProxy()) out << w;
        return;
    }
    if (takesTab(w)) out << w;   // a checkable group box, a focusable container
    if (w->layout()) collect(w->layout(), out);
}

void collectItem(QLayoutItem* item, QWidgetList& out) {
    if (!item) return;
    if (QWidget* w = item->widget()) collectWidget(w, out);
    else if (QLayout* l = item->layout()) collect(l, out);
}

void collect(QLayout* layout, QWidgetList& out) {
    if (!layout) return;
    if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        // A row fills either the spanning role or the label and field roles; collectItem() ignores
        // the null items of the empty ones.
        for (int r = 0; r < form->rowCount(); ++r) {
            collectItem(form->itemAt(r, QFormLayout::SpanningRole), out);
            collectItem(form->itemAt(r, QFormLayout::LabelRole), out);
            collectItem(form->itemAt(r, QFormLayout::FieldRole), out);
        }
        return;
    }
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        std::vector<std::tuple<int, int, int>> cells;   // row, column, item index
        for (int i = 0; i < grid->count(); ++i) {
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            cells.emplace_back(row, column, i);
        }
        // A grid returns its items in the order they were added. Sorting by row, then column, puts
        // items added at (1,0), (0,1) and (0,0) into the order (0,0), (0,1), (1,0).
        std::sort(cells.begin(), cells.end());
        for (const auto& [row, column, i] : cells) collectItem(grid->itemAt(i), out);
        return;
    }
    const auto* box = qobject_cast<QBoxLayout*>(layout);
    // Reversed box layouts still index items in insertion order, so they are read from the end: of
    // three items, index 2 comes first.
    const bool backwards =
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop);
    const int n = layout->count();
    for (int i = 0; i < n; ++i) collectItem(layout->itemAt(backwards ? n - 1 - i : i), out);
}

// One filter serves the boxes of a form and is a child of the accept button, so it goes when the
// button goes.
class EnterAccepts : public QObject {
public:
    EnterAccepts(QAbstractButton* accept) : QObject(accept), accept_(accept) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !accept_) return false;
        auto* box = qobject_cast<QWidget*>(watched);
        // The next control is looked up at each key press, so boxes shown, hidden, enabled or
        // disabled since enterAccepts() are taken into account.
        if (!box || !isEnter(static_cast<QKeyEvent*>(event)) || nextByTab(box) != accept_) return false;
        if (!accept_->isEnabled()) return true;
        // Moving the focus first makes the box finish its editing, as Tab would, before the button
        // acts on its value.
        accept_->setFocus(Qt::TabFocusReason);
        // The box's own check on leaving may have kept the focus there.
        if (QApplication::focusWidget() == accept_) accept_->click();
        return true;
    }

private:
    QPointer<QAbstractButton> accept_;
};

}  // namespace

EnterPressesButton::EnterPressesButton(QObject* parent) : QObject(parent) {
    if (qApp) qApp->installEventFilter(this);
}

EnterPressesButton::~EnterPressesButton() {
    if (qApp) qApp->removeEventFilter(this);
}

bool EnterPressesButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* button = qobject_cast<QPushButton*>(watched);
        auto* k = static_cast<QKeyEvent*>(event);
        // A dialog's own buttons (autoDefault) are pressed by Qt itself.
        if (button && !button->autoDefault() && button->hasFocus() && isEnter(k)) {
            // Repeats from a held key and presses on a disabled button do nothing, but are still
            // consumed so that they reach no other handler.
            if (!k->isAutoRepeat() && button->isEnabled()) button->click();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void enterAccepts(QWidget* form, QAbstractButton* accept) {
    if (!form || !accept) return;
    auto* filter = new EnterAccepts(accept);
    const auto boxes = form->findChildren<QLineEdit*>();
    for (QLineEdit* box : boxes) {
        // The text part of a list or a spin box belongs to that control.
        if (qobject_cast<QComboBox*>(box->parentWidget()) || qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
            continue;
        box->installEventFilter(filter);
    }
}

QWidgetList controlsInReadingOrder(QWidget* window) {
    QWidgetList out;
    // A window without a layout gives an empty list, which leaves its Tab order as it was.
    if (window && window->layout()) collect(window->layout(), out);
    return out;
}

void tabInReadingOrder(QWidget* window) {
    const QWidgetList order = controlsInReadingOrder(window);
    // Each pair links one control to the next, so A, B, C becomes A to B, then B to C; the calls
    // must run in this order to build one chain.
    for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

QWidget* nextByTab(QWidget* from) {
    if (!from) return nullptr;
    QWidget* window = from->window();
    // The focus chain is a ring, so coming back to the starting widget means that no other control
    // qualifies.
    for (QWidget* w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() != window || w->focusProxy() || !takesTab(w)) continue;
        // Visibility is tested relative to the window, so the answer holds even before the window
        // is shown. Inner parts of the starting control are passed over, since Tab should leave
        // it.
        if (w->isVisibleTo(window) && w->isEnabled() && !from->isAncestorOf(w)) return w;
    }
    return nullptr;
}

}  // namespace shell
