#pragma once
// The rules behind the rate screens, apart from their widgets:
//   YearGrid         the 31 x 12 grid of a fiscal year (cn_tc, cn_ufv)
//   one-date store   af_adtc / af_adufv
//   range checks     cn_gentc
//   imports          from another folder's table, from a "|" text file
// Each takes the open tables and returns what the screen must show.

#include "data/Rates.h"
#include "shell/Messages.h"

#include <QDate>
#include <QString>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rates {

enum class Series { ExchangeRate, Ufv };

QString tableName(Series s);     // "CN_TC" / "CN_UFV"
QString fieldName(Series s);     // "TC" / "UFV"
int cellDecimals(Series s);      // 5 / 6

// Spanish month name of calendar month m.
QString monthName(int m);

// dd/mm/yyyy; empty for the empty date.
QString dmy(const QDate& d);
// Parses dd/mm/yyyy; a null date for anything else.
QDate parseDmy(const QString& text);

// ---------------------------------------------------------------------------
// The year grid: rows of a day number and one value per calendar month.
// Columns are shown in fiscal-year order (columnMonth).

struct GridRow {
    int dia = 0;
    std::array<data::Decimal, 13> mm{};   // index 1..12: calendar month
};

class YearGrid {
public:
    YearGrid(Series series, const QDate& fechaInie, const QDate& fechaFine);

    Series series() const { return series_; }
    // Fills 31 rows from the table's rows of the fiscal year: each date
    // shows the value of its first row (the one the lookups use). The
    // values so loaded are what "changed" is measured against.
    void load(data::Table& table);
    // Replaces the rows by the lines of a text file: day number, then the
    // twelve values in fiscal-year order, separated by "|". A value that
    // cannot be taken (negative anywhere; in a line of a day 1 to 31, also
    // text that is no number or more than a cell holds) leaves the rows as
    // they were and is returned as "línea L, columna C (month): why".
    std::optional<QString> loadText(const QString& text);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    const GridRow& row(int r) const { return rows_[r]; }
    // Calendar month of grid column c (0..11).
    int columnMonth(int c) const { return months_[c]; }
    data::Decimal cell(int r, int c) const { return rows_[r].mm[months_[c]]; }
    void setCell(int r, int c, const data::Decimal& v);
    // Date a cell stands for; null when its day does not exist in that month.
    QDate cellDate(int r, int c) const;

    // The cells whose value differs from the value loaded for their date
    // and that "Grabar" would store (TC: 0 or more; UFV: more than 0).
    struct Change {
        QDate date;
        data::Decimal value;
    };
    std::vector<Change> changes() const;
    // Some cell (or the previous-year box) differs from what was loaded.
    bool isModified() const;

    // The UFV editor's previous-year box.
    data::Decimal previousYear() const { return prevYear_; }
    void setPreviousYear(const data::Decimal& v) { prevYear_ = v; }

    // "Grabar": stores the changed cells, each on every row of its date,
    // re-read under the table lock; the UFV editor then writes the
    // previous-year box on every row when it was changed, else only on the
    // rows that hold no previous-year value. Returns the number of cells
    // stored.
    int store(data::Table& table, data::LockWait& wait);
    // After store(): the previous-year box held a value that no row took
    // (CN_UFV had no row), so it is not stored anywhere.
    bool previousYearUnstored() const { return prevYearUnstored_; }

    // The structure of the work table the report layouts read (DIA, then
    // MM<m> in fiscal-year order).
    data::TableDef workTableDef() const;

private:
    data::Decimal loadedValue(const QDate& d) const;

    Series series_;
    QDate inie_, fine_;
    std::vector<int> months_;
    std::vector<GridRow> rows_;
    std::map<QDate, data::Decimal> loaded_;
    bool prevYearUnstored_ = false;
    data::Decimal prevYear_, prevYearLoaded_;
};

// ---------------------------------------------------------------------------
// One-date dialogs (af_adtc, af_adufv).

// "Modificar" when the date has a row and the value passed in is greater
// than 0, otherwise "Adicionar".
QString oneDateModeLabel(data::Table& table, const QDate& date, const data::Decimal& passed);

struct OneDateResult {
    bool saved = false;
    shell::Notice notice;   // the refusal, or the confirmation after a save
};
// "Aceptar": refuses an empty date or a value of 0; otherwise stores the
// value on every row of the date (or appends one) under the table lock.
OneDateResult acceptOneDate(Series series, data::Table& table, const QDate& date,
                            const data::Decimal& value, data::LockWait& wait);

// ---------------------------------------------------------------------------
// Range generator (cn_gentc).

// Leaving the start box / the end box.
std::optional<shell::Notice> checkRangeStart(const QDate& start, const QDate& fechaInie,
                                             const QDate& fechaFine);
std::optional<shell::Notice> checkRangeEnd(const QDate& start, const QDate& end,
                                           const QDate& fechaInie, const QDate& fechaFine);
// "Grabar": the five tests in order; the first that fails.
std::optional<shell::Notice> checkRangeSave(const QDate& start, const QDate& end,
                                            const data::Decimal& rate, const QDate& fechaInie,
                                            const QDate& fechaFine);
// Writes the rate on every day from start to end, each day under its own
// hold of the lock, on every row of the day or a new row. Returns days.
int generateRange(data::Table& cnTc, const QDate& start, const QDate& end,
                  const data::Decimal& rate, data::LockWait& wait);

// ---------------------------------------------------------------------------
// Imports.

struct ImportResult {
    enum Status { Refused, Done } status = Refused;
    shell::Notice notice;
    int rows = 0;
};

// Texts of the import question (both imports of a table and the text import).
QString importQuestion();
QString importTitle(Series s);

// Replaces the rows of the year folder's CN_TC / CN_UFV by the source rows
// of the fiscal year with a value greater than 0, taken from `sourceFolder`
// (CN_TC.DBF; for the UFV CN_UFV.DBF, else AF_UFV.DBF). `open` is the
// caller's shared opening of the table: it is closed for the exclusive use
// the import needs and opened shared again before returning. Nothing is
// changed unless the whole new content could be written; it then replaces
// the old file in one step.
ImportResult importFromFolder(Series series, const QString& yearFolder,
                              const QString& sourceFolder, const QDate& fechaInie,
                              const QDate& fechaFine, std::unique_ptr<data::Table>& open);

// Loads the grid from a text file. Done when the file was read.
ImportResult importTextFile(const QString& path, YearGrid& grid);

}  // namespace rates
