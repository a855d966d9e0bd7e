/*
 * Finds, verifies and adds users in the user table and turns a rights string into enabled and
 * disabled menu bars. Lookup, login and the duplicate check compare names through one key, so they
 * agree on what counts as the same name. createUser runs the form checks and hands over to
 * addUser, which looks for the name again under the table lock before it numbers and appends the
 * row. readOptions delivers the option rows in table order and applyRights pairs row i with
 * character i of the rights string, so nothing may reorder or filter the rows between the two.
 */
#include "Users.h"

#include "shell/Passwords.h"

#include <algorithm>

namespace shell {

using data::Table;
using data::TableLock;
using data::Value;

namespace {

const QString kName = QStringLiteral("USUARIO");
const QString kClave = QStringLiteral("CLAVE");
const QString kRights = QStringLiteral("CLAVE1");
const QString kNumber = QStringLiteral("NO_USUARIO");

// " ana " and "ANA" give the same key, "ANA".
QString key(const QString& name) { return name.trimmed().toUpper(); }

QString pad(int before, const QString& text, int after) {
    return QString(before, QLatin1Char(' ')) + text + QString(after, QLatin1Char(' '));
}

}  // namespace

int findUser(Table& usuario, const QString& name) {
    const QString wanted = key(name);
    int found = 0;
    usuario.forEach([&](int recno, const data::Record& r) {
        if (key(r.str(kName)) == wanted) {
            found = recno;
            return false;
        }
        return true;
    });
    return found;
}

int checkPassword(Table& usuario, const QString& name, const QString& password,
                  data::LockWait& wait) {
    const QString wanted = key(name);
    int found = 0;
    QString verified;
    usuario.forEach([&](int recno, const data::Record& r) {
        // A row of that name whose password fails does not end the scan; a later row of the same
        // name can still match.
        if (key(r.str(kName)) == wanted && verifyPassword(password, r.str(kClave))) {
            found = recno;
            verified = r.str(kClave);
            return false;
        }
        return true;
    });
    if (found && !isHashForm(verified)) {
        // No password stays in the reversible form once its owner logs in.
        const QString hashed = hashPassword(password);
        // The hash is made before the lock is taken, so other stations do not wait for it. Under
        // the lock the row is read again and rewritten only if CLAVE still holds the value that
        // verified, which keeps a password changed meanwhile. The login counts as successful
        // either way.
        TableLock lock(usuario, wait);
        if (!usuario.isDeleted(found) && usuario.value(found, kClave).toString() == verified)
            usuario.replace(found, {{kClave, Value(hashed)}});
        lock.release();
    }
    return found;
}

int nextUserNumber(Table& usuario) {
    // Deleted rows count too: their numbers stay on the rows that name them.
    int high = 0;
    // Numbers 1 and 4 with a deleted 7 give 8.
    const int count = usuario.recordCount();
    for (int recno = 1; recno <= count; ++recno)
        high = std::max(high, usuario.value(recno, kNumber).toInt());
    return high + 1;
}

int addUser(Table& usuario, const QString& name, const QString& password, data::LockWait& wait) {
    const QString hashed = hashPassword(password);
    TableLock lock(usuario, wait);
    // Another workstation may have filed the name since it was checked.
    if (findUser(usuario, name) != 0) return 0;
    // Read under the lock, so two stations adding at once cannot both arrive at the same number.
    const int number = nextUserNumber(usuario);
    data::Record r = usuario.blank();
    r.set(kName, Value(name.trimmed()));
    r.set(kClave, Value(hashed));
    r.set(kRights, Value(QString()));
    r.set(kNumber, Value(number));
    usuario.append(r);
    lock.release();
    return number;
}

NewUserResult createUser(Table& usuario, const QString& name, const QString& password,
                         const QString& confirmation, data::LockWait& wait) {
    const QString title = QStringLiteral(" ERROR !!! ");
    auto refuse = [&](const QString& text, const QString& focus) {
        NewUserResult r;
        r.notice = Notice{text, title, Icon::Information, focus};
        return r;
    };
    if (name.trimmed().isEmpty())
        return refuse(pad(8, QStringLiteral("Ingrese datos del usaurio"), 17), QStringLiteral("nombre"));
    if (password.trimmed().isEmpty())
        return refuse(pad(8, QStringLiteral("Ingrese contraseña"), 16), QStringLiteral("clave"));
    if (confirmation.trimmed().isEmpty())
        return refuse(pad(8, QStringLiteral("Ingrese confirmar contraseña"), 17),
                      QStringLiteral("confirma"));
    if (password.trimmed() != confirmation.trimmed())
        return refuse(QStringLiteral(" La confirmación de la contraseña no es igual a la  contraseña    "),
                      QStringLiteral("clave"));
    auto taken = [&] {
        NewUserResult r = refuse(pad(8, QStringLiteral("El usuario ya existe"), 17),
                                 QStringLiteral("nombre"));
        r.clearName = true;
        return r;
    };
    // Spares the hashing and the lock in the usual case; the check that decides is the one addUser
    // makes under the lock.
    if (findUser(usuario, name) != 0) return taken();
    NewUserResult done;
    done.number = addUser(usuario, name, password, wait);
    if (done.number == 0) return taken();  // filed meanwhile by another workstation
    return done;
}

std::vector<OptionRow> readOptions(Table& cnOpcio) {
    std::vector<OptionRow> out;
    // Rows that govern no bar are kept too, because the position in the result is the position in
    // the rights string.
    cnOpcio.forEach([&](int, const data::Record& r) {
        OptionRow o;
        o.modulo = r.str(QStringLiteral("NOM_MODULO"));
        o.opcion = r.str(QStringLiteral("NOM_OPCION"));
        o.modulos = r.get(QStringLiteral("NO_MODULOS")).toInt();
        o.popup = r.str(QStringLiteral("NOM_BAR")).trimmed();
        o.bar = r.get(QStringLiteral("NO_BAR")).toInt();
        out.push_back(o);
        return true;
    });
    return out;
}

void applyRights(const std::vector<OptionRow>& options, const QString& rights, BarSwitch& bars) {
    const QString r = rights.trimmed();
    for (std::size_t i = 0; i < options.size(); ++i) {
        const OptionRow& o = options[i];
        if (!o.governs()) continue;
        // With rights "101" and four governing options, rows 0 and 2 are allowed, row 1 is not,
        // and row 3 lies beyond the end and is refused. A skipped row still uses up its character,
        // since i counts every row.
        const bool allowed = static_cast<qsizetype>(i) < r.size() && r.at(i) == QLatin1Char('1');
        bars.setBarAllowed(o.popup, o.bar, allowed);
    }
}

}  // namespace shell
