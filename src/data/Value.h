#pragma once
// One field value as read from or written to a table.

#include "Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <variant>

namespace data {

class Value {
public:
    Value() = default;
    Value(const QString& s) : v_(s) {}                 // C, M
    Value(const char* s) : v_(QString::fromUtf8(s)) {}
    Value(const Decimal& d) : v_(d) {}                 // N, F, I, B, Y
    Value(int i) : v_(Decimal(i)) {}
    Value(const QDate& d) : v_(d) {}                   // D (a null QDate is the empty date)
    Value(bool b) : v_(b) {}                           // L
    Value(const QDateTime& t) : v_(t) {}               // T

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isString() const { return std::holds_alternative<QString>(v_); }
    bool isDecimal() const { return std::holds_alternative<Decimal>(v_); }
    bool isDate() const { return std::holds_alternative<QDate>(v_); }
    bool isBool() const { return std::holds_alternative<bool>(v_); }

    // The held value when it is of that kind, else nullptr (no conversion).
    const QString* stringIf() const { return std::get_if<QString>(&v_); }
    const Decimal* decimalIf() const { return std::get_if<Decimal>(&v_); }
    const QDate* dateIf() const { return std::get_if<QDate>(&v_); }
    const bool* boolIf() const { return std::get_if<bool>(&v_); }
    // The held value of that kind for overwriting in place (the store's row
    // decoding reuses the storage of the previous row's values); a value of
    // another kind is replaced by an empty one first.
    QString& editString() { return holding<QString>(); }
    Decimal& editDecimal() { return holding<Decimal>(); }
    QDate& editDate() { return holding<QDate>(); }

    // Conversions are lenient: a number asked as text gives its plain text,
    // text asked as a number is parsed (0 when not a number), and so on.
    QString toString() const;
    Decimal toDecimal() const;
    QDate toDate() const;
    bool toBool() const;
    QDateTime toDateTime() const;
    int toInt() const { return static_cast<int>(toDecimal().toLongLong()); }

    friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

private:
    template <class T>
    T& holding() {
        if (T* p = std::get_if<T>(&v_)) return *p;
        return v_.template emplace<T>();
    }
    std::variant<std::monostate, QString, Decimal, QDate, bool, QDateTime> v_;
};

// A date as shown and typed everywhere: dd/mm/yyyy; empty for the empty date.
QString dmy(const QDate& d);
// Parses dd/mm/yyyy (blanks around it ignored); a null date for anything else.
QDate parseDmy(const QString& text);

}  // namespace data
