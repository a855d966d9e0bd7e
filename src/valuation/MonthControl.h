#pragma once
// The month control AF_CTRLM: twelve rows in calendar order, each "N" (not
// yet opened), "P" (the one open month) or "S" (closed), and what the
// valuation rows of AF_ITEMM must satisfy.

#include "data/Record.h"
#include "data/Table.h"

#include <QDate>
#include <QString>
#include <vector>

namespace valuation {

// States of AF_CTRLM and AF_ITEMM rows.
inline const char* const kNotOpened = "N";
inline const char* const kOpen = "P";
inline const char* const kClosed = "S";

// Index kinds of TC_UFV.
constexpr int kExchangeRate = 1;
constexpr int kUfv = 2;

// One AF_CTRLM row as the period logic reads it.
struct Month {
    int recno = 0;
    int noMes = 0;
    QString nomMes;     // as stored, trimmed
    QString state;      // PROCESADO trimmed and upper-cased
    int tcUfv = 0;
    int swActFe = 0;
    QDate feIni, feFin;
    data::Decimal tcIni, tcFin, ufvIni, ufvFin;
    int swRepCta = 0;

    // The month name as titles and messages show it: trimmed, upper case.
    QString title() const { return nomMes.trimmed().toUpper(); }
};

enum class YearState { NotOpened, Open, Closed };

// Live rows of AF_CTRLM in storage order.
std::vector<Month> readMonths(data::Table& ctrlm);
// Index of the open month (the first "P" row in storage order), or -1.
int openMonthIndex(const std::vector<Month>& months);
// Index of the row with that NO_MES, or -1.
int monthIndex(const std::vector<Month>& months, int noMes);
// Open when a row is "P"; closed when none is "P" but one is "S"; else not opened.
YearState yearState(const std::vector<Month>& months);

// The row the closing opens after closing row `closed`: the next row in
// storage order (after the last, the first) when it is "N"; -1 when it is
// not "N", and -1 as well when the closed month is the fiscal year's last
// month (`lastFiscalMonth`, the month of the fiscal year's last day; 0 when
// unknown), so the roll never wraps into the same fiscal year's first month.
int rollTarget(const std::vector<Month>& months, int closed, int lastFiscalMonth);

// A test reference, used by the tests only: checks the identities every
// valuation row keeps, in bolivianos and in US
// dollars: AVALORINI = VALORINIA - VALORINI, TDEPACUM = DEPACUM + ADEPACUM +
// DEPGEST, RESIDUAL = VALORINIA - TDEPACUM. Returns the names of the fields
// whose identity fails (empty when the row is sound).
QStringList brokenIdentities(const data::Record& itemmRow);

}  // namespace valuation
