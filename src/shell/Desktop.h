#pragma once
// How the program's windows and boxes behave on the desktop: Qt's own
// dialogs in Spanish, every screen owned by the main window, typed text in
// capitals without touching the keyboard's state, and the folder dialog.

#include <QObject>
#include <QString>
#include <QWidget>

namespace shell {

// Loads Qt's Spanish translation (qtbase_es) into the running application,
// once: the printer, file and folder dialogs, the print preview and the
// standard buttons then read Spanish. False when the translation is not
// installed (the dialogs stay in English).
bool installSpanishTranslation();

// Window flags of a screen or dialog owned by another window: a dialog
// window (the window manager keeps it above its owner), a title bar, no
// minimise or maximise button, a close box only when asked.
Qt::WindowFlags ownedWindowFlags(bool closeBox = false);

// Makes the window `w` belong to `owner`: `owner` becomes its Qt parent and
// its flags become ownedWindowFlags(), keeping whether it has a close box,
// a title bar, or none; its modality, position and visibility are kept.
// Where the window manager still offers to minimise it, a minimised owned
// window comes straight back.
// Frameless boxes (the about box) and windows already owned are left as
// they are. `owner` null: nothing happens.
void ownWindow(QWidget* w, QWidget* owner);

// Places the window `w` centred over `over` (its current size). `over`
// null: nothing happens.
void centerOver(QWidget* w, const QWidget* over);

// Text typed into the program's boxes is written in capitals, as it is
// typed (letters typed with or without Shift both give capitals); the
// keyboard's own state (Caps Lock) is never changed. Applies to line edits
// and text editors of the whole application while the object exists,
// except password boxes, the boxes of Qt's own dialogs (file, folder,
// printer) and boxes marked with keepTypedCase().
class UpperCaseTyping : public QObject {
public:
    explicit UpperCaseTyping(QObject* parent = nullptr);
    ~UpperCaseTyping() override;
    // Whether text typed into `box` is upper-cased.
    static bool applies(const QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// A box whose text keeps the letter case typed (a folder or file path).
void keepTypedCase(QWidget* box);

// The folder dialog: title, starting folder and, when given, a prompt shown
// above the list. The chosen folder, or empty when cancelled.
QString chooseFolder(QWidget* parent, const QString& title, const QString& start,
                     const QString& prompt = {});

}  // namespace shell
