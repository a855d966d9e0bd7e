#pragma once
// What a picker lists: its columns, its fixed filter, the rows of a search,
// the refill of an asset screen's type list, and the chart-of-accounts
// search. Plain functions over open tables, apart from the widgets.

#include "data/Table.h"

#include <QString>
#include <utility>
#include <vector>

namespace dialogs {

// Window captions of the dialogs.
inline const QString kHint = QStringLiteral("Para seleccionar, <<DOBLE CLICK>> en la columna CÓDIGO");

// A column of a picker's list: header, field and display mask ("99999",
// "9999999999", "999", "999.99"; empty for text as stored, "L" for a
// logical field shown as a tick, "X" for one character, "9" for one digit).
struct Column {
    QString header;
    QString field;
    QString mask;
};

struct PickerSpec {
    QString name;                 // the dialog's own name, e.g. "af_bubicapoo"
    QString caption;              // window caption
    QString title;                // title label LBL_TIT_FORM
    QString hint = kHint;         // label beside the list; empty for none
    QString table;                // catalog read by name (when no table is handed over)
    std::vector<Column> columns;  // the first holds the code and chooses
    QString nameField;            // the field a search looks in
    std::vector<std::pair<QString, long long>> filter;  // fixed filter: field = number
    bool searchByName = false;    // a searched list comes in name order
    bool closeBox = true;         // the window has a close box (it gives "*")
    bool focusGrid = false;       // the focus starts in the list, not the search box
    bool formBase = true;         // built on the dialog form (else a plain modal form)

    const QString& codeField() const { return columns.front().field; }
};

// The rows a picker lists: the live rows of `source` within the fixed
// filter; with a search text (trimmed, upper-cased) only those whose trimmed,
// upper-cased name holds it anywhere. Ordered by code, a searched list of a
// `searchByName` picker by name (ties by code). Blank text: the full list.
std::vector<data::Record> pickerRows(data::Table& source, const PickerSpec& setup,
                                     const QString& search = {});

// A code as the dialogs return it: the whole number without blanks.
QString codeText(const data::Value& code);

// A cell of a list as the column's mask shows it.
QString cellText(const data::Value& v, const QString& mask);

// Empties an asset screen's type list and fills it with the types of
// `category` from AF_SRUBRO, in stored order. Returns the rows copied.
int refillTypeList(data::Table& typeList, data::Table& srubro, long long category);

// The members of the family.
PickerSpec categoryPicker();                      // af_brubro, af_brubro_tb
PickerSpec typePicker();                          // af_bsrubro, af_bsrubror, af_bsrubro_tb
PickerSpec cityPicker(long long unit);            // af_bnucleopoo
PickerSpec buildingPicker(long long unit, long long city);                       // af_bugralpoo
PickerSpec officePicker(long long unit, long long city, long long building);     // af_bubicapoo
PickerSpec divisionPicker();                      // af_bdivipoo
PickerSpec projectPicker();                       // af_bfinanpoo
PickerSpec personPicker(const QString& title = QStringLiteral("RESPONSABLE"));   // af_brespopoo
PickerSpec unitPicker();                          // af_bdistr_if

// The chart of accounts (cn_bctac). The starting list: every account whose
// trimmed code begins with `group`. A name search: the detail accounts
// (CLV "S") of the group whose trimmed, upper-cased name holds the term. A
// code search: the accounts of the group whose code holds the term and
// begins with the term's first character. Ordered by code.
std::vector<data::Record> accountRows(data::Table& pctas, const QString& group,
                                      const QString& nameTerm, const QString& codeTerm);
// A detail account ("S" in CLV).
bool isDetailAccount(const data::Record& r);

}  // namespace dialogs
