#pragma once
// The monthly closing: the open month becomes "S" and the next one opens,
// the register and the month's valuation rows are archived (AF_ITEMSM,
// AF_CIERR), and AF_ITEMS is rebuilt from the month's rows with their
// month-end values as the next month's opening values.
//
//   MonthClosing c(folder, messenger);
//   if (auto refusal = c.prepare(lastFiscalMonth)) { show; stop; }
//   if (!ask(c.confirmation())) stop;
//   ClosingOutcome out = c.execute();
// or closeMonth(), which asks through a Messenger.
//
// The closing refuses, and writes nothing, when the register no longer
// matches the month's valuation rows (an asset added, changed, moved or
// removed after the month's last run, or a category changed, so that
// valuing the register again would not give the month's rows): the month
// must be run again first.
// AF_ITEMS is written as a new file renamed over the old one, and the month
// is rolled in AF_CTRLM only after that, so a closing interrupted at any
// point can be repeated.

#include "data/Record.h"
#include "data/Table.h"
#include "shell/Messages.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

namespace valuation {

struct ClosingOutcome {
    enum class Status { Refused, Cancelled, Done };
    Status status = Status::Refused;
    shell::Notice notice;   // the refusal or the completion message
    int closedMonth = 0;
    int openedMonth = 0;    // 0: no month open afterwards (the fiscal year is closed)
    int rows = 0;           // rows of the rebuilt register
    bool resumed = false;   // an interrupted closing was finished
};

class MonthClosing {
public:
    MonthClosing(QString folder, data::LockWait& wait);
    ~MonthClosing();
    MonthClosing(const MonthClosing&) = delete;
    MonthClosing& operator=(const MonthClosing&) = delete;

    // Takes AF_ITEMS and AF_ITEMSM for exclusive use (held until execute()
    // ends or this object goes away) and checks that the open month can be
    // closed. `lastFiscalMonth` is the month of the fiscal year's last day:
    // after it no month is opened again. `dPorItem` is D_POR_ITEM, read
    // from EMPRESAS when not given.
    std::optional<shell::Notice> prepare(int lastFiscalMonth, std::optional<int> dPorItem = {});
    shell::Notice confirmation() const;
    ClosingOutcome execute();
    // Called every few hundred rows while the register is read or written.
    void setKeepPainting(std::function<void()> f);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// `keepPainting`, when given, is called often while the closing reads or
// writes the register (a screen lets its windows repaint there).
ClosingOutcome closeMonth(const QString& folder, int lastFiscalMonth, shell::Messenger& msg,
                          std::optional<int> dPorItem = {}, const std::function<void()>& keepPainting = {});

// The month the closing screen shows: NO_MES of the first "P" row of
// AF_ITEMM in storage order, 0 without one.
int monthToClose(data::Table& itemm);

// Register rows rebuilt from valuation rows: fields copied by name into
// the register's structure, the month-end values moved into the opening
// values (VALORINI, VALORINIS, DEPACUM, DEPACUMS), then the month-end
// fields, the run's dates and exchange rates cleared and NEW_ALTA 0. With
// `newYear` (the carry-over into a new fiscal year) GEST_ACTUA is 0 too.
class RegisterRoll {
public:
    RegisterRoll(const data::TableDef& valuationDef, const data::Record& blankRegisterRow, bool newYear = false);
    data::Record operator()(const data::Record& valuationRow) const;
    // The structure of the register rows it builds.
    const data::TableDef* registerDef() const { return blank_.def(); }
    // The same on stored rows: `valuationTable`'s row `from` into `to`, a row
    // of `registerTable` (the structures it was made for). Gives the bytes
    // the rebuilt record would be stored as, when the valuation row's fields
    // are stored as this system writes them.
    void stored(const data::Table& valuationTable, const char* from, const data::Table& registerTable,
                char* to) const;

private:
    data::Record blank_;
    std::vector<std::pair<int, int>> copy_;            // valuation field -> register field
    std::vector<std::pair<int, int>> moves_;           // register field <- valuation field
    std::vector<std::pair<int, data::Value>> clears_;  // register field := value
    // Of stored(), worked out on its first call.
    struct StoredPlan {
        std::vector<char> start;                  // the blank row with the cleared fields
        std::vector<std::array<int, 3>> runs;     // from offset, to offset, length
        std::vector<std::pair<int, int>> values;  // valuation field -> register field, converted
    };
    mutable std::shared_ptr<const StoredPlan> plan_;
};

}  // namespace valuation
