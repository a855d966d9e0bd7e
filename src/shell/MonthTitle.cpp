#include "MonthTitle.h"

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

bool anyMonthClosed(data::Table& ctrlm) {
    bool closed = false;
    ctrlm.forEach([&](int, const data::Record& r) {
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
    return monthStatus(open, !open && anyMonthClosed(ctrlm));
}

QString monthTitle(const QString& screen, const QString& status) { return screen + QString(20, u' ') + status; }

}  // namespace shell
