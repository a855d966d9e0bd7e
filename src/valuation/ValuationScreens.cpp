/*
 * Connects the screen names of the month cycle to code that builds and shows each screen, and
 * builds the button row they share. Registering only stores the functions; a screen is created
 * when its function is called with a context.
 */
#include "ValuationScreens.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "ClosingScreen.h"
#include "OpeningScreen.h"
#include "RunScreen.h"

namespace valuation {

void registerScreens(shell::ScreenRegistry& registry) {
    registry.add(QStringLiteral("af_proc"), [](shell::ScreenContext& ctx) {
        auto* w = new RunScreen(ctx, ctx.mainWindow);
        // A run screen that is not ready after construction is closed without being shown.
        if (!w->isReady()) {
            w->close();
            return;
        }
        shell::showScreen(w, ctx.mainWindow);
    });
    registry.add(QStringLiteral("af_cierr"), [](shell::ScreenContext& ctx) {
        auto* w = new ClosingScreen(ctx, ctx.mainWindow);
        shell::showScreen(w, ctx.mainWindow);
        // The month and its states are read once the screen is in sight.
        shell::whenShown(w, [w] { w->start(); });
    });
    registry.add(QStringLiteral("af_inic"), [](shell::ScreenContext& ctx) {
        auto* w = new OpeningScreen(ctx, ctx.mainWindow);
        shell::showScreen(w, ctx.mainWindow);
    });
}

// Both buttons are children of `screen` and come back through the reference parameters; the row
// has no parent until the caller places it in a layout.
QHBoxLayout* acceptCancelRow(QWidget* screen, QPushButton*& ok, QPushButton*& cancel) {
    ok = new QPushButton(QStringLiteral("&Aceptar"), screen);
    ok->setObjectName(QStringLiteral("cmd_aceptar"));
    ok->setAutoDefault(false);
    cancel = new QPushButton(QStringLiteral("&Cancelar"), screen);
    cancel->setObjectName(QStringLiteral("cmd_cancelar"));
    cancel->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    row->addStretch();
    return row;
}

}  // namespace valuation
