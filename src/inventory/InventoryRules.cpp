/*
 * Holds the checks and table work of an inventory: it lists the assets expected at one place,
 * turns read codes into counted or surplus marks, and stores the list in the register as one
 * marked run of rows. A save appends its new rows before deleting the old ones, so reading an
 * inventory back goes through rowsByNumber and lastSave, which pick out the last finished save.
 * Reopening copies those rows into the working list and keeps their record numbers, which the next
 * save compares under its lock. The refusal checks return a notice, or nothing when the step may
 * go on.
 */
#include "InventoryRules.h"
#include "data/Transaction.h"

#include <algorithm>
#include <map>

namespace inventory {

using data::Decimal;
using data::Record;
using data::Table;
using data::Value;
using shell::Icon;
using shell::Notice;

namespace {

long long num(const Record& r, const char* field) { return r.num(QString::fromLatin1(field)).toLongLong(); }

using data::dmy;

Notice entry(const QString& textValue, const QString& focusOn) {
    return Notice{textValue, text::kEntryTitle, Icon::None, focusOn};
}

Notice plainDate(const QString& textValue, const QString& focusOn = {}) {
    return Notice{textValue, text::kDateTitle, Icon::None, focusOn};
}

// Fields of the register that the asset register must not fill, whatever
// it holds: the list's own fields and the month results.
const QStringList& ownFields() {
    // Any other register field that the item table also has is copied by ListRow, so a new field
    // belonging to the inventory itself has to be added here.
    static const QStringList f = {
        "NOM_RUBRO", "CONTEO", "FALTANTE", "SOBRANTE", "AA_IFISICO", "NO_IFISICO", "FE_IFISICO",
        "NO_IFDISTR", "NO_IFNUCLE", "NO_IFUGRAL", "NO_IFUBICA", "NO_IFRESPO", "NO_IFRESPA",
        "PROCESADO", "NOM_SRUBRO", "AVALORINI", "AVALORINIS", "ADEPACUM", "ADEPACUMS", "DEPACUMA",
        "DEPACUMAS", "DEPGEST", "DEPGESTS", "RESIDUAL", "RESIDUALS"};
    return f;
}

// Trimmed category names by number; the first row of a number in stored order.
std::map<long long, QString> categoryNames(Table& rubro) {
    std::map<long long, QString> names;
    // Returning true asks forEach for the next row; returning false, as findRow does, ends the
    // walk.
    rubro.forEach([&](int, const Record& r) {
        names.try_emplace(num(r, "NO_RUBRO"), r.str(QStringLiteral("NOM_RUBRO")).trimmed());
        return true;
    });
    return names;
}

// Makes a working-list row of an asset, the one way for every row of the
// list (listed at the count or read as surplus): the asset's fields by
// name, its category's name, and the marks given.
class ListRow {
public:
    // Matches the fields by name once and keeps pairs of positions, so making a row is only a copy
    // by index. The category names are a snapshot too: build a new ListRow after the catalog
    // changes.
    ListRow(Table& working, const data::TableDef& items, Table& rubro)
        : blank_(working.blank()), names_(categoryNames(rubro)) {
        const data::TableDef& w = *blank_.def();
        for (int i = 0; i < static_cast<int>(w.fields.size()); ++i) {
            const QString& name = w.fields[i].name;
            if (ownFields().contains(name)) continue;
            const int from = items.fieldIndex(name);
            // A field the item table lacks gets no pair and stays blank in the new row.
            if (from >= 0) pairs_.emplace_back(i, from);
        }
        nomRubro_ = w.fieldIndex(QStringLiteral("NOM_RUBRO"));
        conteo_ = w.fieldIndex(QStringLiteral("CONTEO"));
        faltante_ = w.fieldIndex(QStringLiteral("FALTANTE"));
        sobrante_ = w.fieldIndex(QStringLiteral("SOBRANTE"));
    }
    // The marks in use are 0,1,0 for an asset expected but not yet read, and 0,0,1 for a surplus
    // one. An unknown category gives a blank name, not a failure.
    Record operator()(const Record& asset, int counted, int missing, int surplus) const {
        Record r = blank_;
        for (const auto& [to, from] : pairs_) r.setAt(to, asset.at(from));
        auto it = names_.find(num(asset, "NO_RUBRO"));
        r.setAt(nomRubro_, it == names_.end() ? QString() : it->second);
        r.setAt(conteo_, Value(counted));
        r.setAt(faltante_, Value(missing));
        r.setAt(sobrante_, Value(surplus));
        return r;
    }

private:
    Record blank_;
    std::map<long long, QString> names_;
    std::vector<std::pair<int, int>> pairs_;
    int nomRubro_ = -1, conteo_ = -1, faltante_ = -1, sobrante_ = -1;
};

// Zapping is kept for a table opened exclusively; on a shared one the rows are marked deleted one
// by one, and their record numbers stay used.
void empty(Table& t) {
    if (t.isExclusive()) {
        t.zap();
    } else {
        for (int recno : t.scan()) t.markDeleted(recno);
    }
}

// First live row whose numeric fields equal `key`; an empty record when none.
std::optional<Record> findRow(Table& t, const std::vector<std::pair<const char*, long long>>& key) {
    std::optional<Record> found;
    t.forEach([&](int, const Record& r) {
        for (const auto& [field, value] : key)
            if (num(r, field) != value) return true;
        found = r;
        return false;
    });
    return found;
}

// A missing row and a row with a blank name both give an empty string, so callers cannot tell them
// apart.
QString nameOf(Table& t, const std::vector<std::pair<const char*, long long>>& key, const char* field) {
    if (auto r = findRow(t, key)) return r->str(QString::fromLatin1(field)).trimmed();
    return {};
}

}  // namespace

// --- month and title ---------------------------------------------------------------

QString screenTitle(Table& ctrlm) {
    return shell::monthTitle(QStringLiteral("INVENTARIO FISICO DE ACTIVO FIJOS"), shell::monthStatus(ctrlm));
}

Notice outsidePeriod(const Period& p) {
    return Notice{QStringLiteral("La fecha no corresponde al periodo   ") + dmy(p.start) + QStringLiteral("  -  ") +
                      dmy(p.end),
                  text::kDateTitle, Icon::Stop, {}};
}

DateCheck checkDateBox(const QDate& d, const std::optional<OpenMonth>& open, const Period& p) {
    // The closed period is tested first: a date outside a period that is also closed gets this
    // notice, with false as the second value where the range notice has true.
    if (!open)
        return {plainDate(QStringLiteral("!!!ERROR El periodo ") + dmy(p.start) + QStringLiteral("  -  ") + dmy(p.end) +
                          QStringLiteral(" ya fue cerrado ")),
                false};
    if (!p.contains(d)) return {outsidePeriod(p), true};
    return {};
}

// --- layouts ---------------------------------------------------------------------

data::TableDef workingListDef() {
    // Starts from the register's own definition, so both tables have the same fields in the same
    // order. Whole records are appended from one to the other on the strength of that. Only the
    // index tags are dropped.
    data::TableDef d = *data::findTableDef(kRegister);
    d.tags.clear();
    return d;
}

data::TableDef printTableDef() {
    data::TableDef d = workingListDef();
    // STR pads each number on the left to 10 characters, which makes text order agree with numeric
    // order: category 9 sorts before 12, where unpadded text would put "12" first. Types are
    // ordered the same way within a category.
    d.tags = {data::TagDef{kPrintOrder, QStringLiteral("STR(NO_RUBRO,10)+STR(NO_SRUBRO,10)"), false, false}};
    return d;
}

data::TableDef numberListDef() {
    data::TableDef d;
    d.name = QStringLiteral("AF_IFISICO1");
    // The name fields are 40 wide, the length to which buildNumberList cuts the names; change both
    // together.
    d.fields = {{QStringLiteral("NO_IFISICO"), 'N', 10, 0}, {QStringLiteral("FE_IFISICO"), 'D', 8, 0},
                {QStringLiteral("NM_IFRESPO"), 'C', 40, 0}, {QStringLiteral("NM_IFRESPA"), 'C', 40, 0},
                {QStringLiteral("NO_IFRESPO"), 'N', 10, 0}, {QStringLiteral("NO_IFRESPA"), 'N', 10, 0}};
    return d;
}

namespace {

// Marks of the rows of one save in PROCESADO: the first row, the rows
// between, the last row; a save of one row is marked alone.
constexpr char kFirst = 'I', kBetween = 'S', kLast = 'F', kAlone = 'U';

QString saveMark(std::size_t i, std::size_t n) {
    // Four rows get I, S, S, F and two rows get I, F. The single row is tested first, since i == 0
    // would otherwise mark it as the start of a longer save.
    return QString(QChar::fromLatin1(n == 1 ? kAlone : i == 0 ? kFirst : i + 1 == n ? kLast : kBetween));
}

// Live rows of every inventory by number, in stored order, with their save mark.
std::map<long long, std::vector<std::pair<int, QChar>>> rowsByNumber(Table& reg) {
    std::map<long long, std::vector<std::pair<int, QChar>>> out;
    // Where the table has no PROCESADO field the index is negative, and its rows are treated like
    // rows with a blank mark.
    const int mark = reg.def().fieldIndex(QStringLiteral("PROCESADO"));
    reg.forEach([&](int recno, const Record& r) {
        const QString m = mark >= 0 ? r.at(mark).toString().trimmed() : QString();
        // A blank mark becomes a null QChar, which is what lastSave looks for when it falls back
        // to unmarked rows.
        out[num(r, "NO_IFISICO")].emplace_back(recno, m.isEmpty() ? QChar() : m.at(0));
        return true;
    });
    return out;
}

// The rows of the last finished save among one number's rows: back from
// its last row to its first. Rows after it belong to a save that did not
// finish. Without a finished save, the rows stored before the marks.
std::vector<int> lastSave(const std::vector<std::pair<int, QChar>>& rows) {
    // With marks I S F I S, the search from the end stops at the F, then walks back to the first
    // I: the first three rows are returned and the last two, an unfinished save, are left out.
    // With two unmarked rows followed by I S, no end is found and the two unmarked rows are
    // returned.
    std::vector<int> out;
    int end = static_cast<int>(rows.size()) - 1;
    while (end >= 0 && rows[end].second != QLatin1Char(kLast) && rows[end].second != QLatin1Char(kAlone)) --end;
    if (end < 0) {
        for (const auto& r : rows)
            if (r.second.isNull()) out.push_back(r.first);
        return out;
    }
    int begin = end;
    // Only an F has rows before it to collect; a U is a whole save by itself. In a two-row save
    // the loop takes no step and the test after it picks up the I.
    if (rows[end].second == QLatin1Char(kLast)) {
        while (begin > 0 && rows[begin - 1].second == QLatin1Char(kBetween)) --begin;
        if (begin > 0 && rows[begin - 1].second == QLatin1Char(kFirst)) --begin;
    }
    for (int i = begin; i <= end; ++i) out.push_back(rows[i].first);
    return out;
}

}  // namespace

// --- the register ----------------------------------------------------------------

long long proposedNumber(Table& reg) { return data::nextNumber(reg, QStringLiteral("NO_IFISICO")); }

// Lists one row per inventory number, in ascending order because the map is sorted. A number whose
// only rows come from an unfinished first save has no current rows and is left out.
void buildNumberList(Table& reg, Table& respo, Table& numberList) {
    std::map<long long, Record> first;
    for (const auto& [number, rows] : rowsByNumber(reg)) {
        const std::vector<int> current = lastSave(rows);
        // One row is enough: storeInventory stamps the same header values on all rows of a save.
        if (!current.empty()) first.emplace(number, reg.read(current.front()));
    }
    std::map<long long, QString> names;
    respo.forEach([&](int, const Record& r) {
        names.try_emplace(num(r, "NO_RESPO"), r.str(QStringLiteral("NOM_RESPO")).trimmed());
        return true;
    });
    auto name = [&](long long code) {
        auto it = names.find(code);
        return it == names.end() ? QString() : it->second.left(40);
    };
    // The old list is cleared only after the register and the people have been read, just before
    // it is refilled.
    empty(numberList);
    for (const auto& [number, r] : first) {
        Record n = numberList.blank();
        n.set(QStringLiteral("NO_IFISICO"), Value(Decimal(number)));
        n.set(QStringLiteral("FE_IFISICO"), r.date(QStringLiteral("FE_IFISICO")));
        n.set(QStringLiteral("NO_IFRESPO"), Value(Decimal(num(r, "NO_IFRESPO"))));
        n.set(QStringLiteral("NO_IFRESPA"), Value(Decimal(num(r, "NO_IFRESPA"))));
        n.set(QStringLiteral("NM_IFRESPO"), name(num(r, "NO_IFRESPO")));
        n.set(QStringLiteral("NM_IFRESPA"), name(num(r, "NO_IFRESPA")));
        numberList.append(n);
    }
}

// --- the working list --------------------------------------------------------------

std::optional<Notice> countRefusal(const Header& h, const Period& p, const std::optional<OpenMonth>& open) {
    // Tests run in order and the first failure decides the message and the focus. With no open
    // month the month test below is passed over here; saveRefusal then turns the save down in
    // modes 1 and 2.
    if (!p.contains(h.date)) return outsidePeriod(p);
    // A count is stored only in the open month: said before the count, not
    // after it at the save.
    if (open && h.date.month() != open->month)
        return plainDate(QStringLiteral("!!!ERROR El Mes Vigente es ") + open->name, focus::kDate);
    if (!h.unit.chosen(true)) return entry(QStringLiteral("Seleccione unidad "), focus::kUnit);
    if (!h.city.chosen()) return entry(QStringLiteral("Seleccione Ciudad "), focus::kCity);
    if (!h.building.chosen()) return entry(QStringLiteral("Seleccione Edificio "), focus::kBuilding);
    if (!h.office.chosen()) return entry(QStringLiteral("Seleccione Ubicacion"), focus::kOffice);
    if (!h.counter.chosen()) return entry(QStringLiteral("Seleccione Responsable "), focus::kCounter);
    return std::nullopt;
}

// Replaces the working list with the assets whose four place codes all match the header. Every row
// starts as missing, and readCode later turns it into counted. Zero means no asset is registered
// there, and the list has been emptied by then.
int buildWorkingList(Table& items, Table& rubro, Table& working, const Header& h) {
    empty(working);
    // Made once before the walk, because its constructor reads the whole category catalog.
    const ListRow row(working, items.def(), rubro);
    int taken = 0;
    items.forEach([&](int, const Record& r) {
        if (num(r, "NO_DISTR") != h.unit.code || num(r, "NO_NUCLEO") != h.city.code ||
            num(r, "NO_UGRAL") != h.building.code || num(r, "NO_UBICA") != h.office.code)
            return true;
        working.append(row(r, 0, 1, 0));
        ++taken;
        return true;
    });
    return taken;
}

// Sets the name on all the listed rows, so a category no longer in the catalog blanks a name that
// was there before.
void fillCategoryNames(Table& working, Table& rubro) {
    const std::map<long long, QString> names = categoryNames(rubro);
    for (int recno : working.scan()) {
        auto it = names.find(working.value(recno, QStringLiteral("NO_RUBRO")).toDecimal().toLongLong());
        working.replace(recno, {{QStringLiteral("NOM_RUBRO"), it == names.end() ? QString() : it->second}});
    }
}

// Looks in the working list first and in the item table only when the code is not listed. A
// missing row becomes counted; reading the same code again finds FALTANTE at 0 and reports
// Unchanged. A surplus row also has FALTANTE 0, so a repeated read does not add it twice.
ReadResult readCode(Table& working, Table& items, Table& rubro, const QString& typed) {
    const QString code = typed.trimmed();
    // Zero stands for no row found, here and in `last` below.
    int listed = 0;
    working.forEach([&](int recno, const Record& r) {
        if (r.str(QStringLiteral("CNO_CODIGO")).trimmed() != code) return true;
        listed = recno;
        return false;
    });
    if (listed) {
        if (working.value(listed, QStringLiteral("FALTANTE")).toDecimal().toLongLong() == 1) {
            working.replace(listed, {{QStringLiteral("CONTEO"), Value(1)}, {QStringLiteral("FALTANTE"), Value(0)}});
            return {ReadOutcome::Counted, listed};
        }
        return {ReadOutcome::Unchanged, listed};
    }
    const ListRow row(working, items.def(), rubro);
    int last = 0;
    // The walk goes on after a match: if two items share the code, both are added as surplus and
    // the record number returned is that of the second.
    items.forEach([&](int, const Record& r) {
        if (r.str(QStringLiteral("CNO_CODIGO")).trimmed() != code) return true;
        last = working.append(row(r, 0, 0, 1));
        return true;
    });
    if (!last) return {ReadOutcome::NotFound, 0};
    return {ReadOutcome::Surplus, last};
}

bool hasReads(Table& working) {
    bool read = false;
    working.forEach([&](int, const Record& r) {
        // A single counted or surplus row settles it and ends the walk. A list fresh from
        // buildWorkingList, with its rows still missing, gives false.
        read = num(r, "CONTEO") == 1 || num(r, "SOBRANTE") == 1;
        return !read;
    });
    return read;
}

Notice notFound() { return Notice{text::kNotFound, text::kNotFoundTitle, Icon::None, {}}; }

// --- storing -------------------------------------------------------------------------

std::optional<Notice> saveRefusal(int mode, const Header& h, const std::optional<OpenMonth>& open, const Period& p,
                                  const QDate& today) {
    // The mode decides only the tests tied to the open month, the period and today; a mode other
    // than 1 or 2 goes straight to the required fields below.
    if (mode == 1) {
        if (!open) return plainDate(text::kAllClosed);
        // An invalid date counts as month 0, which equals no real month, so in mode 1 it gets this
        // message and not the missing-date one further down.
        if ((h.date.isValid() ? h.date.month() : 0) != open->month)
            return plainDate(QStringLiteral("!!!ERROR El Mes Vigente es ") + open->name, focus::kDate);
        if (!p.contains(h.date)) return outsidePeriod(p);
    } else if (mode == 2) {
        if (!open) return plainDate(text::kAllClosed);
        // Today itself is accepted; only a later day is refused. An invalid date passes the date
        // tests of this mode and is caught below.
        if (h.date.isValid() && h.date > today)
            return plainDate(
                QStringLiteral("!!!ERROR en fecha de Inventariación, no debe ser posterior a la fecha de hoy "));
        // An inventory reopened from an earlier fiscal year keeps its date:
        // it is not stored again into this one.
        if (h.date.isValid() && !p.contains(h.date)) return outsidePeriod(p);
    }
    // Zero cannot be a real number: storeInventory returns it for a refused save, and in Replaced
    // it means that nothing is replaced.
    if (h.number == 0) return entry(QStringLiteral("Error en Número de Inventariación"), {});
    if (!h.date.isValid()) return entry(QStringLiteral("Ingrese fecha de Inventariación "), focus::kDate);
    if (!h.counter.chosen()) return entry(QStringLiteral("Seleccione Responsable "), focus::kCounter);
    if (!h.authoriser.chosen()) return entry(QStringLiteral("Seleccione Autorizado "), focus::kAuthoriser);
    if (!h.unit.chosen(true)) return entry(QStringLiteral("Seleccione unidad "), focus::kUnit);
    if (!h.city.chosen()) return entry(QStringLiteral("Seleccione Nucleo "), focus::kCity);
    if (!h.building.chosen()) return entry(QStringLiteral("Seleccione Ubicación General "), focus::kBuilding);
    if (!h.office.chosen()) return entry(QStringLiteral("Seleccione Ubicacion"), focus::kOffice);
    return std::nullopt;
}

Notice savedNotice(const Header& h, const Stored& s) {
    QString t = text::kSaved;
    if (s.number != h.number)
        t += QStringLiteral("\n\nEl Nº %1 fue tomado por otra estación de trabajo: la inventariación se guardó "
                            "con el Nº %2")
                 .arg(h.number)
                 .arg(s.number);
    return Notice{t, text::kScreenTitle, Icon::None, {}};
}

// The record numbers also identify the save: a later save appends new rows, so its list differs.
// storeInventory relies on this to notice a change since the reload.
std::vector<int> inventoryRows(Table& reg, long long number) {
    const auto all = rowsByNumber(reg);
    auto it = all.find(number);
    return it == all.end() ? std::vector<int>{} : lastSave(it->second);
}

Notice changedMeanwhileNotice(long long number) {
    return Notice{QStringLiteral("La inventariación Nº %1 fue guardada por otra estación de trabajo después de "
                                 "abrirla aquí: no se guardó nada.\n\nVuelva a abrirla con el botón de búsqueda del "
                                 "Nº de Inventariación para trabajar sobre lo que se guardó.")
                      .arg(number),
                  text::kScreenTitle, Icon::Exclamation, {}};
}

// Takes the lock, settles the number, stamps the header on the working list, appends the new rows,
// deletes the old ones and commits. A refused save returns before the first write, with number 0
// and the notice in `refused`.
Stored storeInventory(Table& reg, Table& working, const Header& h, const Replaced& replaces, data::LockWait& wait,
                      const WriteProbe& probe) {
    Stored out;
    // The number and the comparison below are worked out after this line, since values read before
    // the lock could be outdated by another station's save.
    data::Transaction tx({&reg}, wait);
    tx.describe(QStringLiteral("La grabación del inventario"), true);
    // Read again under the lock: the rows of the number, the highest number.
    std::vector<int> same;
    long long highest = 0;
    reg.forEach([&](int recno, const Record& r) {
        const long long n = num(r, "NO_IFISICO");
        highest = std::max(highest, n);
        if (n == h.number) same.push_back(recno);
        return true;
    });
    out.number = h.number;
    std::vector<int> old;
    if (replaces.number != 0 && replaces.number == h.number) {
        // Another workstation's save of the same inventory since the
        // reload would be lost under this one.
        if (inventoryRows(reg, replaces.number) != replaces.rows) {
            out.number = 0;
            out.refused = changedMeanwhileNotice(replaces.number);
            return out;
        }
        // All live rows of the number go, not just those in replaces.rows, which also clears what
        // an unfinished save left behind.
        old = same;
    } else if (!same.empty()) {
        // The number was taken in the meantime: if 15 was asked for and the highest stored is 17,
        // this one becomes 18. savedNotice tells the user when the two differ.
        out.number = highest + 1;
    }
    // Each row carries the full header, so any row of a save can supply it later. PROCESADO is
    // blanked in the working list and set only on the copies that go to the register. An invalid
    // date gives year 0.
    const std::vector<std::pair<QString, Value>> stamp = {
        {QStringLiteral("AA_IFISICO"), Value(h.date.isValid() ? h.date.year() : 0)},
        {QStringLiteral("NO_IFISICO"), Value(Decimal(out.number))},
        {QStringLiteral("FE_IFISICO"), Value(h.date)},
        {QStringLiteral("NO_IFDISTR"), Value(Decimal(h.unit.code))},
        {QStringLiteral("NO_IFNUCLE"), Value(Decimal(h.city.code))},
        {QStringLiteral("NO_IFUGRAL"), Value(Decimal(h.building.code))},
        {QStringLiteral("NO_IFUBICA"), Value(Decimal(h.office.code))},
        {QStringLiteral("NO_IFRESPO"), Value(Decimal(h.counter.code))},
        {QStringLiteral("NO_IFRESPA"), Value(Decimal(h.authoriser.code))},
        {QStringLiteral("PROCESADO"), Value(QString())},
    };
    const std::vector<int> rows = working.scan();
    // The working list itself is changed, so it holds the final number, and headerNames can read
    // the place and people from it afterwards.
    for (int recno : rows) working.replace(recno, stamp);
    // The new inventory first, its rows marked from first to last; then the
    // old rows go. Until the new last row is written readers take the old
    // inventory, from then on the new one.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Record r = working.read(rows[i]);
        r.set(QStringLiteral("PROCESADO"), saveMark(i, rows.size()));
        reg.append(r);
        ++out.rows;
        // When given, the probe runs after each single append and each deletion, which lets a
        // caller look at the register between two writes.
        if (probe) probe();
    }
    for (int recno : old) {
        reg.markDeleted(recno);
        if (probe) probe();
    }
    tx.commit();
    return out;
}

// --- reopening -----------------------------------------------------------------------

QString unitName(Table& distr, long long unit) { return nameOf(distr, {{"NO_DISTR", unit}}, "NOM_DISTR"); }

// Place codes are matched together with those of the levels above: a city within its unit, a
// building within unit and city, an office within all three.
QString cityName(Table& nucleo, long long unit, long long city) {
    return nameOf(nucleo, {{"NO_DISTR", unit}, {"NO_NUCLEO", city}}, "NOM_NUCLEO");
}

QString buildingName(Table& ugral, long long unit, long long city, long long building) {
    return nameOf(ugral, {{"NO_DISTR", unit}, {"NO_NUCLEO", city}, {"NO_UGRAL", building}}, "NOM_UGRAL");
}

QString officeName(Table& ubica, long long unit, long long city, long long building, long long office) {
    return nameOf(ubica, {{"NO_DISTR", unit}, {"NO_NUCLEO", city}, {"NO_UGRAL", building}, {"NO_UBICA", office}},
                  "NOM_UBICA");
}

QString personName(Table& respo, long long person) { return nameOf(respo, {{"NO_RESPO", person}}, "NOM_RESPO"); }

Reloaded reloadInventory(Table& reg, Table& working, long long number, const Catalogs& c) {
    Reloaded out;
    const std::vector<int> stored = inventoryRows(reg, number);
    // With nothing stored under the number, the result has 0 rows and the working list keeps its
    // content; it is emptied only after this test.
    if (stored.empty()) return out;
    empty(working);
    std::optional<Record> first;
    for (int recno : stored) {
        const Record r = reg.read(recno);
        if (!first) first = r;
        working.append(r);
        // Kept in the order lastSave gives, the same order in which storeInventory compares them
        // with replaces.rows.
        out.source.push_back(recno);
        ++out.rows;
    }
    Header& h = out.header;
    h.number = num(*first, "NO_IFISICO");
    h.date = first->date(QStringLiteral("FE_IFISICO"));
    h.unit.code = num(*first, "NO_IFDISTR");
    h.city.code = num(*first, "NO_IFNUCLE");
    h.building.code = num(*first, "NO_IFUGRAL");
    h.office.code = num(*first, "NO_IFUBICA");
    h.counter.code = num(*first, "NO_IFRESPO");
    h.authoriser.code = num(*first, "NO_IFRESPA");
    // A catalog that is not given leaves its name empty; the code is still set. The lookups need
    // the codes of the levels above, so they come after all the codes are read.
    if (c.distr) h.unit.name = unitName(*c.distr, h.unit.code);
    if (c.nucleo) h.city.name = cityName(*c.nucleo, h.unit.code, h.city.code);
    if (c.ugral) h.building.name = buildingName(*c.ugral, h.unit.code, h.city.code, h.building.code);
    if (c.ubica)
        h.office.name = officeName(*c.ubica, h.unit.code, h.city.code, h.building.code, h.office.code);
    if (c.respo) {
        h.counter.name = personName(*c.respo, h.counter.code);
        h.authoriser.name = personName(*c.respo, h.authoriser.code);
    }
    return out;
}

// Runs the same tests as countRefusal except the one for the open month, so an inventory from
// another month of the period passes. The authoriser is not required here.
std::optional<Notice> reloadRefusal(const Header& h, const Period& p) {
    if (!p.contains(h.date)) return outsidePeriod(p);
    if (!h.unit.chosen(true)) return entry(QStringLiteral("Seleccione unidad "), focus::kUnit);
    if (!h.city.chosen()) return entry(QStringLiteral("Seleccione Ciudad "), focus::kCity);
    if (!h.building.chosen()) return entry(QStringLiteral("Seleccione Edificio "), focus::kBuilding);
    if (!h.office.chosen()) return entry(QStringLiteral("Seleccione Ubicacion"), focus::kOffice);
    if (!h.counter.chosen()) return entry(QStringLiteral("Seleccione Responsable "), focus::kCounter);
    return std::nullopt;
}

// --- the count sheet ------------------------------------------------------------------

std::map<QString, Value> headerNames(Table& list, const Catalogs& c) {
    // The six keys are present from the start, so an empty list or an absent catalog gives blanks
    // and not missing entries.
    std::map<QString, Value> v;
    for (const char* name : {"NOM_IFDISTR", "NOM_IFNUCLE", "NOM_IFUGRAL", "NOM_IFUBICA", "NOM_IFRESPO", "NOM_IFRESPA"})
        v[QString::fromLatin1(name)] = Value(QString());
    const std::vector<int> rows = list.scan();
    if (rows.empty()) return v;
    // The first row speaks for the whole list, which holds once the rows are stamped by a save or
    // reloaded. Rows fresh from buildWorkingList do not have the header codes yet, as ownFields
    // keeps them blank.
    const Record r = list.read(rows.front());
    const long long unit = num(r, "NO_IFDISTR"), city = num(r, "NO_IFNUCLE"), building = num(r, "NO_IFUGRAL");
    if (c.distr) v[QStringLiteral("NOM_IFDISTR")] = unitName(*c.distr, unit);
    if (c.nucleo) v[QStringLiteral("NOM_IFNUCLE")] = cityName(*c.nucleo, unit, city);
    if (c.ugral) v[QStringLiteral("NOM_IFUGRAL")] = buildingName(*c.ugral, unit, city, building);
    if (c.ubica) v[QStringLiteral("NOM_IFUBICA")] = officeName(*c.ubica, unit, city, building, num(r, "NO_IFUBICA"));
    if (c.respo) {
        v[QStringLiteral("NOM_IFRESPO")] = personName(*c.respo, num(r, "NO_IFRESPO"));
        v[QStringLiteral("NOM_IFRESPA")] = personName(*c.respo, num(r, "NO_IFRESPA"));
    }
    return v;
}

void fillPrintTable(Table& working, Table& printTable, Table& rubro, Table& srubro) {
    empty(printTable);
    // Catalog names as stored; the last catalog row of a key decides.
    std::map<long long, QString> categories;
    rubro.forEach([&](int, const Record& r) {
        categories[num(r, "NO_RUBRO")] = r.str(QStringLiteral("NOM_RUBRO"));
        return true;
    });
    // Keyed by category and type together, so type 1 of category 2 and type 1 of category 3 keep
    // separate names.
    std::map<std::pair<long long, long long>, QString> types;
    srubro.forEach([&](int, const Record& r) {
        types[{num(r, "NO_RUBRO"), num(r, "NO_SRUBRO")}] = r.str(QStringLiteral("NOM_SRUBRO"));
        return true;
    });
    const int nomRubro = printTable.def().fieldIndex(QStringLiteral("NOM_RUBRO"));
    const int nomSrubro = printTable.def().fieldIndex(QStringLiteral("NOM_SRUBRO"));
    working.forEach([&](int, const Record& w) {
        Record r = printTable.blank();
        // Copies by position, which needs both tables to have the same field order, as
        // workingListDef and printTableDef give them.
        for (int i = 0; i < r.size(); ++i) r.setAt(i, w.at(i));
        const long long category = num(w, "NO_RUBRO");
        // A category not in the catalog keeps the name copied from the working row, while a type
        // not found is blanked below.
        if (auto it = categories.find(category); it != categories.end()) r.setAt(nomRubro, it->second);
        auto t = types.find({category, num(w, "NO_SRUBRO")});
        r.setAt(nomSrubro, t == types.end() ? QString() : t->second);
        printTable.append(r);
        return true;
    });
}

}  // namespace inventory
