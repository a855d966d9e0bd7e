#pragma once
// What a keyboard user can rely on on every screen: Tab walks the controls in
// the order the eye reads them, Enter presses the button that has the focus,
// and Enter in the last box of a form accepts it.

#include <QObject>
#include <QWidgetList>

class QAbstractButton;
class QWidget;

namespace shell {

// Enter (or the keypad's Enter) on a push button that has the focus presses
// it, on every screen of the application while the object exists; Qt does
// so by itself only for the buttons of dialogs. A held-down key presses once.
class EnterPressesButton : public QObject {
public:
    explicit EnterPressesButton(QObject* parent = nullptr);
    ~EnterPressesButton() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Enter in the last box of a form, the box from which Tab goes on to
// `accept`, moves the focus to `accept` (so the box is left as by Tab) and
// presses it while it is enabled; Enter in the other boxes is left to them.
// Applies to the text boxes inside `form` at the time of the call, for forms
// whose boxes give Enter no meaning of their own.
void enterAccepts(QWidget* form, QAbstractButton* accept);

// The controls of `window` as its layouts place them, in reading order:
// the items of a vertical layout from the top, of a horizontal one from the
// left, a form or grid row by row and, in a row, from left to right; a
// container widget contributes its own layout's controls in its place.
// Only controls that take the focus by Tab are listed; hidden or disabled
// ones are listed too (they join the order when shown or enabled).
QWidgetList controlsInReadingOrder(QWidget* window);

// Sets the Tab order of `window` to controlsInReadingOrder(window).
void tabInReadingOrder(QWidget* window);

// The control that Tab moves the focus to from `from`: the next control
// in the focus chain of `from`'s window that is shown, enabled and takes the
// focus by Tab; null when there is none.
QWidget* nextByTab(QWidget* from);

}  // namespace shell
