#pragma once
// The opening of the asset module for a fiscal year:
//  - first opening: an empty register starts at a chosen month;
//  - carry-over: the tables listed in AF_DBFS are copied from the previous
//    fiscal year's folder and the register is rebuilt from that year's
//    valuation rows of its last month, whose month-end values become the
//    opening values of this year's first month.
// Every table that is replaced is written as a new file and renamed over
// the old one, and AF_CTRLM is set last, so an interrupted opening can be
// run again without loss.

#include "shell/Messages.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

namespace valuation {

struct OpeningOutcome {
    enum class Status { Refused, Cancelled, Done };
    Status status = Status::Refused;
    shell::Notice notice;
    int rows = 0;   // assets of the carried-over register
};

// First opening at `month` (1..12; 0 = none chosen).
OpeningOutcome firstOpening(const QString& folder, int month);

struct CarryOverInput {
    int month = 0;               // the month list of the screen (must hold a month)
    QDate fiscalStart;           // first day of this fiscal year (FECHA_INI)
    QDate fiscalEnd;             // last day (FECHA_FIN)
    QString sourceFolder;        // the previous fiscal year's folder, as a real path
    QString previousYear;        // SDIR2 minus 1, as digits (for the messages)
};

class CarryOver {
public:
    explicit CarryOver(QString folder);
    ~CarryOver();
    CarryOver(const CarryOver&) = delete;
    CarryOver& operator=(const CarryOver&) = delete;

    std::optional<shell::Notice> prepare(const CarryOverInput& in);
    shell::Notice confirmation() const;   // asked every time, default No
    OpeningOutcome execute();
    static QString waitText();            // shown while execute() works

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// prepare(), the question, the wait message and execute() through `msg`.
OpeningOutcome carryOver(const QString& folder, const CarryOverInput& in, shell::Messenger& msg);

// The previous fiscal year's folder as the screen shows it:
// "\" + DIR1 + "\" + SDIR1 + "\" + (SDIR2 - 1) + "\".
QString previousYearPathText(const QString& dir1, const QString& sdir1, const QString& sdir2);

}  // namespace valuation
