/*
 * Checks how single values become printed text and how the expressions of layouts are parsed and
 * evaluated. Formatting is tested directly with values and masks. Expressions go through two
 * steps: parse gives an expression, or an empty one with an error text, and eval then takes the
 * values of names from a Scope, here a small fixed one. Results are compared as plain text, so the
 * number of decimals counts as well as the value.
 */
#include "print/Expression.h"
#include "print/Format.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using data::Decimal;
using data::Value;
using print::formatValue;

namespace {

// The result of parse is used unchecked, so s must be a valid number. Going through text keeps the
// decimals as written: "10.50" has two, which the expression results rely on.
Decimal dec(const char* s) { return *Decimal::parse(QString::fromLatin1(s)); }

TEST(PrintFormat, MasksDatesAndText) {
    // A number too wide for its mask fills it with asterisks: 1,000,000,000.00 needs 16 characters
    // and the mask has 14. An empty mask keeps the number's own decimals, and a null value or date
    // gives empty text whatever its kind.
    struct Case {
        Value v;
        const char* format;
        const char* expected;
    } cases[] = {
        {dec("1234567.5"), "999,999,999.99", "1,234,567.50"},
        {dec("-1234.565"), "999,999,999.99", "-1,234.57"},  // half away from zero
        {dec("0.004"), "999,999,999.99", "0.00"},
        {dec("999999999.994"), "999,999,999.99", "999,999,999.99"},
        {dec("1000000000"), "999,999,999.99", "**************"},
        {dec("1234567890"), "9999999999", "1234567890"},
        {dec("12.5"), "9999999999", "13"},
        {dec("6.1234565"), "99.999999", "6.123457"},
        {dec("0.5"), "99.999999", "0.500000"},
        {dec("12.5"), "", "12.5"},
        {dec("1234.5"), "9,999,999.99", "1,234.50"},
        {Value(QDate(2024, 3, 5)), "", "05/03/2024"},
        {Value(QDate(2024, 3, 5)), "dd/mm/yyyy", "05/03/2024"},
        {Value(QDate(2024, 3, 5)), "mm/yyyy", "03/2024"},
        {Value(QDate()), "", ""},
        {Value(QStringLiteral("Silla   ")), "", "Silla"},
        {Value(QStringLiteral("silla")), "upper", "SILLA"},
        {Value(true), "", "Sí"},
        {Value(), "999.99", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatValue(c.v, QString::fromLatin1(c.format)), QString::fromUtf8(c.expected))
            << c.format << " " << print::plainText(c.v).toStdString();
    // With the third argument true a zero prints as nothing instead of 0.00.
    EXPECT_EQ(formatValue(Decimal(0), QStringLiteral("999.99"), true), QString());
}

// Returning false is how a name is reported as unknown; out is then left as it was. NOMBRE ends in
// three blanks so that trimming can be seen.
class MapScope : public print::Scope {
public:
    bool lookup(const QString& name, Value& out) const override {
        if (name == QLatin1String("NOMBRE")) out = QStringLiteral("Mesa   ");
        else if (name == QLatin1String("VALOR")) out = dec("10.50");
        else if (name == QLatin1String("FECHA")) out = QDate(2024, 12, 31);
        else if (name == QLatin1String("CERO")) out = Decimal(0);
        else return false;
        return true;
    }
};

TEST(PrintExpression, EvaluatesTheLanguage) {
    // With VALOR at 10.50, VALOR * 2 + 1 keeps two decimals and gives 22.00, while VALOR / 4 comes
    // out with eight, 2.62500000. A plus sign with text on its left joins, turning numbers and
    // dates into text.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"'Página ' + 3 + ' de ' + 10", "Página 3 de 10"},
        {"TRIM(NOMBRE) + '/'", "Mesa/"},
        {"NOMBRE + '/'", "Mesa   /"},
        {"VALOR * 2 + 1", "22.00"},
        {"VALOR / 4", "2.62500000"},
        {"IIF(VALOR > 10, 'alto', 'bajo')", "alto"},
        {"IIF(VALOR >= 11 OR CERO <> 0, 'si', 'no')", "no"},
        {"IIF(NOT EMPTY(NOMBRE) AND EMPTY(CERO), 'ok', 'mal')", "ok"},
        {"DTOC(FECHA)", "31/12/2024"},
        {"'Al ' + FECHA", "Al 31/12/2024"},
        {"YEAR(FECHA) + 1", "2025"},
        {"STR(42, 5)", "   42"},
        {"ALLTRIM(STR(VALOR, 8, 1))", "10.5"},
        {"LEFT(UPPER(NOMBRE), 3)", "MES"},
        {"SUBSTR('abcdef', 2, 3)", "bcd"},
        {"FORMAT(1234.5, '9,999.99')", "1,234.50"},
        {"ROUND(2.345, 2)", "2.35"},
        {"-VALOR", "-10.50"},
        {"(1 + 2) * 3", "9"},
        {"\"x\" = 'x'", "Sí"},
    };
    MapScope scope;
    for (const auto& c : cases) {
        QString err;
        auto e = print::Expression::parse(QString::fromUtf8(c.text), &err);
        // An empty expression means parsing failed, so the test stops before evaluating it.
        ASSERT_FALSE(e.isEmpty()) << c.text << ": " << err.toStdString();
        EXPECT_EQ(print::plainText(e.eval(scope)), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(PrintExpression, RefusesBadTextAndUnknownNames) {
    // In order: an open quote, a missing operand, an unknown function, too few arguments, an open
    // parenthesis, two values with no operator and an unknown character.
    const char* bad[] = {"'sin cerrar", "1 +", "FOO(1)", "LEFT('a')", "(1 + 2", "1 2", "a # b"};
    for (const char* b : bad) {
        QString err;
        EXPECT_TRUE(print::Expression::parse(QString::fromUtf8(b), &err).isEmpty()) << b;
        EXPECT_FALSE(err.isEmpty()) << b;
    }
    MapScope scope;
    QString err;
    // Parsing accepts OTRO and lists it in names(); only eval, which asks the scope, throws.
    auto e = print::Expression::parse(QStringLiteral("NOMBRE + OTRO"), &err);
    EXPECT_EQ(e.names(), (QStringList{"NOMBRE", "OTRO"}));
    EXPECT_THROW(e.eval(scope), print::EvalError);
    // CERO is known but zero, so this throw comes from the division.
    EXPECT_THROW(print::Expression::parse(QStringLiteral("VALOR / CERO"), &err).eval(scope), print::EvalError);
}

}  // namespace
