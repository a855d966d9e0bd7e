// Declarations of every table of a year folder and of the installation.
#include "Schema.h"

namespace data {

const std::vector<TableDef>& allTableDefs() {
    static const std::vector<TableDef> defs;
    return defs;
}

const TableDef* findTableDef(const QString& name) {
    for (const auto& d : allTableDefs())
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return &d;
    return nullptr;
}

}  // namespace data
