#pragma once
// The common look of the maintenance screens: a window without close box,
// minimise or maximise buttons, and a title band across its top.

#include "shell/Messages.h"

#include <QString>
#include <functional>

class QLabel;
class QWidget;

namespace utilities {


// Window flags and caption of a maintenance screen named `screen`.
void setupWindow(QWidget* w, const QString& screen);
// The title band (object name "LBL_TIT_FORM").
QLabel* titleBand(QWidget* parent, const QString& text);
// Centres `w` over its parent window (or the screen).
void centre(QWidget* w);

// Picks a folder: the start folder, the dialog's text and its caption in;
// the chosen folder with a final separator out, or empty when cancelled.
// Tests replace it.
using FolderChooser = std::function<QString(QWidget* parent, const QString& start, const QString& text,
                                            const QString& caption)>;
FolderChooser& folderChooser();

// Runs f; a store failure is shown as a message. False on failure.
bool guarded(shell::Messenger& msg, const std::function<void()>& f);

}  // namespace utilities
