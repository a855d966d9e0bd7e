#pragma once
// Table structures: field descriptors and index tag definitions.

#include <QString>
#include <QStringList>
#include <vector>

namespace data {

struct FieldDef {
    QString name;      // upper case, at most 10 characters
    char type = 'C';   // C N F D L M I B Y T G
    int width = 10;    // bytes in the row (D 8, L 1, M 4 or 10, I 4, B 8, Y 8, T 8)
    int decimals = 0;
};

// An index tag: a key expression over the fields of one table.
// Expression language: field names, "+" (concatenation), UPPER(x), LEFT(x,n),
// STR(x[,len[,dec]]) (number right-aligned, 10 wide by default), DTOS(x)
// (yyyymmdd), ALLTRIM(x)/TRIM(x) and string literals in quotes.
struct TagDef {
    QString name;        // e.g. "Sdir1"
    QString expression;  // e.g. "CODIGO+SDIR2"
    bool unique = false; // unique: the first row of a key wins
    bool descending = false;
};

struct TableDef {
    QString name;                  // bare table name, e.g. "AF_ITEMS"
    std::vector<FieldDef> fields;
    std::vector<TagDef> tags;

    int recordLength() const {     // with the deletion mark
        int n = 1;
        for (const auto& f : fields) n += f.width;
        return n;
    }
    int fieldIndex(const QString& name) const;
};

// The declared structure of a table of the system (field order, types,
// widths and the tags of the index catalogue), found by bare name without
// regard to case; nullptr for any other table (temporary tables, sources of
// imports). Every open of a declared table uses its tags.
const TableDef* findTableDef(const QString& name);
// Every declared table.
const std::vector<TableDef>& allTableDefs();

}  // namespace data
