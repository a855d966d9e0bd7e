#pragma once
// The main menu of the main window (menu1): the pads " ACTIVOS FIJOS",
// " Acerca de KELDORA..." and " SALIR", the popup "activos" with its eight
// sub-popups, each bar with its prompt, picture and number (separators
// count in the numbering). A bar starts its screen through the screen
// registry; a bar whose screen is not registered stays disabled whatever
// the rights say. Also the menu lock of the screens (INPUT_/OUTPUT_) and
// the switch of single bars that the rights use.

#include "shell/Screens.h"
#include "shell/Users.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <map>
#include <vector>

namespace shell {

// One bar of a popup as the menu defines it.
struct MenuBarDef {
    QString popup;    // popup name, e.g. "af_abcaf"
    int bar = 0;      // 1-based, separators counted
    QString prompt;   // empty for a separator
    QString picture;  // file of the installation's picture folder
    QString screen;   // screen it starts; empty for none
    QString opens;    // sub-popup it opens (bars of "activos")
    bool separator() const { return prompt.isEmpty(); }
};

// The whole menu definition, popup "activos" first, then the sub-popups in
// the order of their bars in "activos".
const std::vector<MenuBarDef>& menuDefinition();

struct PadDef {
    QString name;    // padactivos, acerca_de, padsalir
    QString prompt;  // with "&" before the access key
    QString opens;   // popup or screen
};
const std::vector<PadDef>& padDefinition();

class MainMenu : public QObject, public MenuLock, public BarSwitch {
    Q_OBJECT
public:
    // Builds the menu into `bar` (emptied first); bars open their screens
    // with `ctx`. The registry decides which bars are live.
    MainMenu(QMenuBar* bar, ScreenContext& ctx, const ScreenRegistry& registry,
             QObject* parent = nullptr);
    ~MainMenu() override;

    // Whether a window other than the main window is on the screen.
    bool anyScreenShown() const;
    // INPUT_ / OUTPUT_: the exit pad and the whole fixed-asset popup.
    void input() override;
    void output() override;
    bool locked() const;

    bool setBarAllowed(const QString& popup, int bar, bool allowed) override;

    // The action of a bar (separators included), or nullptr.
    QAction* action(const QString& popup, int bar) const;
    QMenu* popup(const QString& name) const;
    QAction* pad(const QString& name) const;
    // Enabled and not under the lock: the user can choose it now.
    bool reachable(const QString& popup, int bar) const;

    // Empties the menu bar (the program's pads disappear).
    void clear();

private:
    struct BarState {
        QAction* action = nullptr;
        bool registered = false;
        bool allowed = true;
    };
    void refresh(BarState& b);
    void openScreen(const ScreenRegistry& registry, const QString& screen);

    QPointer<QMenuBar> bar_;
    ScreenContext& ctx_;
    std::map<QString, QMenu*> popups_;                 // lower-case name
    std::map<QString, QAction*> pads_;
    std::map<std::pair<QString, int>, BarState> bars_; // (lower-case popup, bar)
};

}  // namespace shell
