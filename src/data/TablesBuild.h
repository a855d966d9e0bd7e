#pragma once
// Helpers for writing the table declarations of Tables*.cpp compactly.
// Internal to the data library.

#include "Schema.h"

#include <initializer_list>
#include <vector>

namespace data::defs {

inline FieldDef C(const char* name, int width) { return {QString::fromLatin1(name), 'C', width, 0}; }
inline FieldDef N(const char* name, int width, int dec = 0) { return {QString::fromLatin1(name), 'N', width, dec}; }
inline FieldDef D(const char* name) { return {QString::fromLatin1(name), 'D', 8, 0}; }
inline FieldDef L(const char* name) { return {QString::fromLatin1(name), 'L', 1, 0}; }
inline FieldDef M(const char* name) { return {QString::fromLatin1(name), 'M', 10, 0}; }

inline TagDef Tag(const char* name, const char* expression, bool unique = false) {
    return {QString::fromLatin1(name), QString::fromLatin1(expression), unique, false};
}

inline TableDef Table(const char* name, std::vector<FieldDef> fields, std::vector<TagDef> tags = {}) {
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.fields = std::move(fields);
    t.tags = std::move(tags);
    return t;
}

// Fields of `base` followed by `more`.
inline std::vector<FieldDef> join(const std::vector<FieldDef>& base, std::initializer_list<FieldDef> more) {
    std::vector<FieldDef> all = base;
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

// Field of `from` by name, same type and width (asserted present).
FieldDef same(const std::vector<FieldDef>& from, const char* name);
// Fields of `from` picked by name, in the order given.
std::vector<FieldDef> pick(const std::vector<FieldDef>& from, std::initializer_list<const char*> names);

// The declarations, one function per group of tables; each appends its tables.
void addRegisterTables(std::vector<TableDef>& out);   // assets, valuation, movements
void addSettingsTables(std::vector<TableDef>& out);   // company, settings, users, rates
void addCatalogTables(std::vector<TableDef>& out);    // catalogs and shipped lists
void addReportTables(std::vector<TableDef>& out);     // report template, utilities

// Field lists shared between groups.
const std::vector<FieldDef>& itemsFields();   // AF_ITEMS, 81 fields
const std::vector<FieldDef>& itemmFields();   // AF_ITEMM: AF_ITEMS + month results
const std::vector<FieldDef>& empresasFields();

}  // namespace data::defs
