#pragma once
// Checks, numbering and writes of the catalogs whose rows are a numeric code
// and a name (units, divisions, projects, responsible persons), and the
// pieces every catalog editor shares: the result of a save and the texts.

#include "data/Table.h"
#include "shell/Messages.h"

#include <QString>
#include <optional>

namespace catalogs {

// The refusals a caller may put in its own words (a quick-add), told by
// kind rather than by their text.
enum class Refusal {
    None,    // saved, or a refusal of no listed kind
    NoCode,  // text::kNoCode
    NoName,  // text::kNoName
    Exists,  // text::kExists: the key is taken
};
QString refusalText(Refusal r);

// What a save returns: saved (with its confirmation) or refused (with the
// message, its title, icon and the control that takes the focus, and its
// kind when it is one of the listed ones).
struct SaveResult {
    bool saved = false;
    shell::Notice notice;
    int recno = 0;  // the row written (an addition) or the first row renamed
    Refusal refusal = Refusal::None;

    static SaveResult refused(shell::Notice n) { return {false, std::move(n), 0, Refusal::None}; }
    // A refusal of a listed kind, in that kind's text.
    static SaveResult refused(Refusal why, QString title, shell::Icon icon, QString focus = {}) {
        return {false, {refusalText(why), std::move(title), icon, std::move(focus)}, 0, why};
    }
    static SaveResult done(shell::Notice n, int recno) { return {true, std::move(n), recno, Refusal::None}; }
};

// Object names of the panel controls that refusals send the focus to.
namespace focus {
inline const QString kCode = QStringLiteral("txtno_NCAMPO");
inline const QString kName = QStringLiteral("txtnom_CCAMPO");
inline const QString kExtra = QStringLiteral("txtnom_CCAMPO1");
}  // namespace focus

namespace text {
inline const QString kEntry = QStringLiteral("Entra de datos");
inline const QString kModifiedTitle = QStringLiteral("modificación de datos");
inline const QString kNoCode = QStringLiteral("Ingrese el Código ");
inline const QString kNoName = QStringLiteral("Ingrese el nombre ");
inline const QString kExists = QStringLiteral("Código  ya existente ");
inline const QString kAdded = QStringLiteral("Datos ingresados  ");
inline const QString kModified = QStringLiteral("Datos modificados  ");
inline const QString kNotFound = QStringLiteral("Codigo no encontrado");
}  // namespace text

// Refusal of a proposed code wider than the asset register keeps it.
shell::Notice codeTooWide(long long code, long long maxCode, const QString& title,
                          const QString& focus = {});

// The report screens add to their lists a row that stands for every row of
// a catalog (">>TODOS<<", "<<TODO>>") under a code of its own: 99 for units,
// divisions and categories, 9999 for cities, buildings and offices. A row
// of the catalog never takes that code, or a report of it would list the
// whole catalog. 0: the catalog has no such code.
namespace allCode {
constexpr long long kUnit = 99, kDivision = 99, kCategory = 99, kPlace = 9999;
}
// The code proposed for a new row: the highest code plus 1 (`next`), past
// the "all" code when that is the one it would take and a code above it fits.
long long skipAllCode(long long next, long long maxCode, long long allCode);
// The refusal of a code for a new row: the "all" code, or a code wider than
// the register holds; none when the code can be taken.
std::optional<shell::Notice> newCodeRefusal(long long code, long long maxCode, long long allCode,
                                            const QString& title, const QString& focus = {});

// A catalog of a code and a name (and, for persons, a position).
struct FlatCatalog {
    QString screen;      // "af_distr"
    QString table;       // "AF_DISTR"
    QString codeField;   // "NO_DISTR"
    QString nameField;   // "NOM_DISTR"
    QString tag;         // the code tag
    QString layout;      // report layout name
    QString header, addTitle, editTitle, codeLabel, nameLabel;
    QString extraField, extraLabel;  // the position of a person; empty elsewhere
    long long maxCode = 0;  // the widest code the asset register holds (its field of the code's name)
    long long allCode = 0;  // the reports' code for every row (allCode::)
    QString addedText, modifiedText;
    int codeDigits = 5;  // digits the list shows
};

const FlatCatalog& unitCatalog();       // af_distr
const FlatCatalog& divisionCatalog();   // af_divi
const FlatCatalog& projectCatalog();    // af_finan
const FlatCatalog& personCatalog();     // af_respo

// An edit's save re-reads, under the lock, the row the editor loaded at
// "Editar": when another workstation changed it (or it is gone), the save
// says so and writes nothing. `loaded` null: no such check.
bool changedSince(data::Table& t, int recno, const data::Record* loaded);
shell::Notice changedElsewhere(const QString& title);

// True for empty text or text of blanks only.
bool isBlank(const QString& s);
// Text cut to the width of a character field of the table.
QString fitField(const data::Table& t, const QString& field, const QString& s);
// Highest code among the live rows plus 1; 1 for an empty table.
long long nextCode(data::Table& t, const QString& codeField);
// The code a new row of the catalog gets: nextCode, past the "all" code.
long long proposeCode(data::Table& t, const FlatCatalog& c);
// Refusal of "Adicionar" when the catalog has no code left; none otherwise.
std::optional<shell::Notice> addRefusal(data::Table& t, const FlatCatalog& c);
// First live row whose code is `code`; 0 when none.
int findCode(data::Table& t, const QString& codeField, long long code);

// "Aceptar" of a flat catalog. Adding: the tests in order, the key look-up
// and the append while the table lock is held. Editing: renames every row
// with the code.
SaveResult addFlat(data::Table& t, const FlatCatalog& c, long long code, const QString& name,
                   const QString& extra, data::LockWait& wait);
SaveResult renameFlat(data::Table& t, const FlatCatalog& c, long long code,
                      const QString& name, const QString& extra, data::LockWait& wait,
                      const data::Record* loaded = nullptr);

}  // namespace catalogs
