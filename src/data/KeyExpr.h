#pragma once
// Index key expressions: field names, "+", UPPER, LOWER, LEFT, RIGHT, SUBSTR,
// STR, DTOS, ALLTRIM, TRIM, RTRIM, LTRIM, string and number literals.
// Internal to the data library.

#include "CodePage.h"
#include "Schema.h"
#include "Value.h"

#include <QByteArray>
#include <memory>
#include <vector>

namespace data::keys {

enum class Kind { Text, Number, Date };

struct KeyValue {
    Kind kind = Kind::Text;
    QString text;
    Decimal number;
    QDate date;
};

struct Node;

class KeyExpr {
public:
    // Throws TableError for a malformed expression or an unknown field.
    KeyExpr(const QString& expression, const TableDef& def);
    ~KeyExpr();
    KeyExpr(KeyExpr&&) noexcept;
    KeyExpr& operator=(KeyExpr&&) noexcept;

    Kind kind() const;
    // Field indices the expression reads.
    const std::vector<int>& fields() const { return fields_; }
    // Evaluates over values indexed by field position (only fields() are read).
    KeyValue eval(const std::vector<Value>& values) const;
    // The key as text: text keys as they are, dates as yyyymmdd, numbers
    // right-aligned in the width of their field (20 for computed numbers).
    QString text(const KeyValue& k) const;
    // Bytes whose byte order is the order of the keys.
    QByteArray sortKey(const KeyValue& k, cp::CodePage cp) const;
    // Sort bytes of a key typed as text (a seek argument): numbers are parsed,
    // other kinds encoded as they are.
    QByteArray sortKeyOfText(const QString& key, cp::CodePage cp, bool* ok = nullptr) const;

private:
    std::unique_ptr<Node> root_;
    std::vector<int> fields_;
    int numberWidth_ = 20, numberDecimals_ = 0;
};

// STR(): the number rounded to `dec` decimals (half away from zero),
// right-aligned in `len` characters; asterisks when it does not fit.
QString strOf(const Decimal& n, int len = 10, int dec = 0);
// DTOS(): yyyymmdd, eight blanks for the empty date.
QString dtosOf(const QDate& d);

}  // namespace data::keys
