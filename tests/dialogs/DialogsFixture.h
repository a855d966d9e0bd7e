/*
 * Gives each test its own temporary folder of freshly created tables, a session pointed at that
 * folder, and a messenger that keeps what the dialogs say. The helpers fill a blank record and
 * append it to a table on disk, which is where a dialog given only the session finds its rows.
 * Other helpers make temporary copies of a catalog or send keys and clicks to a list.
 */
#pragma once
// A small year folder with the catalogs the dialogs read and write, a
// session on it with a recording messenger, and helpers to drive a dialog.

#include "data/Table.h"
#include "shell/Messages.h"
#include "shell/Session.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTest>
#include <initializer_list>
#include <memory>
#include <utility>

namespace dialogstest {

using data::Decimal;
using data::Table;
using data::Value;

// Each name needs a definition in data::findTableDef, because the constructor dereferences the
// result.
inline const char* const kTables[] = {"AF_DISTR",  "AF_NUCLEO", "AF_UGRAL", "AF_UBICA",
                                      "AF_DIVI",   "AF_FINAN",  "AF_RESPO", "AF_RUBRO",
                                      "AF_SRUBRO", "CN_PCTAS",  "CN_CODIG"};

class DialogsTest : public ::testing::Test {
protected:
    DialogsTest() {
        for (const char* name : kTables) Table::create(dir.path(), *data::findTableDef(name));
        session.folder = dir.path();
        session.messenger = &msg;
    }

    std::unique_ptr<Table> open(const QString& name) { return Table::open(dir.path(), name); }

    // Appends a row of named values to a table of the folder.
    int add(const QString& table, std::initializer_list<std::pair<const char*, Value>> values) {
        auto t = open(table);
        return add(*t, values);
    }
    // Fields not named keep the value of a blank record. The row goes through the caller's open
    // table, while the overload above opens one for a single row.
    static int add(Table& t, std::initializer_list<std::pair<const char*, Value>> values) {
        data::Record r = t.blank();
        for (const auto& [f, v] : values) r.set(QString::fromLatin1(f), v);
        return t.append(r);
    }
    // A temporary table with the structure of a catalog (a screen's copy).
    std::unique_ptr<data::TempTable> copyOf(const QString& table) {
        data::TableDef def = *data::findTableDef(table);
        // The copy keeps the fields but none of the catalog's tags.
        def.tags.clear();
        return std::make_unique<data::TempTable>(dir.path(), def);
    }

    void city(long long unit, long long code, const char* name) {
        add("AF_NUCLEO", {{"NO_DISTR", Decimal(unit)}, {"NOM_DISTR", "UNIDAD"},
                          {"NO_NUCLEO", Decimal(code)}, {"NOM_NUCLEO", name}});
    }
    void office(long long unit, long long c, long long b, long long code, const char* name) {
        add("AF_UBICA", {{"NO_DISTR", Decimal(unit)}, {"NO_NUCLEO", Decimal(c)},
                         {"NO_UGRAL", Decimal(b)}, {"NO_UBICA", Decimal(code)},
                         {"NOM_UBICA", name}});
    }
    void person(long long code, const char* name, const char* position) {
        add("AF_RESPO", {{"NO_RESPO", Decimal(code)}, {"NOM_RESPO", name}, {"CARGO", position}});
    }
    // clv is "S" for a detail account and "T" for a summary one.
    void account(const char* code, const char* name, const char* clv) {
        add("CN_PCTAS", {{"CODIGO", code}, {"NOMBRE", name}, {"CLV", clv}, {"MONEDA", 1}});
    }

    // Declared in this order so that the session goes before the messenger it points to, and the
    // folder last.
    testsupport::TempFolder dir;
    shell::RecordingMessenger msg;
    shell::Session session;
};

// Keys and clicks on a list.
inline void pressEnter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
// The cell must exist. Its rectangle is in viewport coordinates, so the clicks go there.
inline void doubleClickCell(QTableWidget* grid, int row, int column) {
    const QRect r = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace dialogstest
