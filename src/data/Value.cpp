/*
 * Converts a field value from whichever kind it holds to the kind asked for. Each conversion tries
 * the kinds it can handle in turn and falls back to an empty result, so a null Value gives empty
 * text, zero, a null date or false. Text holding a date goes through parseDate for both toDate and
 * toDateTime.
 */
#include "Value.h"

namespace data {
namespace {

// Day-first forms are tried before the year-first ones: "5/3/2024" is 5 March, and "20240305" and
// "2024-03-05" give the same day. Text that fits no pattern gives a null date.
QDate parseDate(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return QDate();
    QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("d/M/yyyy"));
    if (!d.isValid()) d = QDate::fromString(t, QStringLiteral("yyyyMMdd"));
    if (!d.isValid()) d = QDate::fromString(t, Qt::ISODate);
    return d;
}

}  // namespace

QString dmy(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

QDate parseDmy(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy")); }

QString Value::toString() const {
    if (const auto* s = std::get_if<QString>(&v_)) return *s;
    if (const auto* d = std::get_if<Decimal>(&v_)) return d->toString();
    if (const auto* d = std::get_if<QDate>(&v_)) return dmy(*d);
    if (const auto* b = std::get_if<bool>(&v_)) return *b ? QStringLiteral("T") : QStringLiteral("F");
    if (const auto* t = std::get_if<QDateTime>(&v_))
        return t->isValid() ? t->toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QString();
    return QString();
}

Decimal Value::toDecimal() const {
    if (const auto* d = std::get_if<Decimal>(&v_)) return *d;
    if (const auto* s = std::get_if<QString>(&v_)) return Decimal::fromString(*s);
    if (const auto* b = std::get_if<bool>(&v_)) return Decimal(*b ? 1 : 0);
    return Decimal();
}

QDate Value::toDate() const {
    if (const auto* d = std::get_if<QDate>(&v_)) return *d;
    if (const auto* t = std::get_if<QDateTime>(&v_)) return t->date();
    if (const auto* s = std::get_if<QString>(&v_)) return parseDate(*s);
    return QDate();
}

// Text and numbers follow different rules: the number 1 is true, but the text "1" is false because
// only a leading T, Y or S counts. One leading dot is dropped first, so ".T." reads as true.
bool Value::toBool() const {
    if (const auto* b = std::get_if<bool>(&v_)) return *b;
    if (const auto* d = std::get_if<Decimal>(&v_)) return !d->isZero();
    if (const auto* s = std::get_if<QString>(&v_)) {
        QString t = s->trimmed().toUpper();
        if (t.startsWith('.')) t = t.mid(1);
        return t.startsWith('T') || t.startsWith('Y') || t.startsWith('S');
    }
    return false;
}

QDateTime Value::toDateTime() const {
    if (const auto* t = std::get_if<QDateTime>(&v_)) return *t;
    if (const auto* d = std::get_if<QDate>(&v_)) return d->isValid() ? QDateTime(*d, QTime(0, 0)) : QDateTime();
    if (const auto* s = std::get_if<QString>(&v_)) {
        QDateTime t = QDateTime::fromString(s->trimmed(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
        if (!t.isValid()) t = QDateTime::fromString(s->trimmed(), Qt::ISODate);
        // Text with a date but no time, such as "05/03/2024", ends up here and becomes midnight of
        // that day.
        if (!t.isValid()) {
            QDate d = parseDate(*s);
            if (d.isValid()) t = QDateTime(d, QTime(0, 0));
        }
        return t;
    }
    return QDateTime();
}

}  // namespace data
