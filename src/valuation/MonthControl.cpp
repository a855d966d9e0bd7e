/*
 * Reads the month control table into a list and answers questions about it: which month is open,
 * how the year stands and which row comes next. The results are positions in that list, not record
 * numbers; a caller that writes a row back needs its recno. The list is a snapshot, so it must be
 * read again after the table changes.
 */
#include "MonthControl.h"

namespace valuation {

std::vector<Month> readMonths(data::Table& ctrlm) {
    std::vector<Month> months;
    ctrlm.forEach([&](int recno, const data::Record& r) {
        Month m;
        m.recno = recno;
        m.noMes = r.get("NO_MES").toInt();
        m.nomMes = r.str("NOM_MES").trimmed();
        // Normalised here because the lookups compare exactly: a stored "p " becomes "P" and
        // matches kOpen.
        m.state = r.str("PROCESADO").trimmed().toUpper();
        m.tcUfv = r.get("TC_UFV").toInt();
        m.swActFe = r.get("SW_ACT_FE").toInt();
        m.feIni = r.date("FE_INI");
        m.feFin = r.date("FE_FIN");
        m.tcIni = r.num("TC_INI");
        m.tcFin = r.num("TC_FIN");
        m.ufvIni = r.num("UFV_INI");
        m.ufvFin = r.num("UFV_FIN");
        m.swRepCta = r.get("SW_REP_CTA").toInt();
        months.push_back(m);
        return true;
    });
    return months;
}

int openMonthIndex(const std::vector<Month>& months) {
    for (size_t i = 0; i < months.size(); ++i)
        if (months[i].state == kOpen) return static_cast<int>(i);
    return -1;
}

int monthIndex(const std::vector<Month>& months, int noMes) {
    for (size_t i = 0; i < months.size(); ++i)
        if (months[i].noMes == noMes) return static_cast<int>(i);
    return -1;
}

YearState yearState(const std::vector<Month>& months) {
    if (openMonthIndex(months) >= 0) return YearState::Open;
    for (const auto& m : months)
        if (m.state == kClosed) return YearState::Closed;
    return YearState::NotOpened;
}

int rollTarget(const std::vector<Month>& months, int closed, int lastFiscalMonth) {
    if (closed < 0 || closed >= static_cast<int>(months.size())) return -1;
    if (lastFiscalMonth != 0 && months[closed].noMes == lastFiscalMonth) return -1;
    // Wraps after the last row: with twelve rows, closing position 11 gives 12 % 12 = 0, and
    // position 4 gives 5. A single row would lead back to itself, which the next test rejects.
    int next = (closed + 1) % static_cast<int>(months.size());
    if (next == closed) return -1;
    return months[next].state == kNotOpened ? next : -1;
}

QStringList brokenIdentities(const data::Record& r) {
    QStringList broken;
    for (const QString& s : {QString(), QStringLiteral("S")}) {
        auto n = [&](const char* f) { return r.num(QString::fromLatin1(f) + s); };
        // Compared exactly, without tolerance: VALORINIA 120 and VALORINI 100 require AVALORINI
        // 20, and 20.01 is reported. The second pass checks the fields ending in "S".
        if (n("AVALORINI") != n("VALORINIA") - n("VALORINI")) broken << "AVALORINI" + s;
        if (n("TDEPACUM") != n("DEPACUM") + n("ADEPACUM") + n("DEPGEST")) broken << "TDEPACUM" + s;
        if (n("RESIDUAL") != n("VALORINIA") - n("TDEPACUM")) broken << "RESIDUAL" + s;
    }
    return broken;
}

}  // namespace valuation
