/*
 * Turns stored values into the text that is printed. formatValue sends numbers to formatNumber
 * when the format passes isNumberMask, dates to formatDate, and the rest through plainText before
 * any change of case. The functions keep no state, so they can be called in any order. A number
 * too wide for its mask comes out as asterisks, so no digits are lost unnoticed.
 */
#include "Format.h"

namespace print {

namespace {

QString trimRight(const QString& s) {
    int n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    return s.left(n);
}

// The pattern is read left to right, ignoring case, and characters that are not part of a token
// are copied as they stand: "dd-MM-yy" turns 5 March 2024 into "05-03-24".
QString formatDate(const QDate& d, QString pattern) {
    if (!d.isValid()) return {};
    if (pattern.isEmpty()) pattern = QStringLiteral("dd/mm/yyyy");
    QString out;
    for (int i = 0; i < pattern.size();) {
        auto at = [&](const char* tok) { return pattern.mid(i, int(qstrlen(tok))).compare(QLatin1String(tok), Qt::CaseInsensitive) == 0; };
        // Four y's must be tried before two, or "yyyy" would print the short year twice.
        if (at("yyyy")) { out += QString::number(d.year()).rightJustified(4, '0'); i += 4; }
        else if (at("yy")) { out += QString::number(d.year() % 100).rightJustified(2, '0'); i += 2; }
        else if (at("dd")) { out += QString::number(d.day()).rightJustified(2, '0'); i += 2; }
        else if (at("mm")) { out += QString::number(d.month()).rightJustified(2, '0'); i += 2; }
        else { out += pattern.at(i); ++i; }
    }
    return out;
}

}  // namespace

bool isNumberMask(const QString& format) {
    if (format.isEmpty()) return false;
    // At least one digit place is needed, so "," or "." alone is no mask.
    bool digit = false;
    for (QChar c : format) {
        if (c == '9' || c == '#') digit = true;
        else if (c != ',' && c != '.') return false;
    }
    return digit;
}

// With "999,999.99", 1234.5 has two decimals and six places, rounds to 1234.50 and gives
// "1,234.50".
QString formatNumber(const data::Decimal& d, const QString& mask) {
    int point = mask.indexOf('.');
    QString intMask = point < 0 ? mask : mask.left(point);
    int decimals = 0, places = 0;
    if (point >= 0)
        for (QChar c : mask.mid(point + 1))
            if (c == '9' || c == '#') ++decimals;
    for (QChar c : intMask)
        if (c == '9' || c == '#') ++places;
    bool commas = intMask.contains(',');

    // Rounding comes before the width test because it can add a digit: 999.995 under "999.99"
    // becomes 1000.00 and prints six asterisks.
    data::Decimal r = d.rounded(decimals);
    QString plain = r.abs().toString();  // "1234.50"
    int dot = plain.indexOf('.');
    QString intPart = dot < 0 ? plain : plain.left(dot);
    QString decPart = dot < 0 ? QString() : plain.mid(dot + 1);
    // A mask such as ".99" has no integer places; it still takes 0.5, written "0.50", but 1.5
    // gives asterisks. The minus sign takes up no place.
    if (places > 0 ? intPart.size() > places : intPart != QLatin1String("0"))
        return QString(mask.size(), '*');
    if (commas) {
        QString grouped;
        int n = intPart.size();
        for (int i = 0; i < n; ++i) {
            grouped += intPart.at(i);
            // Digits still to come: in "1234" three remain after the 1, so the comma goes there.
            int left = n - 1 - i;
            if (left > 0 && left % 3 == 0) grouped += ',';
        }
        intPart = grouped;
    }
    QString out = r.isNegative() ? QStringLiteral("-") + intPart : intPart;
    if (decimals > 0) out += '.' + decPart.leftJustified(decimals, '0');
    return out;
}

QString plainText(const data::Value& v) {
    if (v.isNull()) return {};
    if (v.isString()) return trimRight(v.toString());
    if (v.isDecimal()) return v.toDecimal().toString();
    if (v.isDate()) return formatDate(v.toDate(), {});
    if (v.isBool()) return v.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    return trimRight(v.toString());
}

QString formatValue(const data::Value& v, const QString& format, bool blankZero) {
    if (v.isDecimal()) {
        data::Decimal d = v.toDecimal();
        // Tested on the stored value, before rounding: 0.001 under "9.99" still prints "0.00".
        if (blankZero && d.isZero()) return {};
        if (isNumberMask(format)) return formatNumber(d, format);
        return d.toString();
    }
    if (v.isDate()) return formatDate(v.toDate(), format);
    QString s = plainText(v);
    if (format.compare(QLatin1String("upper"), Qt::CaseInsensitive) == 0) return s.toUpper();
    if (format.compare(QLatin1String("lower"), Qt::CaseInsensitive) == 0) return s.toLower();
    return s;
}

}  // namespace print
