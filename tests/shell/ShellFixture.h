#pragma once
// A small installation for the shell tests: VOLMINAR/01-EMPRE/<year>/ with
// the tables start-up and the login read, and the root's picture folder.

#include "support/TestSupport.h"
#include "data/Table.h"
#include "shell/Messages.h"
#include "shell/Session.h"

#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace shelltest {

// One QApplication for the whole test binary.
inline QApplication& app() {
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = QApplication::instance()
                                 ? static_cast<QApplication*>(QApplication::instance())
                                 : new QApplication(argc, argv);
    return *a;
}

inline data::Record row(data::Table& t, std::initializer_list<std::pair<const char*, data::Value>> f) {
    data::Record r = t.blank();
    for (const auto& [k, v] : f) r.set(QString::fromLatin1(k), v);
    return r;
}

class YearFolder {
public:
    // A fiscal year from `ini` to `fin`; every table start-up and the login
    // read, with no rows except the year row and the settings row.
    explicit YearFolder(QDate ini = QDate(2024, 1, 1), QDate fin = QDate(2024, 12, 31),
                        const QString& company = QStringLiteral("ALFA S.A."),
                        const QString& gestion = QStringLiteral("2024")) {
        app();
        QDir(tmp_.path()).mkpath(QStringLiteral("VOLMINAR/01-EMPRE/") + QString::number(ini.isValid() ? ini.year() : 2024));
        QDir(tmp_.path()).mkpath(QStringLiteral("VOLMINAR/bmp"));
        folder_ = tmp_.path() + QStringLiteral("/VOLMINAR/01-EMPRE/") +
                  QString::number(ini.isValid() ? ini.year() : 2024);
        root_ = tmp_.path() + QStringLiteral("/VOLMINAR");
        for (const char* t : {"EMPRESAS", "CN_CODIG", "AF_CODIG", "USUARIO", "CN_OPCIO", "CN_TC", "CN_UFV"})
            data::Table::create(folder_, *data::findTableDef(QString::fromLatin1(t)));
        {
            auto e = open("EMPRESAS");
            e->append(row(*e, {{"EMPRESA", company}, {"CIUDAD", QStringLiteral("La Paz")},
                               {"PAIS", QStringLiteral("Bolivia")}, {"GESTION", gestion},
                               {"FECHA_INI", ini}, {"FECHA_FIN", fin}, {"COD_EMP", "01"},
                               {"SDIR2", gestion}}));
        }
        {
            auto c = open("CN_CODIG");
            c->append(row(*c, {{"UMONETARIA", QStringLiteral("DOLARES AMERICANOS")}, {"NULO_CFIJO", 0}}));
        }
        {
            auto a = open("AF_CODIG");
            a->append(row(*a, {{"COD_AUTO", true}, {"PREFIJO_CD", true}}));
        }
    }

    const QString& folder() const { return folder_; }
    const QString& root() const { return root_; }
    std::unique_ptr<data::Table> open(const char* name) const {
        return data::Table::open(folder_, QString::fromLatin1(name));
    }
    // Copies the installation's pictures into the root's picture folder.
    void copyPictures() const {
        QDir src(testsupport::sourceDir() + QStringLiteral("/install/bmp"));
        for (const QString& f : src.entryList(QDir::Files))
            QFile::copy(src.filePath(f), root_ + QStringLiteral("/bmp/") + f);
    }

    // A session over this folder as start-up leaves it.
    shell::Session session(shell::Messenger& m) const {
        shell::Session s;
        s.folder = folder_;
        s.rootFolder = root_;
        auto e = open("EMPRESAS");
        data::Record r = e->read(e->scan().front());
        s.fecha_inie = r.date(QStringLiteral("FECHA_INI"));
        s.fecha_fine = r.date(QStringLiteral("FECHA_FIN"));
        s.empresa_ = r.str(QStringLiteral("EMPRESA")).trimmed();
        s.messenger = &m;
        return s;
    }

private:
    testsupport::TempFolder tmp_;
    QString folder_, root_;
};

}  // namespace shelltest
