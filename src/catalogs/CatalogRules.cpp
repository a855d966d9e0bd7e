/*
 * Decides which codes a catalog may take and writes its rows. Each flat catalog is described by a
 * FlatCatalog, and the same add and rename routines serve them all by reading field names, limits
 * and texts from it. Both routines test the input first, then take the table lock and check the
 * table under it before writing; a refusal comes back as a SaveResult. The code limits come from
 * the asset register's fields, since the register has to hold the code too.
 */
#include "CatalogRules.h"

#include "data/FieldLimits.h"

namespace catalogs {

using data::Table;

shell::Notice codeTooWide(long long code, long long maxCode, const QString& title,
                          const QString& focus) {
    return {QStringLiteral("El Código %1 excede el máximo de %2 que admite el registro de "
                           "activos. No se puede adicionar ")
                .arg(code)
                .arg(maxCode),
            title, shell::Icon::Exclamation, focus};
}

// With allCode 99 and maxCode 999, next 99 becomes 100. With maxCode 99 nothing above it fits, so
// 99 is returned as it is and newCodeRefusal turns it down.
long long skipAllCode(long long next, long long maxCode, long long allCode) {
    return allCode > 0 && next == allCode && next < maxCode ? next + 1 : next;
}

std::optional<shell::Notice> newCodeRefusal(long long code, long long maxCode, long long allCode,
                                            const QString& title, const QString& focus) {
    // The width test alone would let this code by: with maxCode and allCode both 99, code 99 is
    // not above the maximum. Codes of 0 or less pass both tests, so addFlat refuses them before it
    // asks here.
    if (allCode > 0 && code == allCode)
        return shell::Notice{QStringLiteral("El Código %1 está reservado: en los reportes "
                                            "representa a todos (>>TODOS<<). No se puede "
                                            "adicionar ")
                                 .arg(code),
                             title, shell::Icon::Exclamation, focus};
    if (code > maxCode) return codeTooWide(code, maxCode, title, focus);
    return std::nullopt;
}

namespace {

// The eleven parameters are all strings, so a swapped pair still compiles. allCode stays 0,
// meaning no reserved code, unless the caller sets it afterwards.
FlatCatalog simple(const QString& screen, const QString& table, const QString& code,
                   const QString& name, const QString& tag, const QString& layout,
                   const QString& header, const QString& add, const QString& edit,
                   const QString& codeLabel, const QString& nameLabel) {
    FlatCatalog c;
    c.screen = screen;
    c.table = table;
    c.codeField = code;
    c.nameField = name;
    c.tag = tag;
    c.layout = layout;
    c.header = header;
    c.addTitle = add;
    c.editTitle = edit;
    c.codeLabel = codeLabel;
    c.nameLabel = nameLabel;
    // The limit is looked up under the catalog's own code field name, so AF_ITEMS has to carry a
    // field of that name.
    c.maxCode = data::fieldMaxInteger(QStringLiteral("AF_ITEMS"), code);
    c.addedText = QStringLiteral("     Datos ingresados  ");
    c.modifiedText = QStringLiteral("       Datos modificados  ");
    return c;
}

}  // namespace

// Built on the first call and kept for the rest of the run, so callers may hold the reference.
const FlatCatalog& unitCatalog() {
    static const FlatCatalog c = [] {
        FlatCatalog u = simple(
            "af_distr", "AF_DISTR", "NO_DISTR", "NOM_DISTR", "NO_DISTR", "AF_DISTR", "UNIDAD",
            "ADICIONAR U. EJECUTORA", "MODIFICAR U. EJECUTORA", "Código Unidad Ejecutora",
            "Nombre Unidad Ejecutora");
        u.allCode = allCode::kUnit;
        return u;
    }();
    return c;
}

const FlatCatalog& divisionCatalog() {
    static const FlatCatalog c = [] {
        FlatCatalog d = simple(
            "af_divi", "AF_DIVI", "NO_DIVI", "NOM_DIVI", "No_divi", "AF_Divi",
            "DIVISION o DEPARTAMENTO", "ADICIONAR DIVISION", "MODIFICAR DIVISION",
            "Código división (ó Depto.)", "Nombre  división (ó Depto.)");
        d.allCode = allCode::kDivision;
        return d;
    }();
    return c;
}

const FlatCatalog& projectCatalog() {
    static const FlatCatalog c = simple(
        "af_finan", "AF_FINAN", "NO_FINAN", "NOM_FINAN", "NO_FINAN", "AF_FINAN", "PROYECTO",
        "ADICIONAR PROYECTO", "MODIFICAR PROYECTO", "Código Unidad Ejecutora",
        "Nombre Unidad Ejecutora");
    return c;
}

const FlatCatalog& personCatalog() {
    static const FlatCatalog c = [] {
        FlatCatalog p = simple("af_respo", "AF_RESPO", "NO_RESPO", "NOM_RESPO", "NO_RESPO",
                               "AF_RESPO", "RESPONSABLE", "Adicionar", "Modificar",
                               "Código :", "Nombre :");
        // A non-empty extraField is what makes addFlat and renameFlat write the third value.
        p.extraField = QStringLiteral("CARGO");
        p.extraLabel = QStringLiteral("Cargo :");
        p.addedText = text::kAdded;
        p.modifiedText = text::kModified;
        return p;
    }();
    return c;
}

// Compares the whole row, so a change in a field the editor does not show counts as well. A recno
// of 0 is findCode's answer when the code is gone, and it counts as changed.
bool changedSince(Table& t, int recno, const data::Record* loaded) {
    if (!loaded) return false;
    if (!recno || t.isDeleted(recno)) return true;
    const data::Record now = t.read(recno);
    if (now.size() != loaded->size()) return true;
    for (int i = 0; i < now.size(); ++i)
        if (!(now.at(i) == loaded->at(i))) return true;
    return false;
}

shell::Notice changedElsewhere(const QString& title) {
    return {QStringLiteral("Este registro fue modificado en otra estación de trabajo mientras "
                           "usted lo editaba. No se guardaron sus cambios: cancele y vuelva a "
                           "editarlo para ver los datos actuales "),
            title, shell::Icon::Exclamation, {}};
}

QString refusalText(Refusal r) {
    switch (r) {
    case Refusal::NoCode: return text::kNoCode;
    case Refusal::NoName: return text::kNoName;
    case Refusal::Exists: return text::kExists;
    // None gives empty text, and CatalogScreen::accept shows no message for an empty notice.
    case Refusal::None: break;
    }
    return {};
}

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

// An unknown field, or one that is not of type 'C', leaves the text uncut. At width 30, a name of
// 35 characters keeps its first 30.
QString fitField(const Table& t, const QString& field, const QString& s) {
    int i = t.def().fieldIndex(field);
    if (i < 0) return s;
    const auto& f = t.def().fields[i];
    if (f.type != 'C') return s;
    return s.left(f.width);
}

long long nextCode(Table& t, const QString& codeField) { return data::nextNumber(t, codeField); }

long long proposeCode(Table& t, const FlatCatalog& c) {
    return skipAllCode(nextCode(t, c.codeField), c.maxCode, c.allCode);
}

std::optional<shell::Notice> addRefusal(Table& t, const FlatCatalog& c) {
    return newCodeRefusal(proposeCode(t, c), c.maxCode, c.allCode, text::kEntry);
}

int findCode(Table& t, const QString& codeField, long long code) {
    int found = 0;
    t.forEach([&](int recno, const data::Record& r) {
        if (r.num(codeField).toLongLong() == code) {
            found = recno;
            // Returning false ends the walk, so among rows with the same code the first one met is
            // the answer.
            return false;
        }
        return true;
    });
    return found;
}

SaveResult addFlat(Table& t, const FlatCatalog& c, long long code, const QString& name,
                   const QString& extra, data::LockWait& wait) {
    const shell::Icon info = shell::Icon::Information;
    if (code <= 0) return SaveResult::refused(Refusal::NoCode, text::kEntry, info, {});
    if (isBlank(name))
        return SaveResult::refused(Refusal::NoName, text::kEntry, info, focus::kName);
    if (auto refusal = newCodeRefusal(code, c.maxCode, c.allCode, text::kEntry))
        return SaveResult::refused(*refusal);

    int recno = 0;
    {
        // Look-up and append share one lock; otherwise two workstations could both find code 12
        // free and both append it.
        data::TableLock lock(t, wait);
        if (findCode(t, c.codeField, code) != 0)
            return SaveResult::refused(Refusal::Exists, text::kEntry, info, {});
        data::Record r = t.blank();
        r.set(c.codeField, data::Decimal(code));
        r.set(c.nameField, fitField(t, c.nameField, name));
        if (!c.extraField.isEmpty()) r.set(c.extraField, fitField(t, c.extraField, extra));
        recno = t.append(r);
        lock.release();
    }
    return SaveResult::done({c.addedText, text::kEntry, info, {}}, recno);
}

SaveResult renameFlat(Table& t, const FlatCatalog& c, long long code, const QString& name,
                      const QString& extra, data::LockWait& wait, const data::Record* loaded) {
    const shell::Icon info = shell::Icon::Information;
    if (code <= 0) return SaveResult::refused(Refusal::NoCode, text::kEntry, info, {});
    if (isBlank(name))
        return SaveResult::refused(Refusal::NoName, text::kEntry, info, focus::kName);

    int first = 0;
    {
        data::TableLock lock(t, wait);
        // findCode gives the first row with the code, so that row alone is compared with loaded,
        // although the loop below renames every match.
        if (changedSince(t, findCode(t, c.codeField, code), loaded))
            return SaveResult::refused(changedElsewhere(text::kModifiedTitle));
        std::vector<std::pair<QString, data::Value>> fields{
            {c.nameField, fitField(t, c.nameField, name)}};
        if (!c.extraField.isEmpty())
            fields.push_back({c.extraField, fitField(t, c.extraField, extra)});
        // With code 7 in records 4 and 9, met in that order, both get the new name and first stays
        // 4. replace is given just the name and the extra field, so the code is not among the
        // values written.
        for (int recno : t.scan()) {
            if (t.read(recno).num(c.codeField).toLongLong() != code) continue;
            t.replace(recno, fields);
            if (!first) first = recno;
        }
        lock.release();
    }
    return SaveResult::done({c.modifiedText, text::kModifiedTitle, info, {}}, first);
}

}  // namespace catalogs
