/*
 * Scans the month control for its open month and turns the result into a proposed date or a title
 * text. The overloads that take a table read it and pass plain values to the others. An empty
 * optional carries "no open month" along both paths.
 */
#include "MonthTitle.h"

#include "data/Rates.h"

namespace shell {

namespace {
QString state(const data::Record& r) { return r.str(QStringLiteral("PROCESADO")).trimmed().toUpper(); }
}  // namespace

std::optional<OpenMonth> openMonth(data::Table& ctrlm) {
    std::optional<OpenMonth> out;
    ctrlm.forEach([&](int, const data::Record& r) {
        if (state(r) != QLatin1String("P")) return true;
        out = OpenMonth{static_cast<int>(r.num(QStringLiteral("NO_MES")).toLongLong()),
                        r.str(QStringLiteral("NOM_MES")).trimmed()};
        return false;
    });
    return out;
}

QDate proposedDate(const std::optional<OpenMonth>& open, const QDate& working, const QDate& start,
                   const QDate& end, const QDate& today) {
    // NO_MES is read unchecked, so a month outside 1 to 12 is stopped here, before it reaches
    // QDate.
    if (!open || open->month < 1 || open->month > 12 || !start.isValid()) return today;
    const QDate first(rates::yearOfMonth(open->month, start, end), open->month, 1);
    const QDate last = first.addMonths(1).addDays(-1);
    const auto inMonth = [&](const QDate& d) { return d.isValid() && d >= first && d <= last; };
    if (inMonth(today)) return today;
    if (inMonth(working)) return working;
    // With March open, 10 February of that year gives 1 March and 15 May gives 31 March.
    return today < first ? first : last;
}

QDate proposedDate(data::Table& ctrlm, const QDate& working, const QDate& start, const QDate& end) {
    return proposedDate(openMonth(ctrlm), working, start, end, QDate::currentDate());
}

bool anyMonthClosed(data::Table& ctrlm) {
    bool closed = false;
    ctrlm.forEach([&](int, const data::Record& r) {
        // Stopping at the first "S" keeps a later row from resetting the flag.
        closed = state(r) == QLatin1String("S");
        return !closed;
    });
    return closed;
}

QString monthStatus(const std::optional<OpenMonth>& open, bool closed, bool withNumber) {
    if (open)
        return QStringLiteral(" MES APERTURADO ---> ") +
               (withNumber ? QString::number(open->month) + QStringLiteral(" - ") : QString()) + open->name.toUpper();
    return closed ? QStringLiteral(" GESTION ---> CERRADA") : QStringLiteral(" GESTION ---> NO FUE APERTURADA");
}

QString monthStatus(data::Table& ctrlm) {
    const auto open = openMonth(ctrlm);
    // The second scan runs only without an open month; otherwise the flag is ignored.
    return monthStatus(open, !open && anyMonthClosed(ctrlm));
}

QString monthTitle(const QString& screen, const QString& status) { return screen + QString(20, u' ') + status; }

}  // namespace shell
