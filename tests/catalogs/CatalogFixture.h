/*
 * Gives the catalog tests real tables on disk and a session to run screens against. YearFolder
 * creates each listed table in a temporary folder it owns, and hands out a new handle on every
 * open. Desk takes such a folder's path and ties a Session to a messenger that records, so tests
 * can work without dialogs. Create the YearFolder first, since Desk keeps only the path.
 */
#pragma once
// A small year folder holding the catalog tables, empty, and helpers to
// fill them.

#include "data/Table.h"
#include "shell/Messages.h"
#include "shell/Screens.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

namespace catalogs::test {

inline const char* const kCatalogTables[] = {"AF_DISTR", "AF_DIVI",  "AF_FINAN", "AF_NUCLEO",
                                             "AF_UGRAL", "AF_UBICA", "AF_RESPO", "AF_RUBRO",
                                             "AF_SRUBRO", "AF_CODIG"};

class YearFolder {
public:
    YearFolder() {
        for (const char* name : kCatalogTables) {
            const data::TableDef* def = data::findTableDef(name);
            // Without this check an undeclared name would be dereferenced as null in the next
            // line; the exception names the table instead.
            if (!def) throw std::runtime_error(std::string("table not declared: ") + name);
            data::Table::create(dir_.path(), *def);
        }
    }
    QString path() const { return dir_.path(); }
    std::unique_ptr<data::Table> open(const QString& name) const {
        return data::Table::open(dir_.path(), name);
    }
    // Appends a row of named values.
    int add(const QString& table, std::initializer_list<std::pair<const char*, data::Value>> values) {
        // Uses its own handle, released on return. Columns not named keep their blank() value, and
        // the result is the record number.
        auto t = open(table);
        data::Record r = t->blank();
        for (const auto& [f, v] : values) r.set(QString::fromLatin1(f), v);
        return t->append(r);
    }

private:
    testsupport::TempFolder dir_;
};

struct NoMenu : shell::MenuLock {
    int inputs = 0, outputs = 0;
    void input() override { ++inputs; }
    void output() override { ++outputs; }
};

// A session on a year folder with a recording messenger.
struct Desk {
    // The session points at this object's own msg, so a copied or moved Desk would still refer to
    // the original's messenger.
    explicit Desk(const QString& folder) {
        session.folder = folder;
        session.messenger = &msg;
        session.empresa_ = QStringLiteral("EMPRESA DEMO S.A.");
        session.ciudad_ = QStringLiteral("La Paz");
        session.pais_ = QStringLiteral("Bolivia");
        session.gestion = QStringLiteral("2026");
        session.fecha_inie = QDate(2026, 1, 1);
        session.fecha_fine = QDate(2026, 12, 31);
    }
    shell::ScreenContext context() {
        return shell::ScreenContext{.session = session,
                                    .mainWindow = nullptr,
                                    .menuLock = &menu,
                                    .quit = {},
                                    .endProcess = {},
                                    .bars = nullptr};
    }
    shell::Session session;
    shell::RecordingMessenger msg;
    NoMenu menu;
};

}  // namespace catalogs::test
