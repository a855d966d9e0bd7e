#pragma once
// The daily series CN_TC (exchange rate, field TC) and CN_UFV (UFV index,
// field UFV, and UFV_GESANT: the previous fiscal year's closing UFV, one
// value repeated on every row) of a fiscal-year folder. They sit with the
// store, below the login and the rate screens that both use them; the
// names keep the rate module's namespace.
//
// Every function here works on a table the caller holds open (shared is
// enough) and uses the table's date order, tag "FECHA" (added when the open
// table lacks it). Rows marked deleted are never seen. A value of 0 means
// "no value": every lookup treats a stored 0 exactly like a missing row.
//
// Lookups take no lock:
//   exchangeRateOn / ufvOn / valueOn   value of one date (first row of the date)
//   latestExchangeRate                 latest positive rate on or before a date
//   previousYearUfv                    UFV_GESANT of the earliest-dated row
//   rowsOfYear                         rows from one date to another, by date
//   series                             every row's date and value, by date
//
// Writers take the whole-table lock in the retry loop (the LockWait is told
// "Registro ucupado por otro usuario... " between tries) and look the date
// up again while they hold it:
//   storeExchangeRate / storeUfv       the login's store of the working date
//   storeOnEveryRow                    one date's value on every row of it
//   setPreviousYearUfv                 UFV_GESANT on every row of CN_UFV
// A CN_UFV row that any of them appends receives the table's current
// previous-year UFV, so the monthly run never meets a 0 there.
//
// Example (the login):
//   auto tc = data::Table::open(folder, "CN_TC");
//   Decimal proposal = rates::latestExchangeRate(*tc, workingDate);
//   ...
//   rates::storeExchangeRate(*tc, workingDate, typedRate, session.msg());

#include "data/Decimal.h"
#include "data/Table.h"

#include <QDate>
#include <QString>
#include <vector>

namespace rates {

inline const QString kTcTable = QStringLiteral("CN_TC");
inline const QString kUfvTable = QStringLiteral("CN_UFV");
inline const QString kDateTag = QStringLiteral("FECHA");
inline const QString kDateField = QStringLiteral("FECHA");
inline const QString kTcField = QStringLiteral("TC");
inline const QString kUfvField = QStringLiteral("UFV");
inline const QString kPrevUfvField = QStringLiteral("UFV_GESANT");

// The value field of a rate table: "TC" for CN_TC, "UFV" for any other.
QString valueField(const data::Table& table);

// Makes sure the open table has its date tag (for tables opened from a
// folder whose structure is not declared, e.g. import sources).
void useDateOrder(data::Table& table);

// --- lookups -------------------------------------------------------------

// Value of `field` on the first row (in date order) dated `date`; 0 when
// the date has no row or the date is empty.
data::Decimal valueOn(data::Table& table, const QString& field, const QDate& date);
inline data::Decimal exchangeRateOn(data::Table& cnTc, const QDate& date) {
    return valueOn(cnTc, kTcField, date);
}
inline data::Decimal ufvOn(data::Table& cnUfv, const QDate& date) {
    return valueOn(cnUfv, kUfvField, date);
}

// The TC of the latest row dated on or before `date` whose TC is greater
// than 0. When no row is dated on or before `date`, the earliest row of the
// table is the only candidate. 0 when nothing qualifies or the table is empty.
data::Decimal latestExchangeRate(data::Table& cnTc, const QDate& date);

// UFV_GESANT of the earliest-dated row; 0 for an empty table.
data::Decimal previousYearUfv(data::Table& cnUfv);

// Record numbers of the rows dated `date`, in date order (entry order among
// rows of one date).
std::vector<int> rowsOfDate(data::Table& table, const QDate& date);

// Record numbers of the rows dated from `from` to `to`, in date order.
std::vector<int> rowsOfYear(data::Table& table, const QDate& from, const QDate& to);

struct DatedValue {
    QDate fecha;
    data::Decimal value;
};
// Date and value of every row, in date order.
std::vector<DatedValue> series(data::Table& table, const QString& field);
inline std::vector<DatedValue> series(data::Table& table) {
    return series(table, valueField(table));
}

// --- writers -------------------------------------------------------------

enum class Stored { Nothing, Appended, Changed };

// Stores `value` for `date`: under one hold of the lock, every row of the
// date gets the value, or a row (date, value) is appended. No test of the
// value or of the fiscal year (the caller has made them); an empty date
// stores nothing.
Stored storeOnEveryRow(data::Table& table, const QString& field, const QDate& date,
                       const data::Decimal& value, data::LockWait& wait);

// The login's store of the working date: nothing when the value is not
// greater than 0.
Stored storeExchangeRate(data::Table& cnTc, const QDate& date, const data::Decimal& rate,
                         data::LockWait& wait);
Stored storeUfv(data::Table& cnUfv, const QDate& date, const data::Decimal& ufv,
                data::LockWait& wait);

// UFV_GESANT := value on every row of CN_UFV, under one hold of the lock.
// Returns the number of rows written (0 for an empty table).
int setPreviousYearUfv(data::Table& cnUfv, const data::Decimal& value, data::LockWait& wait);
// UFV_GESANT := value on the rows that hold none (0), under one hold of the
// lock; a value another workstation stored stays. Returns the rows written.
int fillPreviousYearUfv(data::Table& cnUfv, const data::Decimal& value, data::LockWait& wait);

// --- calendar of the fiscal year -------------------------------------------

// Calendar year of calendar month `month` in the fiscal year that begins on
// `start` and ends on `end`.
int yearOfMonth(int month, const QDate& start, const QDate& end);
// The date of day `day` of calendar month `month` in that fiscal year; an
// invalid (null) date when the month has no such day.
QDate dateOfCell(int day, int month, const QDate& start, const QDate& end);
// Calendar months in fiscal-year order from the start month: {4,...,12,1,2,3}.
std::vector<int> fiscalMonths(int startMonth);

}  // namespace rates
