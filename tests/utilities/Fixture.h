/*
 * Gives each test its own disposable year folder with real table files, plus a session to drive
 * screens without a user. YearFolder creates and seeds the tables, and the free functions then
 * add, mark or read rows by folder and table name. Each of those functions opens its table and
 * lets it go on return, which matters because the import and index tests expect a refusal when a
 * table is held open. Desk joins a folder to a session, a recording messenger and counters that a
 * test can read afterwards.
 */
#pragma once
// A year folder holding every declared table, empty, with its company row
// (company 01, fiscal year from 01/04/2020) and its CN_CODIG row; a session
// and a recording messenger over it.

#include "data/Table.h"
#include "shell/Messages.h"
#include "shell/Screens.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

namespace utilities::test {

using Values = std::initializer_list<std::pair<const char*, data::Value>>;

// Fields not named in values keep what blank() gives them. The returned record number is what
// markDeleted() takes.
inline int addRow(const QString& folder, const QString& table, Values values) {
    auto t = data::Table::open(folder, table);
    data::Record r = t->blank();
    for (const auto& [f, v] : values) r.set(QString::fromLatin1(f), v);
    return t->append(r);
}

inline void markDeleted(const QString& folder, const QString& table, int recno) {
    auto t = data::Table::open(folder, table);
    t->markDeleted(recno);
}

// Live rows' values of one field, in storage order, as text.
inline QStringList column(const QString& folder, const QString& table, const char* field) {
    QStringList out;
    auto t = data::Table::open(folder, table);
    t->forEach([&](int, const data::Record& r) {
        out << r.get(QString::fromLatin1(field)).toString();
        // Returning true keeps the walk going to the next row.
        return true;
    });
    return out;
}

// Creates the file or overwrites what it held; one byte is enough where a test only looks at
// whether the file exists.
inline void touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

class YearFolder {
public:
    YearFolder() {
        // The tables must exist before addRow() can open them, so this loop comes first.
        for (const auto& def : data::allTableDefs()) data::Table::create(path(), def);
        addRow(path(), "EMPRESAS",
               {{"COD_EMP", "01"}, {"EMPRESA", "EMPRESA DEMO S.A."}, {"RAZON_S", "EMPRESA DEMO S.A."},
                {"CIUDAD", "La Paz"}, {"PAIS", "Bolivia"}, {"DIRECCION", "Av. Arce 100"},
                {"NO_TELF", 2441234}, {"NO_RUC", 1020304050}, {"PTRONAL", "P-77"},
                {"NOM_RESP", "JUAN PEREZ"}, {"NO_CI_RESP", "1234567 LP"}, {"DIR1", "VOLMINAR"},
                {"SDIR1", "01-EMPRE"}, {"SDIR2", "2020"}, {"GESTION", "2020"}, {"INICIO", 4}, {"FINAL", 3},
                {"FECHA_INI", QDate(2020, 4, 1)}, {"FECHA_FIN", QDate(2021, 3, 31)}});
        // Name and NIT differ from the company row on purpose, so a test can tell which table a
        // value came from.
        addRow(path(), "CN_CODIG", {{"UMONETARIA", "DOLARES"}, {"EMPRESA", "OTRO NOMBRE"}, {"NIT", 1}});
    }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.file(name); }

private:
    testsupport::TempFolder dir_;
};

struct CountingMenu : shell::MenuLock {
    int inputs = 0, outputs = 0;
    void input() override { ++inputs; }
    void output() override { ++outputs; }
};

struct Desk {
    explicit Desk(const QString& folder) {
        session.folder = folder;
        // The session keeps a pointer to this object's own messenger, so the Desk must outlive
        // whatever uses the session.
        session.messenger = &msg;
        session.fecha_inie = QDate(2020, 4, 1);
        session.fecha_fine = QDate(2021, 3, 31);
    }
    // The context points back into this Desk through the menu and the quit callback, so it must
    // not outlive it.
    shell::ScreenContext context() {
        return shell::ScreenContext{.session = session,
                                    .mainWindow = nullptr,
                                    .menuLock = &menu,
                                    .quit = [this] { ++quits; },
                                    .endProcess = {},
                                    .bars = nullptr};
    }
    shell::Session session;
    shell::RecordingMessenger msg;
    CountingMenu menu;
    int quits = 0;
};

}  // namespace utilities::test
