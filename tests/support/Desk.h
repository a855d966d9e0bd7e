#pragma once
// A workstation for screen tests: a session over a demo company's year
// folder, a recording messenger and a menu lock that counts its calls.

#include "shell/Messages.h"
#include "shell/Screens.h"
#include "shell/Session.h"

#include <QDate>
#include <QString>

namespace testsupport {

struct CountingMenu : shell::MenuLock {
    int inputs = 0, outputs = 0;
    void input() override { ++inputs; }
    void output() override { ++outputs; }
};

struct Desk {
    Desk(const QString& yearFolder, const QString& root) {
        session.folder = yearFolder;
        session.rootFolder = root;
        session.messenger = &msg;
        session.empresa_ = QStringLiteral("EMPRESA DEMO S.A.");
        session.diario1 = QStringLiteral("EMPRESA DEMO S.A.");
        session.diario2 = QStringLiteral("La Paz-Bolivia");
        session.fecha_inie = QDate(2026, 1, 1);
        session.fecha_fine = QDate(2026, 12, 31);
    }
    Desk(const Desk&) = delete;
    Desk& operator=(const Desk&) = delete;
    shell::ScreenContext context() {
        return shell::ScreenContext{.session = session, .mainWindow = nullptr, .menuLock = &menu,
                                    .quit = {}, .endProcess = {}, .bars = nullptr};
    }
    shell::Session session;
    shell::RecordingMessenger msg;
    CountingMenu menu;
};

}  // namespace testsupport
