#pragma once
// The stored forms of a user's password (USUARIO.CLAVE).
//
// A typed password is always taken trimmed and upper-cased (code page 1252
// letters, accented ones included) before it is stored or verified.
// - Hash form: libsodium crypto_pwhash_str (Argon2id, random salt), the
//   text "$argon2id$v=19$m=...,t=...,p=...$<salt>$<hash>" (under 128
//   characters). Every password the program stores takes this form.
// - Legacy form: rows stored before hold a text as long as the password,
//   each character shifted by an amount that depends on its position.
//   Such rows still verify; the login rewrites them in the hash form.

#include <QString>
#include <optional>

namespace shell {

// The password as it is stored and verified: trimmed, upper-cased.
QString normalizePassword(const QString& typed);

// The hash-form text for CLAVE of a typed password.
QString hashPassword(const QString& typed);

// True when `stored` is in the hash form (as opposed to the legacy form).
bool isHashForm(const QString& stored);

// The legacy form of a typed password; nullopt when a shifted character
// would leave the single-byte code range.
std::optional<QString> legacyForm(const QString& typed);

// True when the typed password verifies against a stored CLAVE, in either
// form.
bool verifyPassword(const QString& typed, const QString& stored);

// Code page 1252 code of a character (-1 when it has none) and back.
int cp1252Code(QChar c);
QChar cp1252Char(int code);

}  // namespace shell
