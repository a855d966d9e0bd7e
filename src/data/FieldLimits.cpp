/*
 * Looks up a field's declaration and derives from its width and decimals the largest number it can
 * hold; the limits all go through fieldDef, so an undeclared name throws.
 */
#include "FieldLimits.h"

#include <stdexcept>

namespace data {

const FieldDef* findFieldDef(const QString& table, const QString& field) {
    const TableDef* t = findTableDef(table);
    if (!t) return nullptr;
    int i = t->fieldIndex(field);
    return i < 0 ? nullptr : &t->fields[size_t(i)];
}

const FieldDef& fieldDef(const QString& table, const QString& field) {
    if (const FieldDef* f = findFieldDef(table, field)) return *f;
    throw std::logic_error(("no declared field " + table + "." + field).toStdString());
}

int fieldWidth(const QString& table, const QString& field) { return fieldDef(table, field).width; }

int integerDigits(const QString& table, const QString& field) {
    const FieldDef& f = fieldDef(table, field);
    if (f.type != 'N' && f.type != 'F')
        throw std::logic_error(("not a number field: " + table + "." + field).toStdString());
    // The declared width counts the decimal point, hence the extra 1: N5.2 leaves 5 - 2 - 1 = 2
    // digits.
    return f.decimals > 0 ? f.width - f.decimals - 1 : f.width;
}

long long fieldMaxInteger(const QString& table, const QString& field) {
    long long max = 0;
    // Appends one nine per digit: two digits give 9, then 99.
    for (int i = integerDigits(table, field); i > 0; --i) max = max * 10 + 9;
    return max;
}

Decimal fieldMaxValue(const QString& table, const QString& field) {
    const FieldDef& f = fieldDef(table, field);
    __int128 mantissa = 0;
    // For N5.2 this builds 2 + 2 = 4 nines, and 9999 with two decimals is 99.99.
    for (int i = integerDigits(table, field) + f.decimals; i > 0; --i) mantissa = mantissa * 10 + 9;
    return Decimal::fromMantissa(mantissa, f.decimals);
}

}  // namespace data
