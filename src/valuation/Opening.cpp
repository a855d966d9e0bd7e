/*
 * Starts the fixed-asset tables of a fiscal year, by one of two routes. firstOpening() serves a
 * year whose register and valuation tables are still empty, and writes nothing but the month
 * states in AF_CTRLM. CarryOver replaces the year's data from the previous year's folder:
 * prepare() checks the input and both folders and counts what would be lost, confirmation() words
 * the question from those counts, and execute() does the replacement. carryOver() runs these three
 * in that order through a Messenger. Refusals and table errors come back as a Notice in the result
 * instead of as an exception.
 */
#include "Opening.h"

#include "Closing.h"
#include "MonthControl.h"
#include "data/TableReplace.h"

#include <QDir>
#include <QFileInfo>

namespace valuation {

using data::Record;
using data::Table;
using data::TableError;
using data::Value;
using shell::Icon;
using shell::Notice;

namespace {

const char* const kInitTitle = "Inicialización del Activo Fijo";

Notice warn(const QString& text, const QString& title = kInitTitle) { return {text, title, Icon::Exclamation, {}}; }

Notice doneNotice() { return {"ACTIFO FIJO INICIALIZADO ", "Inicialización", Icon::None, {}}; }

Notice errorNotice(const TableError& e) { return warn(QStringLiteral("ERROR!!! ") + e.message()); }

// Turns a failed exclusive open into a refusal: when the result is null, `refusal` is filled, so
// callers may dereference it without a test. A TableError of whatever cause gets the busy-table
// text, which is why firstOpening() tests with Table::exists() first and has separate messages for
// a missing table.
std::unique_ptr<Table> openExclusive(const QString& folder, const QString& name, std::optional<Notice>& refusal) {
    try {
        return Table::open(folder, name, data::OpenMode::Exclusive);
    } catch (const TableError&) {
        refusal = warn(data::busyTableText(name));
        return nullptr;
    }
}

// The company a year folder belongs to: code and name of its EMPRESAS row.
struct CompanyRow {
    // Stays false both when EMPRESAS does not exist and when it has no rows; the other fields are
    // then blank.
    bool found = false;
    QString code, name;
    QString year;   // GESTION (SDIR2 when blank)
    QDate end;      // FECHA_FIN
};

// Takes the first row of the scan as the folder's company. GESTION, SDIR2 and FECHA_FIN are read
// only after has() confirms the column, so a table without them gives a blank year or an invalid
// end date, and prepare() has a branch for each.
CompanyRow companyOf(const QString& folder) {
    CompanyRow c;
    if (!Table::exists(folder, "EMPRESAS")) return c;
    auto t = Table::open(folder, "EMPRESAS");
    auto rows = t->scan();
    if (rows.empty()) return c;
    const Record r = t->read(rows.front());
    c.found = true;
    c.code = r.str("COD_EMP").trimmed();
    c.name = r.str("EMPRESA").trimmed();
    if (r.has("GESTION")) c.year = r.str("GESTION").trimmed();
    if (c.year.isEmpty() && r.has("SDIR2")) c.year = r.str("SDIR2").trimmed();
    if (r.has("FECHA_FIN")) c.end = r.date("FECHA_FIN");
    return c;
}

// Compares canonical paths, so "..", links and different spellings of one folder match.
// canonicalFilePath() is empty for a path that does not exist; without the isEmpty() test two
// missing folders would count as the same one.
bool sameFolder(const QString& a, const QString& b) {
    QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

}  // namespace

// Opens a year that has no data yet. The exclusive handles on AF_ITEMM and AF_ITEMS stay alive
// until the function returns, so no other user can add rows between the emptiness tests and the
// writing of the month states.
OpeningOutcome firstOpening(const QString& folder, int month) {
    OpeningOutcome out;
    if (month < 1 || month > 12) {
        out.notice = warn("ERROR!!! No fue seleccionado el mes de inicio  ");
        return out;
    }
    try {
        if (!Table::exists(folder, "AF_CTRLM") || !Table::exists(folder, "AF_ITEMM")) {
            out.notice = warn("ERROR!!! No Existe el archivo de control de Activos Fijos");
            return out;
        }
        std::optional<Notice> refusal;
        auto itemm = openExclusive(folder, "AF_ITEMM", refusal);
        if (!itemm) { out.notice = *refusal; return out; }
        if (itemm->recordCount() > 0) {
            out.notice = warn("ERROR!!! Existen Datos Procesados, No debe Inicializar");
            return out;
        }
        if (!Table::exists(folder, "AF_ITEMS")) {
            out.notice = warn("ERROR!!! No Existe el archivo de Activos Fijos");
            return out;
        }
        auto items = openExclusive(folder, "AF_ITEMS", refusal);
        if (!items) { out.notice = *refusal; return out; }
        if (items->recordCount() > 0) {
            out.notice = warn("ERROR!!! Existen Datos, ya fue inicializado ");
            return out;
        }
        auto ctrlm = openExclusive(folder, "AF_CTRLM", refusal);
        if (!ctrlm) { out.notice = *refusal; return out; }
        auto months = readMonths(*ctrlm);
        // Each row gets one of two states. With month 4, the row whose noMes is 4 becomes kOpen
        // and the others kNotOpened, months 1 to 3 included.
        for (const auto& m : months)
            ctrlm->replace(m.recno, {{"PROCESADO", Value(m.noMes == month ? kOpen : kNotOpened)}});
    } catch (const TableError& e) {
        out.notice = errorNotice(e);
        return out;
    }
    out.status = OpeningOutcome::Status::Done;
    out.notice = doneNotice();
    return out;
}

struct CarryOver::Impl {
    QString folder;
    CarryOverInput in;
    // Permission for one run: prepare() clears it on entry and sets it as its last step, and
    // execute() uses it up.
    bool prepared = false;
    // What this fiscal year has recorded since it was opened, which a
    // carry-over replaces: closed months, valuation rows, added assets.
    int closedMonths = 0, valuationRows = 0, additions = 0;
    Impl(QString f) : folder(std::move(f)) {}
    OpeningOutcome run();
};

CarryOver::CarryOver(QString folder) : d(std::make_unique<Impl>(std::move(folder))) {}
CarryOver::~CarryOver() = default;

QString CarryOver::waitText() { return QStringLiteral("COPIANDO DATOS "); }

// Builds the question from the counts of the last prepare(), so it has to be called after it. With
// 3 closed months, no valuation rows and 2 additions the list reads "3 mes(es) cerrado(s), 2
// alta(s) de activos"; with three zeros the warning is left out and only the plain question
// remains.
Notice CarryOver::confirmation() const {
    QString text = QStringLiteral("Ya fue inicializado el Activo Fijo desea inicializar nuevamente ");
    QStringList recorded;
    if (d->closedMonths > 0) recorded << QStringLiteral("%1 mes(es) cerrado(s)").arg(d->closedMonths);
    if (d->valuationRows > 0)
        recorded << QStringLiteral("%1 fila(s) de Actualización y Depreciación").arg(d->valuationRows);
    if (d->additions > 0) recorded << QStringLiteral("%1 alta(s) de activos").arg(d->additions);
    if (!recorded.isEmpty())
        text += QStringLiteral("\n\nATENCIÓN: esta Gestión ya tiene ") + recorded.join(QStringLiteral(", ")) +
                QStringLiteral(". La inicialización los reemplaza por el registro de la Gestión %1: se pierde todo "
                               "lo registrado en esta Gestión.")
                    .arg(d->in.previousYear.trimmed());
    return {text, "Inicialización del Activo Fijo ", Icon::Question, {}};
}

// Tests the plain input first, then the folders, then the table contents, and returns at the first
// refusal. It only reads tables. The input is kept in d->in because confirmation() and run() work
// from it later.
std::optional<Notice> CarryOver::prepare(const CarryOverInput& in) {
    // Cleared before any test, so that a refused second call cannot leave the permission of an
    // earlier one standing.
    d->prepared = false;
    d->in = in;
    if (in.month < 1 || in.month > 12) return warn("ERROR!!! No fue seleccionado el mes de inicio  ");
    // Both dates are needed later: the month of fiscalStart is the one run() opens, and the month
    // of fiscalEnd selects the rows taken from the previous year.
    if (!in.fiscalStart.isValid() || !in.fiscalEnd.isValid())
        return warn("No existe la fecha inicial para  apertura", "Inicializar Activo Fijo");
    if (in.sourceFolder.trimmed().isEmpty())
        return Notice{"INGRESE LA RUTA DE LA GESTION ANTERIOR ", "NO EXISTE DATO", Icon::None, {}};
    // With one folder on both sides, run() would be reading the previous year's rows from the very
    // AF_ITEMM it is about to empty.
    if (sameFolder(in.sourceFolder, d->folder))
        return warn("ERROR!!! La ubicación de la Gestión Anterior es la carpeta de la Gestión actual, "
                    "seleccione la carpeta de la Gestión " + in.previousYear);
    const Notice noYear = warn("ERROR!!! No Existe La Gestión.. " + in.previousYear);
    if (!QFileInfo(in.sourceFolder).isDir() || !Table::exists(in.sourceFolder, "AF_ITEMM")) return noYear;
    try {
        // The previous year must be this company's: its year folder names
        // the same company.
        const CompanyRow here = companyOf(d->folder);
        // The company test and the fiscal-year test both depend on this folder's own EMPRESAS row;
        // without one there is nothing to compare with and both are passed over.
        if (here.found) {
            const CompanyRow there = companyOf(in.sourceFolder);
            if (!there.found)
                return warn(QStringLiteral("ERROR!!! La carpeta %1 no tiene los datos de la empresa (EMPRESAS); "
                                           "no se puede verificar que sea la Gestión %2 de esta empresa")
                                .arg(QDir::toNativeSeparators(in.sourceFolder), in.previousYear));
            // The arg() overload with several strings fills the markers in one pass, so a "%1"
            // inside a folder path or company name is not mistaken for a marker.
            if (there.code != here.code)
                return warn(QStringLiteral("ERROR!!! La carpeta %1 pertenece a otra empresa (%2 %3); seleccione la "
                                           "carpeta de la Gestión %4 de %5")
                                .arg(QDir::toNativeSeparators(in.sourceFolder), there.code, there.name,
                                     in.previousYear, here.name));
            // And it must be the fiscal year just before this one (an older
            // or a later year would carry another year's closing values):
            // the one that ends the day before this one starts, or, without
            // stored dates, the year the folder's row names.
            const bool previous = there.end.isValid()
                                      ? there.end.addDays(1) == in.fiscalStart
                                      : there.year.isEmpty() || in.previousYear.trimmed().isEmpty() ||
                                            there.year == in.previousYear.trimmed();
            // With this year starting on 01/01/2024, a folder ending on 31/12/2023 passes, while
            // one ending on 31/12/2022 gives 01/01/2023 and is refused. A valid end date decides
            // alone; the year text is compared only when there is none, and a blank year on either
            // side then passes.
            if (!previous)
                return warn(QStringLiteral("ERROR!!! La carpeta %1 es de la Gestión %2%3, no de la Gestión anterior "
                                           "%4; seleccione la carpeta de la Gestión %4")
                                .arg(QDir::toNativeSeparators(in.sourceFolder), there.year,
                                     there.end.isValid()
                                         ? QStringLiteral(" (hasta el %1)").arg(there.end.toString("dd/MM/yyyy"))
                                         : QString(),
                                     in.previousYear.trimmed()));
        }
        auto prev = Table::open(in.sourceFolder, "AF_ITEMM");
        // This year's last month number is applied to the previous year's rows, which takes both
        // years to end in the same calendar month. run() selects its rows by the same number.
        const int last = in.fiscalEnd.month();
        bool closed = false;
        // Looks for one row of the last month marked kClosed. `closed` is assigned anew for each
        // row, so the walk must end at the first match or a later row would reset it. An empty
        // table leaves it false and is refused.
        prev->forEach([&](int, const Record& r) {
            closed = r.get("NO_MES").toInt() == last && r.str("PROCESADO").trimmed().toUpper() == kClosed;
            return !closed;
        });
        if (!closed)
            return Notice{"Debe actualizar el periodo anterior y realizar el cierre", "Inicializar Activo Fijo",
                          Icon::Information, {}};
        // run() rebuilds, empties or resets these four whatever AF_DBFS lists, so a missing one is
        // reported here, before the user is asked anything.
        for (const char* name : {"AF_ITEMS", "AF_ITEMM", "AF_CIERR", "AF_CTRLM"})
            if (!Table::exists(d->folder, name))
                return warn(QStringLiteral("ERROR!!! No Existe el archivo %1").arg(name));
        // What the question must say will be replaced.
        d->closedMonths = d->valuationRows = d->additions = 0;
        for (const auto& m : readMonths(*Table::open(d->folder, "AF_CTRLM")))
            if (m.state == kClosed) ++d->closedMonths;
        d->valuationRows = static_cast<int>(Table::open(d->folder, "AF_ITEMM")->scan().size());
        // An addition is a register row with NEW_ALTA equal to 1. The callback returns true so
        // that the count covers the whole table.
        Table::open(d->folder, "AF_ITEMS")->forEach([&](int, const Record& r) {
            if (r.get("NEW_ALTA").toInt() == 1) ++d->additions;
            return true;
        });
    } catch (const TableError& e) {
        return errorNotice(e);
    }
    // Reached only when no test refused and no table read threw.
    d->prepared = true;
    return std::nullopt;
}

// Works in phases: choose the tables, hold them exclusively, build the new register in memory,
// write the new files, commit. The two refusals in here return before any table is renewed or
// changed. A TableError is not caught here but passes to execute().
OpeningOutcome CarryOver::Impl::run() {
    OpeningOutcome out;
    const QString& src = in.sourceFolder;

    // The tables to copy: bare names of AF_DBFS present on both sides that
    // may be copied from another folder at all (the same list as the
    // import's); the others listed are named in the closing message. The
    // register, the valuation rows, the closing archive and the month
    // control are rebuilt or emptied below, whatever the list says.
    QStringList copies, refused;
    if (Table::exists(folder, "AF_DBFS")) {
        auto notRebuilt = [](const QString& n) {
            for (const char* fixed : {"AF_ITEMS", "AF_ITEMM", "AF_CIERR", "AF_CTRLM"})
                if (n.compare(fixed, Qt::CaseInsensitive) == 0) return false;
            return true;
        };
        const data::CopyChoice choice =
            data::chooseCopies(folder, src, data::listedTables(folder), [&](const QString& n) {
                // Two different reasons end in the same "not allowed" answer. The loop below
                // therefore asks copiableFromAnotherFolder() again, so that a table excluded
                // merely because it is rebuilt here is not reported to the user as refused.
                return notRebuilt(n) && data::copiableFromAnotherFolder(n);
            });
        copies = choice.copies;
        // A table missing on either side is passed over without a word.
        for (const auto& [n, why] : choice.skipped)
            if (why == data::CopyChoice::Skip::NotAllowed && !data::copiableFromAnotherFolder(n) &&
                Table::exists(folder, n) && Table::exists(src, n))
                refused << n.toUpper();
    }

    // Exclusive use of every table that changes, before anything is written.
    QStringList changed = copies;
    // The four fixed tables must be in the list handed to hold(), because AF_ITEMS and AF_CTRLM
    // are fetched through held() below. The contains() test keeps a name from being listed twice,
    // whatever its case.
    for (const char* t : {"AF_ITEMS", "AF_ITEMM", "AF_CIERR", "AF_CTRLM"})
        if (!changed.contains(t, Qt::CaseInsensitive)) changed << t;
    data::TableReplacement replacement(folder);
    if (auto busy = replacement.hold(changed)) {
        out.notice = warn(data::busyTableText(busy->table));
        return out;
    }

    // The new register: the previous year's rows of its last month.
    std::vector<Record> rebuilt;
    {
        auto prev = Table::open(src, "AF_ITEMM");
        // Converts a valuation row of the previous year into a register row of this one: it is
        // given the source table's definition and a blank AF_ITEMS record of this year. That blank
        // comes from the held table, so hold() has to succeed first.
        RegisterRoll roll(prev->def(), replacement.held("AF_ITEMS").blank(), true);
        const int last = in.fiscalEnd.month();
        const int mMes = prev->def().fieldIndex("NO_MES");
        prev->forEach([&](int, const Record& r) {
            // For a year ending in December only rows with NO_MES 12 are taken; those of months 1
            // to 11 are passed over.
            if (r.at(mMes).toInt() == last) rebuilt.push_back(roll(r));
            return true;
        });
    }
    // prepare() saw at least one row of the last month, but the source is read afresh after the
    // user has answered, so this is tested again. Going on with an empty list would replace the
    // register with an empty one.
    if (rebuilt.empty()) {
        out.notice = {"Debe actualizar el periodo anterior y realizar el cierre", "Inicializar Activo Fijo",
                      Icon::Information, {}};
        return out;
    }
    replacement.describe(QStringLiteral("El traspaso de la gestión anterior"), false);
    // Every new file is written first; the month control is changed in
    // place (this year's first month opens); then the commit renames each
    // new file over its table while every table is still held exclusively:
    // no other workstation can write to a file that is about to be
    // replaced, and a crash at any point leaves the old year or the new.
    for (const auto& n : copies) {
        auto source = Table::open(src, n);
        replacement.renewFrom(n, *source);
    }
    // The rows come from memory, already converted, so the source's AF_ITEMM is not needed again
    // at this point.
    replacement.renewWith("AF_ITEMS", [&](Table& t) { data::appendAll(t, rebuilt); });
    // Valuation rows and closing archive start the year empty; no rows are passed for either.
    replacement.renew("AF_ITEMM");
    replacement.renew("AF_CIERR");
    {
        Table& ctrlm = replacement.held("AF_CTRLM");
        // The opened month follows the fiscal year, not the calendar: a start of 01/04 opens the
        // row with noMes 4. The other rows become kNotOpened, and SW_REP_CTA goes back to 0 in all
        // of them.
        const int first = in.fiscalStart.month();
        data::TableLock lock(ctrlm, data::sleepingWait());
        for (const auto& m : readMonths(ctrlm))
            ctrlm.replace(m.recno, {{"PROCESADO", Value(m.noMes == first ? kOpen : kNotOpened)},
                                    {"SW_REP_CTA", Value(0)}});
        lock.release();
    }
    // Status and row count are set only after this returns. If it throws, execute() reports the
    // error in a fresh outcome.
    replacement.commit();
    out.status = OpeningOutcome::Status::Done;
    out.rows = static_cast<int>(rebuilt.size());
    out.notice = doneNotice();
    // The run still counts as done; the tables that were held back are only named after the
    // completion text.
    if (!refused.isEmpty())
        out.notice.text += QStringLiteral("\n\nTablas no copiadas de la Gestión anterior (no son catálogos ni "
                                          "registros de activos): ") +
                           refused.join(QStringLiteral(", "));
    return out;
}

// Runs the carry-over once per successful prepare() and turns a TableError into a notice.
OpeningOutcome CarryOver::execute() {
    OpeningOutcome out;
    if (!d->prepared) {
        out.notice = warn("ERROR!!! No fue seleccionado el mes de inicio  ");
        return out;
    }
    // Cleared before the run, not after it, so a failed run also needs a new prepare(), with its
    // checks and counts made again.
    d->prepared = false;
    try {
        return d->run();
    } catch (const TableError& e) {
        out.notice = errorNotice(e);
        return out;
    }
}

// The whole dialogue in one call. A refusal or a result is both shown and returned; a "no" returns
// Cancelled with no further message and before any table is changed. The wait message is cleared
// before the result is shown.
OpeningOutcome carryOver(const QString& folder, const CarryOverInput& in, shell::Messenger& msg) {
    CarryOver c(folder);
    OpeningOutcome out;
    if (auto refusal = c.prepare(in)) {
        out.notice = *refusal;
        msg.show(out.notice);
        return out;
    }
    Notice q = c.confirmation();
    if (!msg.ask(q.text, q.title, q.icon)) {
        out.status = OpeningOutcome::Status::Cancelled;
        return out;
    }
    msg.wait(CarryOver::waitText(), 0, true);
    out = c.execute();
    msg.clearWait();
    msg.show(out.notice);
    return out;
}

// Suggests the previous year's folder from the parts of this year's path: "DATA", "EMP1" and
// "2024" give "\DATA\EMP1\2023\". When sdir2 is blank or not a whole number the year part is left
// empty, and the text ends in two backslashes.
QString previousYearPathText(const QString& dir1, const QString& sdir1, const QString& sdir2) {
    bool ok = false;
    int y = sdir2.trimmed().toInt(&ok);
    return "\\" + dir1.trimmed() + "\\" + sdir1.trimmed() + "\\" + (ok ? QString::number(y - 1) : QString()) + "\\";
}

}  // namespace valuation
