// Declarations of every table of a year folder and of the installation:
// the registry that findTableDef() and allTableDefs() answer from. The
// declarations themselves live in the Tables*.cpp files of this folder.
#include "TablesBuild.h"

#include <stdexcept>

namespace data {

namespace defs {

FieldDef same(const std::vector<FieldDef>& from, const char* name) {
    const QString n = QString::fromLatin1(name);
    for (const auto& f : from)
        if (f.name == n) return f;
    throw std::logic_error(std::string("unknown field in a table declaration: ") + name);
}

std::vector<FieldDef> pick(const std::vector<FieldDef>& from, std::initializer_list<const char*> names) {
    std::vector<FieldDef> out;
    out.reserve(names.size());
    for (const char* n : names) out.push_back(same(from, n));
    return out;
}

}  // namespace defs

const std::vector<TableDef>& allTableDefs() {
    static const std::vector<TableDef> defs = [] {
        std::vector<TableDef> all;
        defs::addSettingsTables(all);
        defs::addCatalogTables(all);
        defs::addRegisterTables(all);
        defs::addReportTables(all);
        return all;
    }();
    return defs;
}

const TableDef* findTableDef(const QString& name) {
    for (const auto& d : allTableDefs())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

}  // namespace data
