#pragma once
// af_backs (the exit screen of the main menu's " SALIR") and af_backn (the
// backup screen of the menu "Utilidades"): one screen in two modes that
// writes a backup archive of the fiscal-year folder. The exit screen ends
// the program on both ways out; the backup screen returns to the menu.

#include "shell/Screens.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace utilities {

class BackupScreen : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Exit, Backup };
    BackupScreen(const shell::ScreenContext& ctx, Mode mode);

    // Takes the menu lock, prepares the folder and proposes the archive
    // name. False when the year folder cannot be read (message shown).
    bool start();

    void setOption(int option);   // 1 default folder, 2 chosen folder
    void chooseFolder();          // "Examinar"
    void copyNow();               // the archive button
    void notNow();                // "No ahora"

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void applyOption();
    void leave();

    shell::ScreenContext ctx_;
    Mode mode_;
    int option_ = 1;
    shell::MenuHold menu_;
    bool leaving_ = false;
    QRadioButton *opt1_ = nullptr, *opt2_ = nullptr;
    QLabel *lblDefecto_ = nullptr, *lblRuta_ = nullptr, *lblSeleccion_ = nullptr;
    QLineEdit *rutae_ = nullptr, *nomArch_ = nullptr;
    QPushButton *examinar_ = nullptr, *copy_ = nullptr, *later_ = nullptr;
};

}  // namespace utilities
