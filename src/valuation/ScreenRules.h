#pragma once
// What the monthly run, closing and module-opening screens show and derive,
// apart from their widgets: the month states of AF_CTRLM as status boxes,
// the repair of the open month's index kind, the dates and index values of a
// chosen month, the closing screen's month, and the fiscal-year row of the
// year folder's EMPRESAS.

#include "MonthControl.h"
#include "data/Table.h"
#include "shell/Messages.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace valuation {

// Spanish month name of calendar month m ("Enero" .. "Diciembre").
QString monthCaption(int m);

// The status box of a month: caption, ticked, shown in red, and whether the
// month can be chosen on the run screen.
struct MonthStatus {
    QString caption;
    bool ticked = false;
    bool red = false;
    bool selectable = true;
    bool known = false;   // the month has a row in AF_CTRLM
};
MonthStatus monthStatus(const QString& state);
// Index 1..12: the status of each calendar month, from its AF_CTRLM row.
std::array<MonthStatus, 13> monthStatuses(const std::vector<Month>& months);

// The fiscal year as the year folder's EMPRESAS row holds it.
struct FiscalYearRow {
    QDate start, end;               // FECHA_INI, FECHA_FIN
    QString dir1, sdir1, sdir2;     // trimmed
    bool found = false;
};
FiscalYearRow readFiscalYear(const QString& folder);

// --- monthly run screen -------------------------------------------------------

// The title line: "CALCULO AL MES DE " + month + two blanks + the index.
QString runTitle(const QString& month, int kind);

// On opening: an open month whose index kind is neither 1 nor 2 gets 2, and
// so does AF_CODIG, each under its own lock loop. Returns the open month's
// kind afterwards (0 without an open month).
int repairOpenIndexKind(const QString& folder, data::LockWait& wait);

// The dates and index values of a chosen month.
struct MonthChoice {
    std::optional<shell::Notice> refusal;   // the month is not the open one
    bool found = false;                     // the month has an AF_CTRLM row
    int kind = 0;                           // TC_UFV of the row
    int swActFe = 0;
    QString title;                          // the title line
    int year = 0;                           // calendar year of the month
    QDate startDate, endDate;               // day before the first day; last day
    data::Decimal tcIni, tcFin, ufvIni, ufvFin;
    std::optional<shell::Notice> kindNotice; // an index kind other than 1 or 2
};
// Looks the month up in AF_CTRLM and its index values, by exact date, in
// CN_TC or CN_UFV of `folder`. `fiscalStart`/`fiscalEnd` are the fiscal
// year's first and last day.
MonthChoice chooseMonth(const QString& folder, int month, const QDate& fiscalStart, const QDate& fiscalEnd);

// The index value of a per-day end date: UFV (kind 2) or exchange rate;
// 0 when the date has no row.
data::Decimal perDayEndIndex(const QString& folder, int kind, const QDate& date);

// --- closing screen -----------------------------------------------------------

struct ClosingView {
    int month = 0;                          // NO_MES of the first "P" valuation row, 0 without
    QString label = QStringLiteral("Seleccione el mes");
    std::optional<shell::Notice> notice;    // shown on opening
    std::optional<shell::Notice> repaired;  // an interrupted closing found and finished (shown first)
    bool showData = false;                  // dates, index values and month states
    bool showStates = true;
    int kind = 0;
    QDate startDate, endDate;
    data::Decimal startIndex, endIndex;
    std::vector<Month> months;
};
// An interrupted closing is finished first: a journal left by one is undone
// or completed, and valuation rows left "P" in a month already closed become
// "S" (`wait` is the lock loop's).
ClosingView closingView(const QString& folder, data::LockWait& wait = data::sleepingWait());

// --- module opening screen ----------------------------------------------------


}  // namespace valuation
