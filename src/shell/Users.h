#pragma once
// Users (USUARIO) and menu rights (CN_OPCIO).
//
// USUARIO: USUARIO (name as typed), CLAVE (stored password, see
// Passwords.h), CLAVE1 (rights string), NO_USUARIO (number). No index; rows
// are read in table order; deleted rows count nowhere.
// CN_OPCIO: one row per option; row k (live rows, table order, from 1) owns
// character k of every rights string. A row governs bar NO_BAR of popup
// NOM_BAR when NOM_BAR is not blank and NO_BAR > 0.

#include "data/Table.h"
#include "shell/Messages.h"

#include <QString>
#include <vector>

namespace shell {

// Record number of the first row whose trimmed, upper-cased name equals the
// trimmed, upper-cased `name`; 0 when none.
int findUser(data::Table& usuario, const QString& name);

// Record number of the first row of that name whose CLAVE verifies against
// the typed password; 0 when none. A row in the legacy form that verifies
// is rewritten in the hash form under the table lock (when the row still
// holds the value that verified).
int checkPassword(data::Table& usuario, const QString& name, const QString& password,
                  data::LockWait& wait);

// The number a new user gets: the highest NO_USUARIO of any row, deleted
// rows included, plus 1; 1 for an empty table. A number is never given twice.
int nextUserNumber(data::Table& usuario);

// Appends a user under the table lock (the name check repeated and the
// number read while the lock is held): name trimmed as typed, CLAVE in the
// hash form, CLAVE1 empty. Returns the new number, or 0 when the name is
// taken.
int addUser(data::Table& usuario, const QString& name, const QString& password,
            data::LockWait& wait);

// The checks and the append of the new-user screen: the refusal (text,
// title " ERROR !!! ", information icon, the field to focus: "nombre",
// "clave" or "confirma"), or no text when the user was added.
struct NewUserResult {
    Notice notice;          // empty text when added
    bool clearName = false; // the name box is emptied (name taken)
    int number = 0;         // the new user's number
};
NewUserResult createUser(data::Table& usuario, const QString& name, const QString& password,
                         const QString& confirmation, data::LockWait& wait);

// One option row of CN_OPCIO.
struct OptionRow {
    QString modulo;        // NOM_MODULO
    QString opcion;        // NOM_OPCION
    int modulos = 0;       // NO_MODULOS
    QString popup;         // NOM_BAR, trimmed
    int bar = 0;           // NO_BAR
    bool governs() const { return !popup.isEmpty() && bar > 0; }
};
std::vector<OptionRow> readOptions(data::Table& cnOpcio);

// Turns menu bars on and off; the main menu implements it.
class BarSwitch {
public:
    virtual ~BarSwitch() = default;
    // Popup names compare without regard to case. False when the menu has
    // no such bar.
    virtual bool setBarAllowed(const QString& popup, int bar, bool allowed) = 0;
};

// Applies rights string `rights` (trimmed) over the option rows: a row that
// governs a bar enables it when its character is "1" and disables it
// otherwise (also when the string is too short); the last row for a bar
// decides; rows that govern nothing are passed over.
void applyRights(const std::vector<OptionRow>& options, const QString& rights, BarSwitch& bars);

}  // namespace shell
