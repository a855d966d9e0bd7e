/*
 * Reads and stores dated values in tables kept in date order through the kDateTag tag. Look-ups
 * make sure the tag exists, then walk or search its rows, and a date may have several rows.
 * Writers take a table lock, change the rows and release it. A result of 0 stands for no value, so
 * callers cannot tell a missing row from a stored zero.
 */
#include "Rates.h"

#include <algorithm>

namespace rates {

using data::Decimal;
using data::Table;

// The exchange-rate field is chosen only when the table has it and lacks the UFV field; with both
// or neither, the UFV field is the answer.
QString valueField(const Table& table) {
    return table.def().fieldIndex(kTcField) >= 0 && table.def().fieldIndex(kUfvField) < 0
               ? kTcField
               : kUfvField;
}

// Has to run before the tag is used for ordering or for building a key. DTOS gives yyyymmdd, so
// text order is date order.
void useDateOrder(Table& table) {
    if (!table.hasTag(kDateTag))
        table.addTag(data::TagDef{kDateTag, QStringLiteral("DTOS(FECHA)"), false, false});
}

namespace {

// Puts the date in a blank record and lets the tag build the key, so the search key has the same
// form as the stored ones.
QString dateKey(Table& table, const QDate& date) {
    data::Record r = table.blank();
    r.set(kDateField, data::Value(date));
    return table.key(kDateTag, r);
}

bool hasField(const Table& table, const QString& field) {
    return table.def().fieldIndex(field) >= 0;
}

// The previous-year UFV a new CN_UFV row receives: that of the earliest
// row, or the first non-zero one when the earliest holds 0.
Decimal currentPreviousYearUfv(Table& cnUfv) {
    if (!hasField(cnUfv, kPrevUfvField)) return Decimal();
    // Needs the date tag to be in place; storeOnEveryRow sees to that before it appends.
    for (int recno : cnUfv.ordered(kDateTag)) {
        Decimal v = cnUfv.value(recno, kPrevUfvField).toDecimal();
        if (!v.isZero()) return v;
    }
    return Decimal();
}

// Called with the table lock held. Only a new UFV row also takes over the previous-year figure.
int appendRow(Table& table, const QString& field, const QDate& date, const Decimal& value) {
    data::Record r = table.blank();
    r.set(kDateField, data::Value(date));
    r.set(field, data::Value(value));
    if (field == kUfvField && hasField(table, kPrevUfvField))
        r.set(kPrevUfvField, data::Value(currentPreviousYearUfv(table)));
    return table.append(r);
}

}  // namespace

std::vector<int> rowsOfDate(Table& table, const QDate& date) {
    // An empty date matches nothing, so undated rows are never returned or overwritten through
    // this function.
    if (!date.isValid()) return {};
    useDateOrder(table);
    std::vector<int> rows = table.ordered(kDateTag, dateKey(table, date));
    // The key is the whole date, so a prefix match is an exact one; keep the
    // test on the value anyway in case the tag is written differently.
    std::erase_if(rows, [&](int recno) { return table.value(recno, kDateField).toDate() != date; });
    return rows;
}

Decimal valueOn(Table& table, const QString& field, const QDate& date) {
    std::vector<int> rows = rowsOfDate(table, date);
    if (rows.empty()) return Decimal();
    return table.value(rows.front(), field).toDecimal();
}

// Finds the rate in force on a date by walking back from it past rows without a positive rate.
// With 6.96 on the 3rd and 0 on the 4th, asking for the 5th sets p to 2, skips the 4th and returns
// 6.96.
Decimal latestExchangeRate(Table& cnTc, const QDate& date) {
    if (!date.isValid()) return Decimal();
    useDateOrder(cnTc);
    std::vector<int> rows = cnTc.ordered(kDateTag);
    if (rows.empty()) return Decimal();
    // Position on the first row dated after the date (past the last row when
    // none is); rows with an empty date sort first and count as earlier.
    std::size_t p = 0;
    while (p < rows.size()) {
        QDate d = cnTc.value(rows[p], kDateField).toDate();
        if (d.isValid() && d > date) break;
        ++p;
    }
    auto positive = [&](int recno, Decimal* out) {
        Decimal v = cnTc.value(recno, kTcField).toDecimal();
        if (v.sign() > 0) {
            *out = v;
            return true;
        }
        return false;
    };
    Decimal result;
    // The test uses the old value and the body the lowered one, so i runs from p - 1 down to 0
    // without the unsigned index wrapping inside the loop.
    for (std::size_t i = p; i-- > 0;) {
        if (!positive(rows[i], &result)) continue;
        // Of the rows of that date, the first entered that has a rate, as
        // the look-up of a date reads it.
        const QDate found = cnTc.value(rows[i], kDateField).toDate();
        // Goes on to the start of that date's rows and lets each positive rate replace the last,
        // so the first one in tag order wins.
        for (std::size_t j = i; j-- > 0;) {
            if (cnTc.value(rows[j], kDateField).toDate() != found) break;
            Decimal earlier;
            if (positive(rows[j], &earlier)) result = earlier;
        }
        return result;
    }
    // When every row is later than the date, the first row's rate is used if positive; later rows
    // are not tried.
    if (p == 0 && positive(rows.front(), &result)) return result;
    return Decimal();
}

// Takes the earliest row as it is, even when it holds 0, unlike currentPreviousYearUfv, which goes
// on to the next non-zero figure.
Decimal previousYearUfv(Table& cnUfv) {
    if (!hasField(cnUfv, kPrevUfvField)) return Decimal();
    useDateOrder(cnUfv);
    std::vector<int> rows = cnUfv.ordered(kDateTag);
    if (rows.empty()) return Decimal();
    return cnUfv.value(rows.front(), kPrevUfvField).toDecimal();
}

// Both limits are included, undated rows are dropped and the date order is kept.
std::vector<int> rowsOfYear(Table& table, const QDate& from, const QDate& to) {
    useDateOrder(table);
    std::vector<int> rows = table.ordered(kDateTag);
    std::erase_if(rows, [&](int recno) {
        QDate d = table.value(recno, kDateField).toDate();
        return !d.isValid() || d < from || d > to;
    });
    return rows;
}

std::vector<DatedValue> series(Table& table, const QString& field) {
    useDateOrder(table);
    std::vector<DatedValue> out;
    for (int recno : table.ordered(kDateTag)) {
        data::Record r = table.read(recno);
        out.push_back({r.date(kDateField), r.num(field)});
    }
    return out;
}

Stored storeOnEveryRow(Table& table, const QString& field, const QDate& date,
                       const Decimal& value, data::LockWait& wait) {
    if (!date.isValid()) return Stored::Nothing;
    useDateOrder(table);
    // Locked before the look-up, so no other writer honouring the lock can add this date between
    // the search and the append.
    data::TableLock lock(table, wait);
    std::vector<int> rows = rowsOfDate(table, date);
    if (rows.empty()) {
        appendRow(table, field, date, value);
        lock.release();
        return Stored::Appended;
    }
    // Duplicate rows of a date all get the value, so it does not matter which one a reader picks.
    for (int recno : rows) table.replace(recno, {{field, data::Value(value)}});
    lock.release();
    return Stored::Changed;
}

Stored storeExchangeRate(Table& cnTc, const QDate& date, const Decimal& rate,
                         data::LockWait& wait) {
    if (rate.sign() <= 0) return Stored::Nothing;
    return storeOnEveryRow(cnTc, kTcField, date, rate, wait);
}

Stored storeUfv(Table& cnUfv, const QDate& date, const Decimal& ufv, data::LockWait& wait) {
    if (ufv.sign() <= 0) return Stored::Nothing;
    return storeOnEveryRow(cnUfv, kUfvField, date, ufv, wait);
}

// Overwrites every scanned row and accepts 0, so it can also clear the figure; fillPreviousYearUfv
// touches only rows holding 0 and ignores values that are not positive.
int setPreviousYearUfv(Table& cnUfv, const Decimal& value, data::LockWait& wait) {
    data::TableLock lock(cnUfv, wait);
    std::vector<int> rows = cnUfv.scan();
    for (int recno : rows) cnUfv.replace(recno, {{kPrevUfvField, data::Value(value)}});
    lock.release();
    return static_cast<int>(rows.size());
}

int fillPreviousYearUfv(Table& cnUfv, const Decimal& value, data::LockWait& wait) {
    if (value.sign() <= 0) return 0;
    data::TableLock lock(cnUfv, wait);
    int n = 0;
    for (int recno : cnUfv.scan()) {
        if (cnUfv.value(recno, kPrevUfvField).toDecimal().sign() != 0) continue;
        cnUfv.replace(recno, {{kPrevUfvField, data::Value(value)}});
        ++n;
    }
    lock.release();
    return n;
}

// For a year from April 2023 to March 2024, month 5 falls in 2023 and month 2 in 2024. Without a
// valid end, the early months go to the year after the start.
int yearOfMonth(int month, const QDate& start, const QDate& end) {
    int s = start.month();
    if (s == 1 || month >= s) return start.year();
    return end.isValid() ? end.year() : start.year() + 1;
}

QDate dateOfCell(int day, int month, const QDate& start, const QDate& end) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return QDate();
    int y = yearOfMonth(month, start, end);
    // Checked once the year is known, because 29 February depends on it.
    if (!QDate::isValid(y, month, day)) return QDate();
    return QDate(y, month, day);
}

std::vector<int> fiscalMonths(int startMonth) {
    if (startMonth < 1 || startMonth > 12) startMonth = 1;
    std::vector<int> m;
    // Wraps after December: from month 4, i = 8 gives 12 and i = 9 gives (3 + 9) % 12 + 1 = 1.
    for (int i = 0; i < 12; ++i) m.push_back((startMonth - 1 + i) % 12 + 1);
    return m;
}

}  // namespace rates
