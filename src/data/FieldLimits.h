#pragma once
// What a box that writes a field may take, read from the field's declaration:
// the width of a text field, the largest value of a number field. Screens
// and rules take their limits from here and never repeat a width of their own.

#include "Decimal.h"
#include "Schema.h"

#include <QString>

namespace data {

// The declared field `field` of the declared table `table` (letter case
// ignored), or nullptr.
const FieldDef* findFieldDef(const QString& table, const QString& field);
// The same; a table or field that is not declared is a programming error
// (std::logic_error naming both).
const FieldDef& fieldDef(const QString& table, const QString& field);

// Characters the field holds: the width of a text field; the characters of
// a number as written without sign (N4: 4, N5.2: 5, "99.99").
int fieldWidth(const QString& table, const QString& field);
// Digits before the decimal point of a number field (N4: 4, N5.2: 2).
int integerDigits(const QString& table, const QString& field);
// Largest whole number a number field holds (N2: 99, N4: 9999, N5.2: 99).
long long fieldMaxInteger(const QString& table, const QString& field);
// Largest value a number field holds, with its decimals (N5.2: 99.99).
Decimal fieldMaxValue(const QString& table, const QString& field);

}  // namespace data
