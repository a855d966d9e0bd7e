/*
 * Builds picker descriptions and selects the rows that a picker or an account search lists. A
 * PickerSpec made by one of the functions below says which table, columns and filter apply;
 * pickerRows reads it against an open table, and cellText turns a value of a row into display text
 * by the column's mask. The first column must be the code, because the sort order comes from it.
 * The row functions return vectors of their own and leave the source alone; refillTypeList is the
 * one that changes a table.
 */
#include "PickerRules.h"
#include "shell/Look.h"

#include <algorithm>

namespace dialogs {

using data::Record;
using data::Table;

namespace {

// Codes are compared as whole numbers, so 9 sorts before 10, which a text comparison would
// reverse.
long long number(const Record& r, const QString& field) { return r.num(field).toLongLong(); }

// Both sides of a name comparison must go through this, so that " Norte" in a row matches a typed
// "norte ".
QString folded(const QString& s) { return s.trimmed().toUpper(); }

}  // namespace

// Filters first, then sorts the collected rows. The spec needs at least one column, since
// codeField() takes the front of the list. Blank search text folds to an empty term, which
// switches off both the name test and the name order.
std::vector<Record> pickerRows(Table& source, const PickerSpec& setup, const QString& search) {
    const QString term = folded(search);
    const QString& code = setup.codeField();
    std::vector<Record> rows;
    source.forEach([&](int, const Record& r) {
        // All pairs must match; an empty filter lets each record through. Returning true here only
        // leaves the record out and does not end the walk.
        for (const auto& [field, value] : setup.filter)
            if (number(r, field) != value) return true;
        if (!term.isEmpty() && !folded(r.str(setup.nameField)).contains(term)) return true;
        rows.push_back(r);
        return true;
    });
    // Both conditions count: a searchByName picker opened without a search still lists by code.
    // The stable sort keeps rows with equal keys in the order they were read.
    if (!term.isEmpty() && setup.searchByName) {
        std::stable_sort(rows.begin(), rows.end(), [&](const Record& a, const Record& b) {
            const QString na = folded(a.str(setup.nameField)), nb = folded(b.str(setup.nameField));
            // QString's < compares character codes, not dictionary order, so "ÁREA" comes after
            // "ZONA".
            if (na != nb) return na < nb;
            return number(a, code) < number(b, code);
        });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [&](const Record& a, const Record& b) {
            return number(a, code) < number(b, code);
        });
    }
    return rows;
}

// A text code keeps its leading zeros: " 007 " gives "007", while a numeric 7 gives "7".
QString codeText(const data::Value& code) {
    if (code.isString()) return code.toString().trimmed();
    return QString::number(code.toDecimal().toLongLong());
}

// Tests run from the special masks to the numeric ones. The number of nines sets no limit: a code
// of six digits under "99999" is shown whole.
QString cellText(const data::Value& v, const QString& mask) {
    if (mask.isEmpty()) return v.toString().trimmed();
    // A logical column has no text of its own; the empty string leaves the cell free for the tick.
    if (mask == QLatin1String("L")) return {};
    if (mask == QLatin1String("X")) return v.toString().left(1);
    const int point = mask.indexOf(QLatin1Char('.'));
    // Decimals are the characters after the point: "999.99" has size 6 and its point at 3, so 6 -
    // 3 - 1 = 2.
    if (point >= 0) return v.toDecimal().toString(mask.size() - point - 1);
    return QString::number(v.toDecimal().toLongLong());
}

// The old rows go before the copy starts, so typeList and srubro must be different tables, or the
// types would be lost before they are read.
int refillTypeList(Table& typeList, Table& srubro, long long category) {
    // Zap is kept for a table held exclusively; a shared one has its rows marked deleted one at a
    // time.
    if (typeList.isExclusive()) {
        typeList.zap();
    } else {
        for (int recno : typeList.scan()) typeList.markDeleted(recno);
    }
    int copied = 0;
    srubro.forEach([&](int, const Record& r) {
        if (number(r, QStringLiteral("NO_RUBRO")) != category) return true;
        typeList.append(r);
        ++copied;
        return true;
    });
    return copied;
}

namespace {

// Shared base of the code-and-name pickers. It sets no filter and keeps the PickerSpec defaults
// for the rest, so callers change only what differs.
PickerSpec plainCode(const QString& name, const QString& title, const QString& table,
                     const QString& code, const QString& nameField) {
    PickerSpec s;
    s.name = name;
    s.caption = shell::moduleCaption();
    s.title = title;
    s.table = table;
    // The code column has to stay first: codeField() reads it from there.
    s.columns = {{QStringLiteral("CÓDIGO"), code, QStringLiteral("99999")},
                 {QStringLiteral("NOMBRE"), nameField, {}}};
    s.nameField = nameField;
    return s;
}

}  // namespace

PickerSpec categoryPicker() {
    PickerSpec s;
    s.name = QStringLiteral("af_brubro");
    s.caption = shell::productModuleCaption();
    s.title = QStringLiteral("BUSCAR RUBRO CONTABLE");
    s.table = QStringLiteral("AF_RUBRO");
    s.columns = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("NO_RUBRO"), QStringLiteral("9999999999")},
        {QStringLiteral("NOMBRE RUBRO CONTABLE"), QStringLiteral("NOM_RUBRO"), {}},
        {QStringLiteral("VIDA UTIL"), QStringLiteral("VIDAUTIL"), QStringLiteral("999")},
        {QStringLiteral("COEFICIENTE %"), QStringLiteral("COEFICIENT"), QStringLiteral("999.99")},
        {QStringLiteral("DEPRECIA"), QStringLiteral("DEPRECIAR"), QStringLiteral("L")},
        {QStringLiteral("ACTUALIZA"), QStringLiteral("ACTUALIZAR"), QStringLiteral("L")},
    };
    s.nameField = QStringLiteral("NOM_RUBRO");
    s.closeBox = false;
    s.formBase = false;
    return s;
}

// No filter on NO_RUBRO is set, so the list shows the types of all categories in the table it is
// given; a table filled by refillTypeList holds just one.
PickerSpec typePicker() {
    PickerSpec s;
    s.name = QStringLiteral("af_bsrubro");
    s.caption = shell::productModuleCaption();
    s.title = QStringLiteral("BUSCAR TIPO DE BIEN");
    s.hint = QStringLiteral("Para seleccionar, <<DOBLE CLICK>> en la columna CÓDIGO TIPO DE BIEN");
    s.table = QStringLiteral("AF_SRUBRO");
    s.columns = {
        {QStringLiteral("  CÓDIGO   TIPO DE BIEN"), QStringLiteral("NO_SRUBRO"), QStringLiteral("99999")},
        {QStringLiteral("TIPO DE BIEN"), QStringLiteral("NOM_SRUBRO"), {}},
        {QStringLiteral("CODIGO RUBRO"), QStringLiteral("NO_RUBRO"), QStringLiteral("9999999999")},
        {QStringLiteral("RUBRO CONTABLE"), QStringLiteral("NOM_RUBRO"), {}},
    };
    s.nameField = QStringLiteral("NOM_SRUBRO");
    s.closeBox = false;
    s.formBase = false;
    return s;
}

// The unit is matched literally: 0 looks for rows with NO_DISTR 0 and does not mean all units.
PickerSpec cityPicker(long long unit) {
    PickerSpec s = plainCode(QStringLiteral("af_bnucleopoo"), QStringLiteral("CIUDAD"),
                             QStringLiteral("AF_NUCLEO"), QStringLiteral("NO_NUCLEO"),
                             QStringLiteral("NOM_NUCLEO"));
    s.filter = {{QStringLiteral("NO_DISTR"), unit}};
    return s;
}

PickerSpec buildingPicker(long long unit, long long city) {
    PickerSpec s = plainCode(QStringLiteral("af_bugralpoo"), QStringLiteral("EDIFICIO"),
                             QStringLiteral("AF_UGRAL"), QStringLiteral("NO_UGRAL"),
                             QStringLiteral("NOM_UGRAL"));
    // Both numbers are needed, so that city 2 of unit 1 is not mixed with city 2 of unit 3.
    s.filter = {{QStringLiteral("NO_DISTR"), unit}, {QStringLiteral("NO_NUCLEO"), city}};
    return s;
}

PickerSpec officePicker(long long unit, long long city, long long building) {
    PickerSpec s = plainCode(QStringLiteral("af_bubicapoo"), QStringLiteral("UBICACION"),
                             QStringLiteral("AF_UBICA"), QStringLiteral("NO_UBICA"),
                             QStringLiteral("NOM_UBICA"));
    s.filter = {{QStringLiteral("NO_DISTR"), unit},
                {QStringLiteral("NO_NUCLEO"), city},
                {QStringLiteral("NO_UGRAL"), building}};
    // With a search, office 7 "ARCHIVO" comes before office 3 "BODEGA"; without one, 3 comes
    // first.
    s.searchByName = true;
    return s;
}

PickerSpec divisionPicker() {
    return plainCode(QStringLiteral("af_bdivipoo"), QStringLiteral("DIVISION"),
                     QStringLiteral("AF_DIVI"), QStringLiteral("NO_DIVI"),
                     QStringLiteral("NOM_DIVI"));
}

PickerSpec projectPicker() {
    return plainCode(QStringLiteral("af_bfinanpoo"), QStringLiteral("PROYECTO"),
                     QStringLiteral("AF_FINAN"), QStringLiteral("NO_FINAN"),
                     QStringLiteral("NOM_FINAN"));
}

PickerSpec personPicker(const QString& title) {
    PickerSpec s = plainCode(QStringLiteral("af_brespopoo"), title, QStringLiteral("AF_RESPO"),
                             QStringLiteral("NO_RESPO"), QStringLiteral("NOM_RESPO"));
    // Added at the end so the code remains the first column. The search still looks at NOM_RESPO
    // alone.
    s.columns.push_back({QStringLiteral("CARGO"), QStringLiteral("CARGO"), {}});
    return s;
}

PickerSpec unitPicker() {
    PickerSpec s = plainCode(QStringLiteral("af_bdistr_if"), QStringLiteral("UNIDAD"),
                             QStringLiteral("AF_DISTR"), QStringLiteral("NO_DISTR"),
                             QStringLiteral("NOM_DISTR"));
    // Replaces two of plainCode's settings; the close box stays, unlike in categoryPicker and
    // typePicker.
    s.caption = shell::productModuleCaption();
    s.formBase = false;
    return s;
}

bool isDetailAccount(const Record& r) {
    return r.str(QStringLiteral("CLV")).trimmed() == QLatin1String("S");
}

// The group test applies in each case. A name term takes precedence: when both terms are filled,
// the code term is ignored. With both blank, the whole group is returned, summary accounts
// included.
std::vector<Record> accountRows(Table& pctas, const QString& group, const QString& nameTerm,
                                const QString& codeTerm) {
    const QString g = group.trimmed();
    const QString name = folded(nameTerm), code = folded(codeTerm);
    std::vector<Record> rows;
    pctas.forEach([&](int, const Record& r) {
        const QString c = r.str(QStringLiteral("CODIGO")).trimmed();
        if (!c.startsWith(g)) return true;
        if (!name.isEmpty()) {
            if (!isDetailAccount(r) || !folded(r.str(QStringLiteral("NOMBRE"))).contains(name))
                return true;
        } else if (!code.isEmpty()) {
            // For the term "10", "1102" passes, while "2101" holds "10" but starts with 2 and is
            // dropped. The term is not empty here, so left(1) has a character.
            if (!c.toUpper().contains(code) || !c.toUpper().startsWith(code.left(1))) return true;
        }
        rows.push_back(r);
        return true;
    });
    // Codes are sorted as text, so "11" comes before "2" and an account is followed by the longer
    // codes that extend it.
    std::stable_sort(rows.begin(), rows.end(), [](const Record& a, const Record& b) {
        return a.str(QStringLiteral("CODIGO")) < b.str(QStringLiteral("CODIGO"));
    });
    return rows;
}

}  // namespace dialogs
