/*
 * Keeps the rules for places nested in up to four levels, one table per level, where a record
 * carries the numbers and names of its parents beside its own. A Hierarchy of depth d edits the
 * table of level d, and a place is identified by its d + 1 numbers from the top down. Nearly every
 * method rests on matches, which compares the leading numbers of that key. Adding and renaming
 * check the input first, then take the table lock and look at the stored records again before
 * writing.
 */
#include "HierarchyRules.h"

#include "data/FieldLimits.h"

#include <algorithm>

namespace catalogs {

using data::Record;
using data::Table;

namespace {
// These arrays share one index, the level, with 0 at the top. The combo and copy-box names stop at
// level 2 because the deepest editor, at level 3, has three parents.
const char* const kTables[] = {"AF_DISTR", "AF_NUCLEO", "AF_UGRAL", "AF_UBICA"};
const char* const kNumbers[] = {"NO_DISTR", "NO_NUCLEO", "NO_UGRAL", "NO_UBICA"};
const char* const kNames[] = {"NOM_DISTR", "NOM_NUCLEO", "NOM_UGRAL", "NOM_UBICA"};
const char* const kCombos[] = {"cmbnom_Distr", "cmbnom_Nucleo", "cmbnom_Ugral"};
const char* const kCopies[] = {"TxtNom_Distr", "TxtNom_Nucleo", "TxtNom_Ugral"};
const QString kInput = QStringLiteral("Ingreso de datos");
const QString kEditTitle = QStringLiteral("Modificacion de Datos");
}  // namespace

// The clamp keeps depth_ inside the arrays above: 0 becomes 1 and 5 becomes 3.
Hierarchy::Hierarchy(int depth) : depth_(std::clamp(depth, 1, 3)) {}

QString Hierarchy::levelTable(int level) { return QString::fromLatin1(kTables[level]); }
QString Hierarchy::numberField(int level) { return QString::fromLatin1(kNumbers[level]); }
QString Hierarchy::nameField(int level) { return QString::fromLatin1(kNames[level]); }
QString Hierarchy::comboName(int level) { return QString::fromLatin1(kCombos[level]); }
QString Hierarchy::copyBoxName(int level) { return QString::fromLatin1(kCopies[level]); }

QString Hierarchy::missingParentOnAdd(int level) const {
    if (level == 0) return QStringLiteral("Seleccione Unidad ");
    // The building editor calls the city by its old name.
    if (level == 1)
        return depth_ == kBuilding ? QStringLiteral("Seleccione Nucleo ")
                                   : QStringLiteral("Seleccione Ciudad ");
    return QStringLiteral("Seleccione Edificio ");
}

QString Hierarchy::missingParentOnEdit(int level) const {
    if (level == 0) return QStringLiteral("No existe Unidad ");
    if (level == 1)
        return depth_ == kBuilding ? QStringLiteral("No existe  Nucleo ")
                                   : QStringLiteral("No existe  Ciudad ");
    return QStringLiteral("No existe  Edificio ");
}

// Compares the first numbers of the key, level by level. With zero levels each record matches;
// otherwise the vector must hold at least that many numbers, since its length is not checked.
static bool matches(const Record& r, int levels, const std::vector<long long>& numbers) {
    for (int i = 0; i < levels; ++i)
        if (r.num(Hierarchy::numberField(i)).toLongLong() != numbers[i]) return false;
    return true;
}

bool Hierarchy::underParents(const Record& r, const std::vector<long long>& parents) const {
    return matches(r, depth_, parents);
}

// Lists the places of one level under the given parents. For level 1 with parents {3}, it takes
// the records whose NO_DISTR is 3 and returns both their numbers and names, parent first.
std::vector<Place> Hierarchy::choices(Table& t, int level,
                                      const std::vector<long long>& parentNumbers) {
    std::vector<Place> out;
    t.forEach([&](int, const Record& r) {
        if (!matches(r, level, parentNumbers)) return true;
        Place p;
        for (int i = 0; i <= level; ++i) {
            p.numbers.push_back(r.num(numberField(i)).toLongLong());
            p.names.push_back(r.str(nameField(i)).trimmed());
        }
        out.push_back(std::move(p));
        return true;
    });
    // Level 0 stays in the table's own order. Below it the parents are equal in all results, so
    // comparing the last number is enough.
    if (level > 0)
        std::stable_sort(out.begin(), out.end(), [level](const Place& a, const Place& b) {
            return a.numbers[level] < b.numbers[level];
        });
    return out;
}

// Goes one past the highest number under the same parents and does not fill gaps: 1, 2 and 5 give
// 6, and no records give 1. skipAllCode then adjusts this for the reserved code and the maximum.
// Nothing is locked, so add checks the number again.
long long Hierarchy::propose(Table& own, const std::vector<long long>& parentNumbers) const {
    long long high = 0;
    const QString field = numberField(depth_);
    own.forEach([&](int, const Record& r) {
        if (underParents(r, parentNumbers)) high = std::max(high, r.num(field).toLongLong());
        return true;
    });
    return skipAllCode(high + 1, maxNumber(), allCode::kPlace);
}

// Returns the record number of the first match, or 0 when there is none; the key needs depth_ + 1
// numbers. Returning false from the callback ends the scan.
int Hierarchy::find(Table& own, const std::vector<long long>& key) const {
    int found = 0;
    own.forEach([&](int recno, const Record& r) {
        if (matches(r, depth_ + 1, key)) {
            found = recno;
            return false;
        }
        return true;
    });
    return found;
}

// Replaces the parent names stored in the row with those in the parent tables. Where a table is
// null or has no matching record, the stored copy stays.
void Hierarchy::currentParentNames(const std::vector<Table*>& parents, Record& row) const {
    std::vector<long long> key;
    for (int level = 0; level < depth_ && level < static_cast<int>(parents.size()); ++level) {
        // Added even when this level's table is null, because the next level is matched on the
        // whole key so far.
        key.push_back(row.num(numberField(level)).toLongLong());
        if (!parents[level]) continue;
        const QString field = nameField(level);
        parents[level]->forEach([&](int, const Record& p) {
            if (!matches(p, level + 1, key)) return true;
            row.set(field, p.str(field));
            return false;
        });
    }
}

std::vector<Place> Hierarchy::listRows(Table& own, int nameWidth,
                                       const std::vector<Table*>& parents) const {
    std::vector<Place> out;
    own.forEach([&](int, const Record& row) {
        // The names are refreshed in a copy, so listing never changes the stored record.
        Record r = row;
        if (!parents.empty()) currentParentNames(parents, r);
        Place p;
        for (int i = 0; i <= depth_; ++i) {
            p.numbers.push_back(r.num(numberField(i)).toLongLong());
            p.names.push_back(r.str(nameField(i)).left(nameWidth));
        }
        out.push_back(std::move(p));
        return true;
    });
    // Vectors compare number by number from the top: {1, 2, 9} comes before {1, 3, 1}, which keeps
    // the children of one parent together.
    std::stable_sort(out.begin(), out.end(),
                     [](const Place& a, const Place& b) { return a.numbers < b.numbers; });
    return out;
}

// The limit comes from the AF_ITEMS field and not from the place's own table, so that a number
// accepted here also fits where items refer to it.
long long Hierarchy::maxNumber() const {
    return data::fieldMaxInteger(QStringLiteral("AF_ITEMS"), numberField(depth_));
}

// Checks go from the top parent down, then number, name and code range, and the first failure is
// the one reported. A missing parent also returns the name of its combo.
SaveResult Hierarchy::add(Table& own, const std::vector<Choice>& parents, long long number,
                          const QString& name, data::LockWait& wait) const {
    const shell::Icon info = shell::Icon::Information;
    for (int level = 0; level < depth_; ++level)
        if (level >= static_cast<int>(parents.size()) || !parents[level].chosen)
            return SaveResult::refused(
                {missingParentOnAdd(level), kInput, shell::Icon::None, comboName(level)});
    if (number <= 0) return SaveResult::refused(Refusal::NoCode, text::kEntry, info, {});
    if (isBlank(name))
        return SaveResult::refused(Refusal::NoName, text::kEntry, info, focus::kName);
    if (auto refusal = newCodeRefusal(number, maxNumber(), allCode::kPlace, text::kEntry))
        return SaveResult::refused(*refusal);

    std::vector<long long> key;
    for (int level = 0; level < depth_; ++level) key.push_back(parents[level].number);
    key.push_back(number);

    int recno = 0;
    {
        // The search for a duplicate and the append share one hold of the lock; otherwise two
        // workstations could both find the number free and add it twice.
        data::TableLock lock(own, wait);
        if (find(own, key) != 0)
            return SaveResult::refused(Refusal::Exists, text::kEntry, info, {});
        Record r = own.blank();
        for (int level = 0; level < depth_; ++level) {
            r.set(numberField(level), data::Decimal(parents[level].number));
            // The parent's name is stored as a copy, cut to suit this table's field rather than
            // the parent's.
            r.set(nameField(level), fitField(own, nameField(level), parents[level].name.trimmed()));
        }
        r.set(numberField(depth_), data::Decimal(number));
        r.set(nameField(depth_), fitField(own, nameField(depth_), name));
        recno = own.append(r);
        lock.release();
    }
    return SaveResult::done({text::kAdded, text::kEntry, info, {}}, recno);
}

// Changes the name alone; numbers and parent copies stay as they are. Copies of this name in the
// tables of lower levels are not touched here, and listRows shows the new name there when it is
// given the parent tables.
SaveResult Hierarchy::rename(Table& own, const std::vector<long long>& key,
                             const std::vector<QString>& parentCopies, const QString& name,
                             data::LockWait& wait, const data::Record* loaded) const {
    const shell::Icon info = shell::Icon::Information;
    for (int level = 0; level < depth_; ++level)
        if (level >= static_cast<int>(parentCopies.size()) || parentCopies[level].trimmed().isEmpty())
            return SaveResult::refused(
                {missingParentOnEdit(level), kEditTitle, shell::Icon::None, {}});
    // The key must reach the place's own number: at depth 2 that means three numbers, the last
    // above zero. This also guards the matches calls below from reading past the vector.
    if (static_cast<int>(key.size()) <= depth_ || key[depth_] <= 0)
        return SaveResult::refused(
            {QStringLiteral("No existe el Código "), kEditTitle, info, {}});
    if (isBlank(name))
        return SaveResult::refused(Refusal::NoName, kEditTitle, info, focus::kName);

    int first = 0;
    {
        data::TableLock lock(own, wait);
        // Compared under the lock, so no other workstation can change the record between this
        // check and the write.
        if (changedSince(own, find(own, key), loaded))
            return SaveResult::refused(changedElsewhere(kEditTitle));
        const QString value = fitField(own, nameField(depth_), name);
        // Each record with the same key gets the new name, not just the first, so duplicates stay
        // alike. The first one's record number is returned.
        for (int recno : own.scan()) {
            if (!matches(own.read(recno), depth_ + 1, key)) continue;
            own.replace(recno, {{nameField(depth_), value}});
            if (!first) first = recno;
        }
        lock.release();
    }
    return SaveResult::done({text::kModified, text::kModifiedTitle, info, {}}, first);
}

}  // namespace catalogs
