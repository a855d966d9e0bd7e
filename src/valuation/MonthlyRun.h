#pragma once
// The monthly revaluation and depreciation of the open month: every asset
// of AF_ITEMS valued into one "P" row of AF_ITEMM, replacing the rows of
// any earlier run of the month.
//
// Two steps, so that the caller can ask its question in between:
//   MonthlyRun run(folder, messenger);
//   if (auto refusal = run.prepare(input)) { show it; stop; }
//   if (!ask(run.confirmation())) stop;        // the stamps stay
//   RunOutcome out = run.execute(progress);
// or runMonth(), which asks through a Messenger.

#include "data/Table.h"
#include "shell/Messages.h"

#include <QDate>
#include <functional>
#include <memory>
#include <optional>

namespace valuation {

// What the run screen derives for the chosen month.
struct RunInput {
    int month = 0;                 // chosen calendar month 1..12; 0 = none chosen
    QDate startDate;               // the day before the month's first day
    QDate endDate;                 // the month's last day, or the chosen day of a per-day month
    data::Decimal tcIni, tcFin;    // exchange rates of the index boxes
    data::Decimal ufvIni, ufvFin;  // UFV values of the index boxes
    int swActFe = 0;               // 1 = the chosen month is run per day
    int noteKind = 0;              // index kind noted at the month choice (0: the open row's)
    QDate feCtrl;                  // last day of the chosen per-day month
    int year = 0;                  // calendar year of the month (0: the end date's)
    std::optional<int> dPorItem;   // D_POR_ITEM; read from EMPRESAS when not given
};

// Progress of the valuation: `done` of `total` steps (each row is valued,
// then written: total is twice the number of rows).
using Progress = std::function<void(int done, int total)>;

struct RunOutcome {
    enum class Status { Refused, Cancelled, Done };
    Status status = Status::Refused;
    shell::Notice notice;          // the refusal, or the completion message
    int rows = 0;                  // valuation rows written
    // AF_ITEMM could not be compacted (another user has it open): the rows
    // are stored, the superseded ones stay marked deleted until a later run.
    bool compactionPending = false;
    std::optional<shell::Notice> compactionNotice;
};

class MonthlyRun {
public:
    MonthlyRun(QString folder, data::LockWait& wait);
    ~MonthlyRun();
    MonthlyRun(const MonthlyRun&) = delete;
    MonthlyRun& operator=(const MonthlyRun&) = delete;

    // Checks in order, then stamps the run's dates and index values into
    // AF_CTRLM and AF_ITEMS. Returns the refusal, or nullopt when the
    // confirmation may be asked.
    std::optional<shell::Notice> prepare(const RunInput& in);
    // The Yes/No question (default No) to ask after a successful prepare().
    shell::Notice confirmation() const;
    // Values every asset and writes the month's rows, then closes its tables
    // and compacts AF_ITEMM. Only after a successful prepare().
    RunOutcome execute(const Progress& progress = {});

    // The wait message shown while execute() works.
    static QString waitText();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// prepare(), the question, the wait message and execute(), through `msg`
// (refusals and the completion are shown, and also returned).
RunOutcome runMonth(const QString& folder, const RunInput& in, shell::Messenger& msg,
                    const Progress& progress = {});

// Turns the "P" rows of AF_ITEMM whose month AF_CTRLM shows closed into
// "S" rows: the finish of a closing that was interrupted after its roll of
// the month. Call with AF_ITEMM locked (or held exclusively). Returns the
// number of rows changed.
int finishClosedMonthRows(data::Table& itemm, data::Table& ctrlm);

}  // namespace valuation
