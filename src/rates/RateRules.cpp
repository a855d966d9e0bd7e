/*
 * Holds the rules behind the yearly exchange-rate and UFV tables: loading and storing the grid,
 * saving one date or a range of dates, and importing from another table or a text file. A YearGrid
 * keeps what the user sees in rows_ and what the table held in loaded_; the difference between
 * them is what store() writes. The table import replaces the target file itself, while the text
 * import only fills the grid, so its values reach the table with a later store(). Checks hand back
 * a Notice for the caller to show, with the name of the box to focus where one applies.
 */
#include "RateRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <algorithm>
#include <filesystem>
#include <set>

namespace rates {

using data::Decimal;
using data::Table;
using shell::Icon;
using shell::Notice;

QString tableName(Series s) { return s == Series::ExchangeRate ? kTcTable : kUfvTable; }
QString fieldName(Series s) { return s == Series::ExchangeRate ? kTcField : kUfvField; }
// Sets the rounding of both imports and the width of the work table's columns. Together with the
// limit of 100 on a cell, it gives two whole digits plus 5 or 6 decimals.
int cellDecimals(Series s) { return s == Series::ExchangeRate ? 5 : 6; }

QString dmy(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Text that does not fit the pattern gives an invalid QDate, so callers must test isValid().
QDate parseDmy(const QString& text) {
    return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// ---------------------------------------------------------------------------

YearGrid::YearGrid(Series series, const QDate& fechaInie, const QDate& fechaFine)
    : series_(series), inie_(fechaInie), fine_(fechaFine),
      months_(fiscalMonths(fechaInie.isValid() ? fechaInie.month() : 1)) {
    // Row i holds day i + 1. load() relies on this when it turns a date into a row index.
    rows_.resize(31);
    for (int i = 0; i < 31; ++i) rows_[i].dia = i + 1;
}

// Throws away unsaved edits and rebuilds both the shown cells and the snapshot in loaded_. Cells
// are indexed by calendar month 1 to 12, not by grid column; the column order lives in months_
// alone.
void YearGrid::load(Table& table) {
    rows_.assign(31, GridRow{});
    for (int i = 0; i < 31; ++i) rows_[i].dia = i + 1;
    loaded_.clear();
    const QString field = fieldName(series_);
    for (int recno : rowsOfYear(table, inie_, fine_)) {
        data::Record r = table.read(recno);
        QDate d = r.date(kDateField);
        if (loaded_.count(d)) continue;   // the first row of a date is the one shown
        Decimal v = r.num(field);
        // The date is remembered even when its value is 0, so a later row of the same date stays
        // hidden even if it holds a value.
        loaded_[d] = v;
        rows_[d.day() - 1].mm[d.month()] = v;
    }
    if (series_ == Series::Ufv) {
        prevYear_ = previousYearUfv(table);
        // The copy lets isModified() and store() tell an edited previous-year value from the one
        // that was read.
        prevYearLoaded_ = prevYear_;
    }
}

// Returns the first fault found, or nullopt on success. Lines are parsed into a local list and
// swapped in at the end, so a refused text leaves the grid as it was. loaded_ is left alone on
// purpose of comparison: the new cells are then measured against the table's values by changes().
std::optional<QString> YearGrid::loadText(const QString& text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();   // final line break
    const int dec = cellDecimals(series_);
    std::vector<GridRow> rows;
    for (int l = 0; l < lines.size(); ++l) {
        QString line = lines[l];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QStringList f = line.split(QLatin1Char('|'));
        GridRow row;
        const std::optional<Decimal> day = Decimal::parse(f.value(0).trimmed());
        // The limit is tested before the conversion to int, so a huge number cannot overflow it.
        // "15" gives day 15, while "2024" leaves the row's day at its default. A day such as 45 is
        // kept in the row but does not count as a day line.
        if (day && day->rounded(0).abs() < Decimal(100)) row.dia = static_cast<int>(day->rounded(0).toLongLong());
        // A line without a day (a heading) gives a row that stores nothing;
        // in a day's line every cell must be a value a cell can hold.
        const bool dayLine = row.dia >= 1 && row.dia <= 31;
        // value() yields an empty string past the end of the list, so a short line simply leaves
        // its last months unset instead of failing.
        for (int c = 0; c < 12; ++c) {
            const QString field = f.value(c + 1).trimmed();
            if (field.isEmpty()) continue;
            // The file's numbers: digits with "." as the decimal point only.
            static const QRegularExpression plain(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
            // Text that misses the pattern becomes an empty optional: "6,96" and "1e3" fail,
            // "6.96" and ".5" match. The tests below depend on telling this case from a parsed
            // number.
            const std::optional<Decimal> v =
                plain.match(field).hasMatch() ? Decimal::parse(field) : std::optional<Decimal>();
            // The order of the tests matters: a negative number is refused even in a heading line,
            // and the missing value is ruled out before v is dereferenced in the size test. That
            // test uses the rounded value, so 99.999999 as an exchange rate becomes 100.00000 and
            // is refused.
            QString why;
            if (v && v->sign() < 0)
                why = QStringLiteral("valor negativo");
            else if (dayLine && !v)
                why = QStringLiteral("no es un número");
            else if (dayLine && v->rounded(dec).abs() >= Decimal(100))
                why = QStringLiteral("mayor a lo que admite la celda");
            // Positions are counted from 1 and the day is column 1, hence c + 2: the first month's
            // cell is reported as column 2.
            if (!why.isEmpty())
                return QStringLiteral("línea %1, columna %2 (%3): %4, %5")
                    .arg(l + 1)
                    .arg(c + 2)
                    .arg(monthName(months_[c]), field, why);
            // In a day line v is known to fit by now. In a heading line, text or a number of 100
            // or more gets this far and is dropped here without a fault.
            if (v && v->rounded(dec).abs() < Decimal(100)) row.mm[months_[c]] = v->rounded(dec);
        }
        rows.push_back(row);
    }
    // The grid now has one row per line of the text, so rowCount() may no longer be 31 and row i
    // need not be day i + 1.
    rows_ = std::move(rows);
    return std::nullopt;
}

// Maps the grid column to its calendar month. Neither indexes nor value are checked here;
// changes() decides later whether the value can be stored.
void YearGrid::setCell(int r, int c, const Decimal& v) { rows_[r].mm[months_[c]] = v; }

// The result can be invalid for a cell that has no date in the fiscal year, so callers have to
// test it.
QDate YearGrid::cellDate(int r, int c) const {
    return dateOfCell(rows_[r].dia, months_[c], inie_, fine_);
}

// A date without a row compares as a default Decimal, so an untouched cell of such a date does not
// show up as a change.
Decimal YearGrid::loadedValue(const QDate& d) const {
    auto it = loaded_.find(d);
    return it == loaded_.end() ? Decimal() : it->second;
}

// Lists the cells that differ from loaded_, by day and then calendar month. Cells without a valid
// date are passed over.
std::vector<YearGrid::Change> YearGrid::changes() const {
    std::vector<Change> out;
    for (const GridRow& row : rows_) {
        for (int m = 1; m <= 12; ++m) {
            QDate d = dateOfCell(row.dia, m, inie_, fine_);
            if (!d.isValid()) continue;
            const Decimal& v = row.mm[m];
            // An exchange rate may be set back to 0, a UFV may not. With 2.5 loaded and 0 typed,
            // the exchange rate yields a change, while the UFV cell yields none and the table
            // keeps 2.5.
            bool storable = series_ == Series::ExchangeRate ? v.sign() >= 0 : v.sign() > 0;
            if (storable && v != loadedValue(d)) out.push_back({d, v});
        }
    }
    return out;
}

// Does not count cells that changes() leaves out, such as a UFV cleared to 0.
bool YearGrid::isModified() const {
    if (series_ == Series::Ufv && prevYear_ != prevYearLoaded_) return true;
    return !changes().empty();
}

// Writes the changed cells first and the previous-year value afterwards, so that rows appended by
// the loop are there to carry it. The count returned covers cells only, not the previous-year
// value.
int YearGrid::store(Table& table, data::LockWait& wait) {
    const QString field = fieldName(series_);
    std::vector<Change> todo = changes();
    for (const Change& c : todo) {
        storeOnEveryRow(table, field, c.date, c.value, wait);
        // The snapshot advances after each write. If a later write throws, the next store()
        // repeats only what is still outstanding.
        loaded_[c.date] = c.value;
    }
    prevYearUnstored_ = false;
    if (series_ == Series::Ufv) {
        if (prevYear_ != prevYearLoaded_) {
            // A value of 0 counts as stored even when no row took it, since there is nothing to
            // carry. Otherwise prevYearLoaded_ stays behind, which keeps isModified() true and
            // makes the next store() try again.
            if (setPreviousYearUfv(table, prevYear_, wait) > 0 || prevYear_.sign() == 0)
                prevYearLoaded_ = prevYear_;
            else
                prevYearUnstored_ = true;  // no row to carry it
        } else {
            // The box as loaded: the rows without a value (new days) take
            // it; a value another workstation stored meanwhile is kept.
            fillPreviousYearUfv(table, prevYear_, wait);
        }
    }
    return static_cast<int>(todo.size());
}

// Describes the grid as a flat table for the report. Fields are named by calendar month but placed
// in fiscal order: a year starting in April runs from MM4 to MM3.
data::TableDef YearGrid::workTableDef() const {
    data::TableDef def;
    def.name = QStringLiteral("TC_DMESY");
    def.fields.push_back({QStringLiteral("DIA"), 'N', 2, 0});
    int dec = cellDecimals(series_);
    // The width dec + 3 leaves two whole digits and the decimal point: 8 with 5 decimals holds up
    // to 99.99999.
    for (int m : months_) def.fields.push_back({QStringLiteral("MM%1").arg(m), 'N', dec + 3, dec});
    return def;
}

// ---------------------------------------------------------------------------

QString oneDateModeLabel(Table& table, const QDate& date, const Decimal& passed) {
    // Both conditions are needed: a date that has a row but was passed without a positive value is
    // still labelled as an addition.
    bool hasRow = !rowsOfDate(table, date).empty();
    return hasRow && passed.sign() > 0 ? QStringLiteral("Modificar") : QStringLiteral("Adicionar");
}

// Saves one value for one date. Both checks come before the write, so a refusal leaves the table
// untouched. The date is tested for validity only, not against a fiscal year.
OneDateResult acceptOneDate(Series series, Table& table, const QDate& date, const Decimal& value,
                            data::LockWait& wait) {
    OneDateResult r;
    if (!date.isValid()) {
        r.notice = {QStringLiteral("No existe Fecha "), QStringLiteral("Fecha"), Icon::Information, {}};
        return r;
    }
    if (value.sign() <= 0) {
        r.notice = series == Series::Ufv
                       ? Notice{QStringLiteral("Registre el indice UFV "), QStringLiteral("UFV"),
                                Icon::Information, QStringLiteral("txtufv_")}
                       : Notice{QStringLiteral("Registre Tipo de Cambio "),
                                QStringLiteral("Tipo de Cambio"), Icon::Information,
                                QStringLiteral("txttc_")};
        return r;
    }
    // The outcome separates a new row from existing rows that were changed, and so picks which of
    // the two notices is shown.
    Stored s = storeOnEveryRow(table, fieldName(series), date, value, wait);
    r.saved = true;
    r.notice = s == Stored::Appended
                   ? Notice{QStringLiteral("     Datos Grabados  "), QStringLiteral("Entra de datos"),
                            Icon::None, {}}
                   : Notice{QStringLiteral("Datos modificados  "),
                            QStringLiteral("modificación de datos"), Icon::Information, {}};
    return r;
}

// ---------------------------------------------------------------------------

namespace {

// Both ends of the period belong to it, and an invalid date counts as outside. Callers can
// therefore compare dates freely once this returns false.
bool outside(const QDate& d, const QDate& ini, const QDate& fin) {
    return !d.isValid() || d < ini || d > fin;
}

QString period(const QDate& ini, const QDate& fin) { return dmy(ini) + QStringLiteral("  -  ") + dmy(fin); }

QString orderText(const QDate& ini, const QDate& fin) {
    return QStringLiteral("La fecha inicial del rango, no debe ser mayor a la fecha final  (periodo  :  ") +
           period(ini, fin) + QStringLiteral(")");
}

}  // namespace

std::optional<Notice> checkRangeStart(const QDate& start, const QDate& ini, const QDate& fin) {
    if (outside(start, ini, fin))
        return Notice{QStringLiteral("La fecha no corresponde al periodo   ") + period(ini, fin),
                      QStringLiteral("Fecha del Comprobante"), Icon::Stop,
                      QStringLiteral("txtFe_m_ini")};
    return std::nullopt;
}

// Checks the end box on its own. The order of the two dates is tested only when the start is
// valid, so the end may be filled in first.
std::optional<Notice> checkRangeEnd(const QDate& start, const QDate& end, const QDate& ini,
                                    const QDate& fin) {
    const QString title = QStringLiteral("Fecha del Comprobante");
    const QString focus = QStringLiteral("txtFe_m_fin");
    if (outside(end, ini, fin))
        return Notice{QStringLiteral("La fecha no corresponde al periodo   ") + period(ini, fin), title,
                      Icon::Stop, focus};
    if (start.isValid() && end < start) return Notice{orderText(ini, fin), title, Icon::Stop, focus};
    return std::nullopt;
}

// Repeats the box checks at saving time, since either date may have changed after its own check.
// Validity and period come first, so the comparisons that follow work on valid dates.
std::optional<Notice> checkRangeSave(const QDate& start, const QDate& end, const Decimal& rate,
                                     const QDate& ini, const QDate& fin) {
    const QString title = QStringLiteral("Registro de Tipo de Cambio");
    const QString startBox = QStringLiteral("txtFe_m_ini");
    if (outside(start, ini, fin))
        return Notice{QStringLiteral("La fecha inicial no corresponde al periodo   ") + period(ini, fin),
                      title, Icon::Stop, startBox};
    if (outside(end, ini, fin))
        return Notice{QStringLiteral("La fecha final no corresponde al periodo   ") + period(ini, fin),
                      title, Icon::Stop, QStringLiteral("txtFe_m_fin")};
    if (end < start) return Notice{orderText(ini, fin), title, Icon::Stop, startBox};
    if (rate.sign() <= 0)
        return Notice{QStringLiteral("Registre Tipo de Cambio "), title, Icon::Exclamation,
                      QStringLiteral("txttasa")};
    // A range needs at least two days. This test comes after the rate, so equal dates with a rate
    // of 0 bring up the rate's message first.
    if (start == end)
        return Notice{QStringLiteral("La fecha inicial del rango, no debe ser igual a la fecha final  (periodo  :  ") +
                          period(ini, fin) + QStringLiteral(")"),
                      title, Icon::Stop, startBox};
    return std::nullopt;
}

// Stores the same rate on each day from start to end, both included, and returns the number of
// days: 01/01 to 31/01 gives 31. The fiscal year is not checked here; checkRangeSave() does that.
int generateRange(Table& cnTc, const QDate& start, const QDate& end, const Decimal& rate,
                  data::LockWait& wait) {
    // The loop stops only when d equals end, so an end before the start would never be met.
    if (!start.isValid() || !end.isValid() || end < start) return 0;
    int n = 0;
    for (QDate d = start;; d = d.addDays(1)) {
        storeOnEveryRow(cnTc, kTcField, d, rate, wait);
        ++n;
        if (d == end) break;
    }
    return n;
}

// ---------------------------------------------------------------------------

QString importQuestion() {
    return QStringLiteral(
        "SI ESTA TRABAJANDO EN RED, DEBEN ABANDONAR LOS DEMAS USUARIOS,\n"
        "ADEMAS SE BORRARAN LOS DATOS EXISTENTES Y SERAN REMPLAZADOS.  \n\n"
        "DESEA CONTINUAR ?");
}

QString importTitle(Series s) {
    return s == Series::ExchangeRate ? QStringLiteral("IMPORTACION DE DATOS (Tipo de Cambio) ")
                                     : QStringLiteral("IMPORTACION DE DATOS (UFV) ");
}

namespace {

const QString kNoData = QStringLiteral("NO EXISTE DATO");
const QString kPathBox = QStringLiteral("txtruta");
const QString kTextPathBox = QStringLiteral("txtrutatxt");

// Builds a refusal. It sets the notice alone and leaves status and rows at their defaults; the
// successful paths are the ones that set Done.
ImportResult refused(const QString& text, const QString& title, Icon icon, const QString& focus) {
    ImportResult r;
    r.notice = {text, title, icon, focus};
    return r;
}

bool isNumeric(char t) { return t == 'N' || t == 'F' || t == 'I' || t == 'B' || t == 'Y'; }

// Returns null when the field is missing. The pointer leads into the table's own definition, so it
// must not be used after the table is closed.
const data::FieldDef* fieldOf(const Table& t, const QString& name) {
    int i = t.def().fieldIndex(name);
    return i < 0 ? nullptr : &t.def().fields[i];
}

// One usable source row with its values already rounded. recno is kept so that messages can point
// the user to the row.
struct SourceRow {
    int recno = 0;
    QDate date;
    Decimal value, previous;
};

QString typeName(char t) {
    switch (t) {
    case 'C': return QStringLiteral("carácter");
    case 'D': return QStringLiteral("fecha");
    case 'T': return QStringLiteral("fecha y hora");
    case 'L': return QStringLiteral("lógico");
    case 'M': return QStringLiteral("memo");
    default: return isNumeric(t) ? QStringLiteral("numérico") : QStringLiteral("desconocido");
    }
}

// What keeps the source's date and value fields from being read: those
// missing, then those of another type. Empty when both can be read.
QString fieldFault(const Table& src, const QString& field) {
    const data::FieldDef* fd = fieldOf(src, kDateField);
    const data::FieldDef* fv = fieldOf(src, field);
    QStringList missing, wrong;
    if (!fd) missing << kDateField;
    if (!fv) missing << field;
    if (missing.size() == 2)
        return QStringLiteral("NO TIENE LOS CAMPOS FECHA Y ") + field;
    if (!missing.isEmpty()) return QStringLiteral("NO TIENE EL CAMPO ") + missing.front();
    // Both pointers are non-null from here on, as a missing field has already returned. Type 'T'
    // passes because its date part is enough.
    if (fd->type != 'D' && fd->type != 'T')
        wrong << QStringLiteral("EL CAMPO FECHA ES DE TIPO %1 (%2), DEBE SER DE TIPO FECHA")
                     .arg(QChar::fromLatin1(fd->type), typeName(fd->type));
    if (!isNumeric(fv->type))
        wrong << QStringLiteral("EL CAMPO %1 ES DE TIPO %2 (%3), DEBE SER NUMÉRICO")
                     .arg(field, QChar::fromLatin1(fv->type), typeName(fv->type));
    return wrong.join(QStringLiteral("; "));
}

// Dates as dd/mm/yyyy, runs of consecutive days as "from al to".
QString dateRuns(std::vector<QDate> dates) {
    std::sort(dates.begin(), dates.end());
    QStringList out;
    for (std::size_t i = 0; i < dates.size();) {
        // The comparison with <= also absorbs repeated dates. Days 3, 3, 4 and 7 of a month come
        // out as "03 al 04" and then 07, each as a full date.
        std::size_t j = i;
        while (j + 1 < dates.size() && dates[j + 1] <= dates[j].addDays(1)) ++j;
        out << (dates[j] == dates[i] ? dmy(dates[i]) : dmy(dates[i]) + QStringLiteral(" al ") + dmy(dates[j]));
        i = j + 1;
    }
    return out.join(QStringLiteral(", "));
}

// The source rows of the fiscal year that can be imported, and each row
// left out with its reason; two different values for one date are a
// conflict (the import is refused), the same value twice is kept once.
struct SourceRead {
    std::vector<SourceRow> rows;
    QStringList conflicts;   // "dd/mm/yyyy: v (fila n), w (fila m)"
    QStringList leftOut;     // one line per reason
};

// Sorts the source rows into usable ones and those left out, then settles repeated dates. Nothing
// is written; the caller decides what to do with conflicts.
SourceRead readSource(Table& src, const QString& field, bool hasPrev, int dec, const QDate& ini,
                      const QDate& fin) {
    SourceRead out;
    std::vector<SourceRow> taken;
    std::vector<QDate> zero, outside;
    QStringList negative, noDate;
    src.forEach([&](int recno, const data::Record& r) {
        const QDate d = r.date(kDateField);
        // Rounding comes before the tests, so they judge what would be stored. With 5 decimals,
        // 0.000004 counts as 0, and 6.960001 and 6.960004 for one date are the same value, not a
        // conflict.
        const Decimal v = r.num(field).rounded(dec);
        // The first matching reason wins: a row outside the year is reported as such even if its
        // value is 0 or negative.
        if (!d.isValid())
            noDate << QStringLiteral("fila %1").arg(recno);
        else if (d < ini || d > fin)
            outside.push_back(d);
        else if (v.sign() == 0)
            zero.push_back(d);
        else if (v.sign() < 0)
            negative << QStringLiteral("%1 (fila %2, %3)").arg(dmy(d)).arg(recno).arg(v.toString(dec));
        else
            taken.push_back({recno, d, v, hasPrev ? r.num(kPrevUfvField).rounded(6) : Decimal()});
        return true;
    });
    // One row per date: the first of each date in the source's order.
    std::map<QDate, std::vector<const SourceRow*>> byDate;
    // The map holds pointers into taken, so taken must not grow or be reordered after this point.
    // Each list keeps the source's order, which makes front() the first row of its date.
    for (const SourceRow& row : taken) byDate[row.date].push_back(&row);
    QStringList repeated;
    for (const auto& [date, same] : byDate) {
        bool differ = false;
        for (const SourceRow* row : same) differ = differ || row->value != same.front()->value;
        if (differ) {
            QStringList values;
            for (const SourceRow* row : same)
                values << QStringLiteral("%1 (fila %2)").arg(row->value.toString(dec)).arg(row->recno);
            out.conflicts << dmy(date) + QStringLiteral(": ") + values.join(QStringLiteral(", "));
            continue;
        }
        for (std::size_t i = 1; i < same.size(); ++i)
            repeated << QStringLiteral("%1 (fila %2, igual a la fila %3)")
                            .arg(dmy(date)).arg(same[i]->recno).arg(same.front()->recno);
    }
    // Comparing addresses keeps exactly one row per date, in source order. Dates in conflict get a
    // row here too, so the caller has to look at conflicts before using rows.
    for (const SourceRow& row : taken)
        if (byDate[row.date].front() == &row) out.rows.push_back(row);
    if (!negative.isEmpty()) out.leftOut << QStringLiteral("valor negativo: ") + negative.join(QStringLiteral(", "));
    if (!zero.empty()) out.leftOut << QStringLiteral("valor 0: ") + dateRuns(zero);
    if (!repeated.isEmpty())
        out.leftOut << QStringLiteral("fecha repetida con el mismo valor: ") + repeated.join(QStringLiteral(", "));
    if (!noDate.isEmpty()) out.leftOut << QStringLiteral("sin fecha válida: ") + noDate.join(QStringLiteral(", "));
    if (!outside.empty()) {
        // Reports a count and the earliest and latest date instead of each row. The iterators may
        // be dereferenced because the list is known not to be empty.
        const auto [lo, hi] = std::minmax_element(outside.begin(), outside.end());
        out.leftOut << QStringLiteral("fuera de la gestión %1: %2 fila(s), %3")
                           .arg(period(ini, fin))
                           .arg(outside.size())
                           .arg(*lo == *hi ? QStringLiteral("del ") + dmy(*lo)
                                           : QStringLiteral("del %1 al %2").arg(dmy(*lo), dmy(*hi)));
    }
    return out;
}

// Dates of the fiscal year that hold a value greater than 0.
int datesWithValue(Table& t, const QString& field, const QDate& ini, const QDate& fin) {
    // A set, so that a date held by several rows counts once and the figure compares with the
    // imported one.
    std::set<QDate> dates;
    t.forEach([&](int, const data::Record& r) {
        const QDate d = r.date(kDateField);
        if (d.isValid() && d >= ini && d <= fin && r.num(field).sign() > 0) dates.insert(d);
        return true;
    });
    return static_cast<int>(dates.size());
}

}  // namespace

// Reads and checks the source completely before the target is touched, then builds a new file and
// puts it in the target's place. The whole file is replaced: old rows of any date go, and the
// source's rows for this fiscal year take over. The caller's table in open is closed on the way
// and opened again, so earlier pointers to it are stale and it may be null on return.
ImportResult importFromFolder(Series series, const QString& yearFolder, const QString& sourceFolder,
                              const QDate& ini, const QDate& fin, std::unique_ptr<Table>& open) {
    const QString path = sourceFolder.trimmed();
    if (path.isEmpty())
        return refused(series == Series::ExchangeRate
                           ? QStringLiteral("INGRESE LA RUTA DEL SISTEMA ANTERIOR ")
                           : QStringLiteral("INGRESE LA RUTA (UFV) "),
                       kNoData, Icon::None, kPathBox);

    // The source: CN_TC, or CN_UFV and failing that its older name AF_UFV.
    QString sourceName = tableName(series);
    if (Table::findFile(sourceFolder, sourceName).isEmpty()) {
        if (series == Series::ExchangeRate)
            return refused(QStringLiteral("NO EXISTEN DATOS DE LA  VERSION  \"MORVETH\"  (Versión WINDOWS) EN LA RUTA ( ") +
                               path + QStringLiteral(" )"),
                           kNoData, Icon::None, kPathBox);
        sourceName = QStringLiteral("AF_UFV");
        if (Table::findFile(sourceFolder, sourceName).isEmpty())
            return refused(QStringLiteral("NO EXISTEN DATOS EN LA RUTA ( ") + path + QStringLiteral(" )"),
                           kNoData, Icon::None, kPathBox);
    }
    const QString field = fieldName(series);
    // The source file as the user knows it: the folder, "/" and the file.
    const QString sourceFile = QDir::toNativeSeparators(
        QDir(sourceFolder).filePath(QFileInfo(Table::findFile(sourceFolder, sourceName)).fileName()));
    const QString fileText = QStringLiteral("EL ARCHIVO ( ") + sourceFile + QStringLiteral(" ) ");
    const int dec = cellDecimals(series);

    SourceRead read;
    try {
        // The source is closed when this block ends, before the target is opened exclusively. The
        // two may be the same file, and a handle still open would then get in the way.
        std::unique_ptr<Table> src = Table::open(sourceFolder, sourceName, data::OpenMode::Shared);
        if (!src->damage().isEmpty())
            return refused(fileText + QStringLiteral("ESTA DAÑADO: ") + src->damage(), kNoData, Icon::Stop, kPathBox);
        const QString fault = fieldFault(*src, field);
        if (!fault.isEmpty()) return refused(fileText + fault + QStringLiteral(" "), kNoData, Icon::Stop, kPathBox);
        // The previous-year column is optional: if it is missing or not numeric, the import goes
        // on and the rows carry a default value.
        const data::FieldDef* fp = series == Series::Ufv ? fieldOf(*src, kPrevUfvField) : nullptr;
        read = readSource(*src, field, fp && isNumeric(fp->type), dec, ini, fin);
    } catch (const data::TableError& e) {
        return refused(QStringLiteral("NO SE PUEDE LEER EL ARCHIVO ( ") + sourceFile + QStringLiteral(" ): ") +
                           e.message(),
                       kNoData, Icon::Stop, kPathBox);
    }
    // Every writer keeps one value per date: a source that gives two for
    // one date is not taken, since nothing tells which of them is right.
    if (!read.conflicts.isEmpty())
        return refused(fileText + QStringLiteral("TIENE VALORES DISTINTOS PARA UNA MISMA FECHA:\n") +
                           read.conflicts.join(u'\n') +
                           QStringLiteral("\n\nCORRIJA EL ARCHIVO; LOS DATOS EXISTENTES NO FUERON MODIFICADOS. "),
                       importTitle(series), Icon::Stop, kPathBox);
    const std::vector<SourceRow>& rows = read.rows;
    // An empty result stops here, so an import cannot replace the table with one that has no rows.
    if (rows.empty())
        return refused(QStringLiteral("NO EXISTEN DATOS DE LA GESTION  ") + period(ini, fin) +
                           QStringLiteral("  EN LA RUTA ( ") + path + QStringLiteral(" )"),
                       kNoData, Icon::Exclamation, kPathBox);

    // Exclusive use of the target, in place of the caller's shared opening.
    const QString name = tableName(series);
    // Must run after the exclusive handle is gone. If the opening fails, open ends up null and the
    // caller has to check for that.
    auto reopenShared = [&] {
        try {
            open = Table::open(yearFolder, name, data::OpenMode::Shared);
        } catch (const data::TableError&) {
            open.reset();
        }
    };
    // The caller's own shared handle must be released first, or it would block the exclusive
    // opening below.
    open.reset();
    std::unique_ptr<Table> excl;
    try {
        excl = Table::open(yearFolder, name, data::OpenMode::Exclusive);
    } catch (const data::TableError&) {
        reopenShared();
        return refused(QStringLiteral("OTRO USUARIO TIENE ABIERTO EL ARCHIVO ") + name +
                           QStringLiteral(".\nDEBEN ABANDONAR LOS DEMAS USUARIOS PARA IMPORTAR LOS DATOS.\n"
                                          "LOS DATOS EXISTENTES NO FUERON MODIFICADOS. "),
                       importTitle(series), Icon::Stop, kPathBox);
    }

    int before = 0;
    try {
        // Counted now because the old rows are gone once the file has been replaced.
        before = datesWithValue(*excl, field, ini, fin);
    } catch (const data::TableError&) {
        // An unreadable old table is replaced all the same; its count is 0.
    }

    // The new content goes to a file of its own, which then replaces the
    // table's file in one step: a failure on the way leaves the old rows.
    data::TableDef def = excl->def();
    // An underscore and 7 hexadecimal digits make an 8-character name that is unlikely to meet an
    // existing file. A UUID starting 3f9a1c7e gives _3F9A1C7.
    def.name = QStringLiteral("_") +
               QUuid::createUuid().toString(QUuid::Id128).left(7).toUpper();
    def.tags.clear();
    QString failure;
    try {
        Table::create(yearFolder, def);
        // fresh lives inside the try block, so the new file is closed before it is looked up and
        // renamed.
        std::unique_ptr<Table> fresh = Table::open(yearFolder, def.name, data::OpenMode::Exclusive);
        const bool hasPrev = fresh->def().fieldIndex(kPrevUfvField) >= 0;
        for (const SourceRow& s : rows) {
            // The definition comes from the existing target, so fields that are not set here stay
            // blank in the imported rows.
            data::Record r = fresh->blank();
            r.set(kDateField, data::Value(s.date));
            r.set(field, data::Value(s.value));
            if (series == Series::Ufv && hasPrev) r.set(kPrevUfvField, data::Value(s.previous));
            fresh->append(r);
        }
    } catch (const data::TableError& e) {
        failure = e.message();
    }
    // Empty if the new file was never created, which the cleanup further down tests for.
    const QString freshPath = Table::findFile(yearFolder, def.name);
    if (failure.isEmpty()) {
        const QString target = excl->path();
#ifdef Q_OS_WIN
        // Windows does not let an open file be replaced, so the handle goes just before the
        // rename. The path was copied first because it comes from this handle. Elsewhere exclusive
        // use lasts until the rename is over.
        excl.reset();
#endif
        std::error_code ec;
        // The overload with an error code reports trouble through ec instead of throwing, so the
        // cleanup below still runs.
        std::filesystem::rename(std::filesystem::path(freshPath.toStdString()),
                                std::filesystem::path(target.toStdString()), ec);
        if (ec) failure = QString::fromStdString(ec.message());
    }
    excl.reset();
    // Reached when building or renaming failed; the old file is still in place. The leftover new
    // file is deleted and the caller gets its shared table back.
    if (!failure.isEmpty()) {
        if (!freshPath.isEmpty()) QFile::remove(freshPath);
        reopenShared();
        return refused(QStringLiteral("NO SE PUDO COMPLETAR LA IMPORTACION: ") + failure +
                           QStringLiteral("\nLOS DATOS EXISTENTES NO FUERON MODIFICADOS. "),
                       importTitle(series), Icon::Stop, kPathBox);
    }
    reopenShared();
    ImportResult r;
    r.status = ImportResult::Done;
    // Each row is a distinct date with a value above 0, so this one number serves both as the
    // dates now filled and as the records imported.
    r.rows = static_cast<int>(rows.size());
    QString done = QStringLiteral("COPIA CONCLUIDA \n\nFechas de la gestión con %1: antes %2, ahora %3 "
                                  "(%4 registros importados).")
                       .arg(series == Series::ExchangeRate ? QStringLiteral("tipo de cambio") : QStringLiteral("UFV"))
                       .arg(before)
                       .arg(r.rows)
                       .arg(r.rows);
    // The source path is appended after the arg() calls, so a "%1" within it cannot be taken for a
    // placeholder.
    if (!read.leftOut.isEmpty())
        done += QStringLiteral("\n\nFilas de ") + sourceFile + QStringLiteral(" no importadas:\n- ") +
                read.leftOut.join(QStringLiteral("\n- "));
    r.notice = {done, QStringLiteral("COPIA DE DATOS"), Icon::None, {}};
    return r;
}

// Fills the grid from a text file without touching the table. A fault in any line refuses the
// whole file and the grid keeps its rows.
ImportResult importTextFile(const QString& path, YearGrid& grid) {
    if (path.trimmed().isEmpty())
        return refused(QStringLiteral("INGRESE LA RUTA (UFV) EN FORMATO TXT "), kNoData, Icon::None,
                       kTextPathBox);
    QFile f(path);
    // isFile() turns away folders, which get the same message as a missing file.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("NO EXISTEN DATOS EN LA RUTA ( ") + path + QStringLiteral(" )"),
                       kNoData, Icon::None, kTextPathBox);
    // Latin-1 maps each byte to one character, so decoding cannot fail. Digits, the point and the
    // separator are plain ASCII and come through unchanged.
    if (const auto fault = grid.loadText(QString::fromLatin1(f.readAll())))
        return refused(QStringLiteral("NO SE PUEDE LEER EL ARCHIVO ( ") + path + QStringLiteral(" ), ") + *fault +
                           QStringLiteral(".\nCORRIJA EL ARCHIVO; NO SE CARGÓ NINGÚN DATO. "),
                       kNoData, Icon::Stop, kTextPathBox);
    ImportResult r;
    r.status = ImportResult::Done;
    // Counts lines of the text, headings included, not dates or values.
    r.rows = grid.rowCount();
    r.notice = {QStringLiteral("COPIA CONCLUIDA "), QStringLiteral("COPIA DE DATOS"), Icon::None, {}};
    return r;
}

}  // namespace rates
