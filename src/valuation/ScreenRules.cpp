/*
 * Derives what the run and closing screens show from the control, rate and company tables, without
 * touching widgets. Results come back as plain structs in which optional notices carry refusals
 * and warnings, and the caller decides when to show them. Most functions just read;
 * repairOpenIndexKind() and closingView() also write, under a lock or a transaction, and finish
 * writing before the data for the screen is read. Month rows come from readMonths(), and index
 * values for a date go through one look-up helper that yields 0 when it has nothing to read.
 */
#include "ScreenRules.h"

#include "Closing.h"
#include "MonthlyRun.h"
#include "data/Transaction.h"
#include "data/Rates.h"
#include "shell/Procs.h"

#include <QDir>

namespace valuation {

using data::Decimal;
using data::Record;
using data::Table;
using data::TableLock;
using data::Value;
using shell::Icon;
using shell::Notice;

// A number outside 1 to 12 gives a null string, not an error.
QString monthCaption(int m) {
    static const char* const names[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio",
                                        "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    return m >= 1 && m <= 12 ? QString::fromLatin1(names[m - 1]) : QString();
}

// A state other than kClosed or kOpen, blank included, counts as not processed. Only a closed
// month loses selectable; the open one stays selectable and is shown in red.
MonthStatus monthStatus(const QString& state) {
    MonthStatus s;
    s.known = true;
    if (state == kClosed) {
        s.caption = QStringLiteral("Procesado");
        s.ticked = true;
        s.selectable = false;
    } else if (state == kOpen) {
        s.caption = QStringLiteral("Procesado (sin cierre)");
        s.ticked = true;
        s.red = true;
    } else {
        s.caption = QStringLiteral("No fué Procesado");
    }
    return s;
}

// If a month has several rows, the first one wins, because known is set by then. Months without a
// row keep known false, and slot 0 is unused.
std::array<MonthStatus, 13> monthStatuses(const std::vector<Month>& months) {
    std::array<MonthStatus, 13> out{};
    for (const auto& m : months)
        if (m.noMes >= 1 && m.noMes <= 12 && !out[m.noMes].known) out[m.noMes] = monthStatus(m.state);
    return out;
}

// Without the table, found stays false. The dates may be invalid even when found is true, so
// callers test them, as RunScreen::load() does.
FiscalYearRow readFiscalYear(const QString& folder) {
    FiscalYearRow y;
    if (!Table::exists(folder, "EMPRESAS")) return y;
    auto emp = Table::open(folder, "EMPRESAS");
    emp->forEach([&](int, const Record& r) {
        y.start = r.date("FECHA_INI");
        y.end = r.date("FECHA_FIN");
        y.dir1 = r.str("DIR1").trimmed();
        y.sdir1 = r.str("SDIR1").trimmed();
        y.sdir2 = r.str("SDIR2").trimmed();
        y.found = true;
        return false;
    });
    return y;
}

// Every kind other than kUfv reads as TC, including 0.
QString runTitle(const QString& month, int kind) {
    return QStringLiteral("CALCULO AL MES DE ") + month + QStringLiteral("  ") +
           (kind == kUfv ? QStringLiteral("EL INDICE PARA LA ACTUALIZACION ES UFV")
                         : QStringLiteral("EL INDICE PARA LA ACTUALIZACION ES TC"));
}

// The control row is read and corrected under one lock, so the record number and kind are current
// when written. AF_CODIG is opened after that lock is released, so the two locks are not held
// together.
int repairOpenIndexKind(const QString& folder, data::LockWait& wait) {
    int kind = 0;
    bool repaired = false;
    {
        auto ctrlm = Table::open(folder, "AF_CTRLM");
        TableLock lock(*ctrlm, wait);
        auto months = readMonths(*ctrlm);
        int open = openMonthIndex(months);
        if (open < 0) return 0;
        kind = months[open].tcUfv;
        if (kind != kExchangeRate && kind != kUfv) {
            ctrlm->replace(months[open].recno, {{QStringLiteral("TC_UFV"), Value(kUfv)}});
            kind = kUfv;
            repaired = true;
        }
        lock.release();
    }
    // AF_CODIG is rewritten only when this call changed the control row; a kind of 1 or 2 leaves
    // it alone.
    if (repaired && Table::exists(folder, "AF_CODIG")) {
        auto codig = Table::open(folder, "AF_CODIG");
        TableLock lock(*codig, wait);
        for (int recno : codig->scan()) codig->replace(recno, {{QStringLiteral("TC_UFV"), Value(kUfv)}});
        lock.release();
    }
    return kind;
}

namespace {

// An invalid date or a missing table gives 0, the same as a date without a row, so callers cannot
// tell these apart. The date order is set before valueOn() searches.
Decimal lookup(const QString& folder, const QString& table, const QString& field, const QDate& date) {
    if (!date.isValid() || !Table::exists(folder, table)) return Decimal(0);
    auto t = Table::open(folder, table);
    rates::useDateOrder(*t);
    return rates::valueOn(*t, field, date);
}

}  // namespace

// The result has three stages: found false without a control row, a refusal for a month that is
// not open, or the full set of dates and values.
MonthChoice chooseMonth(const QString& folder, int month, const QDate& fiscalStart, const QDate& fiscalEnd) {
    MonthChoice c;
    std::vector<Month> months;
    {
        auto ctrlm = Table::open(folder, "AF_CTRLM");
        months = readMonths(*ctrlm);
    }
    int i = monthIndex(months, month);
    if (i < 0) return c;
    c.found = true;
    const Month& m = months[i];
    c.swActFe = m.swActFe;
    if (m.state != kOpen) {
        c.refusal = Notice{"Seleccione el mes pendiente de Cierre ", "Mes a Actualizar", Icon::None, {}};
        return c;
    }
    c.kind = m.tcUfv;
    c.title = runTitle(m.title(), c.kind);

    // Starting values handed to fiscalMonth(). The days must fit the month when the dates are
    // built: 30 in February would make an invalid QDate, and the closing index would be 0.
    int days = 30;
    c.year = fiscalStart.isValid() ? fiscalStart.year() : QDate::currentDate().year();
    shell::fiscalMonth(fiscalStart, fiscalEnd, month, c.year, days);
    const QDate first(c.year, month, 1);
    const QDate last(c.year, month, days);
    // For March 2024 the start is 29 February and the end 31 March.
    c.startDate = first.addDays(-1);
    c.endDate = last;

    if (c.kind == kUfv) {
        // In the first fiscal month the day before the 1st belongs to the previous year, so the
        // opening UFV comes from previousYearUfv() instead of a look-up by date.
        const bool firstFiscalMonth = fiscalStart.isValid() && month == fiscalStart.month();
        if (firstFiscalMonth) {
            if (Table::exists(folder, rates::kUfvTable)) {
                auto ufv = Table::open(folder, rates::kUfvTable);
                rates::useDateOrder(*ufv);
                c.ufvIni = rates::previousYearUfv(*ufv);
            }
        } else {
            c.ufvIni = lookup(folder, rates::kUfvTable, rates::kUfvField, c.startDate);
        }
        c.ufvFin = lookup(folder, rates::kUfvTable, rates::kUfvField, last);
    } else {
        // The exchange rate opens on the first day itself, where UFV opens on the day before: 1
        // March against 29 February 2024.
        c.tcIni = lookup(folder, rates::kTcTable, rates::kTcField, first);
        c.tcFin = lookup(folder, rates::kTcTable, rates::kTcField, last);
        // An unknown kind is not refused: the exchange rates are filled in and the notice goes
        // with them.
        if (c.kind != kExchangeRate)
            c.kindNotice = Notice{"ERROR En tipo de Actualización, Seleccione el tipo de actualización (tipo de "
                                  "cambio ó UFV)",
                                  "Tipo de Actualización", Icon::None, {}};
    }
    return c;
}

// Splits the kinds as chooseMonth() does, so the value belongs to the closing box that
// RunScreen::leaveEndDate() updates.
Decimal perDayEndIndex(const QString& folder, int kind, const QDate& date) {
    return kind == kUfv ? lookup(folder, rates::kUfvTable, rates::kUfvField, date)
                        : lookup(folder, rates::kTcTable, rates::kTcField, date);
}

// Recovery runs before the tables are opened, then rows left from a closed month are finished in
// one transaction. Only after the commit is the month to close determined.
ClosingView closingView(const QString& folder, data::LockWait& wait) {
    ClosingView v;
    std::vector<Month> months;
    {
        const data::Recovery recovered = data::recoverFolder(folder, wait);
        auto itemm = Table::open(folder, "AF_ITEMM");
        auto ctrlm = Table::open(folder, "AF_CTRLM");
        data::Transaction tx({itemm.get(), ctrlm.get()}, wait);
        const int finished = finishClosedMonthRows(*itemm, *ctrlm);
        tx.commit();
        // Finished rows take precedence in the notice; what the folder recovery reported is shown
        // only when no row had to be finished.
        if (finished > 0)
            v.repaired = Notice{QStringLiteral("El cierre del mes anterior fue interrumpido; se completó ahora "
                                               "(%1 registros de AF_ITEMM quedaron cerrados).")
                                    .arg(finished),
                                QStringLiteral("Cierre Mensual"), Icon::Information, {}};
        else if (!recovered.told.isEmpty())
            v.repaired = Notice{recovered.told.join(QLatin1Char('\n')), QStringLiteral("Cierre Mensual"),
                                Icon::Information, {}};
    }
    {
        // The tables are opened anew, after the block above has committed and let go of its own.
        auto itemm = Table::open(folder, "AF_ITEMM");
        v.month = monthToClose(*itemm);
        auto ctrlm = Table::open(folder, "AF_CTRLM");
        months = readMonths(*ctrlm);
    }
    v.months = months;
    // Month 0 means no row is waiting to be closed, so it skips the search and gets the same
    // notice as a month without a control row.
    int i = v.month == 0 ? -1 : monthIndex(months, v.month);
    if (i < 0) {
        v.notice = Notice{"Advertencia!  No existe Mes Abierto para el Cierre del mes ", "Mes de Proceso Abierto ",
                          Icon::None, {}};
        return v;
    }
    const Month& m = months[i];
    v.label = QStringLiteral("MES DE CIERRE ") + m.title();
    // showData is still false here, so the screen gets the label and the notice but neither
    // figures nor month states.
    if (m.state != kOpen) {
        v.notice = Notice{"Seleccione el mes pendiente de Cierre ", "Mes a Actualizar", Icon::None, {}};
        v.showStates = false;
        return v;
    }
    v.showData = true;
    v.kind = m.tcUfv;
    v.startDate = m.feIni;
    v.endDate = m.feFin;
    // The figures are those stored in the control row, not looked up again as in chooseMonth(). A
    // kind other than kUfv takes the exchange rate pair.
    v.startIndex = v.kind == kUfv ? m.ufvIni : m.tcIni;
    v.endIndex = v.kind == kUfv ? m.ufvFin : m.tcFin;
    return v;
}


}  // namespace valuation
