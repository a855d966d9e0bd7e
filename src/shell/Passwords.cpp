/*
 * Turns a typed password into its stored text and checks a typed one against it. Each path goes
 * through normalizePassword first, so that storing and verifying see the same characters.
 * verifyPassword then chooses by the prefix of the stored text: libsodium's Argon2 check, or a
 * comparison with what legacyForm builds. The code page functions give legacyForm its byte
 * arithmetic and normalizePassword its test for capitals.
 */
#include "Passwords.h"

#include <QByteArray>
#include <sodium.h>
#include <stdexcept>

namespace shell {

namespace {

// Characters of code page 1252 at 0x80..0x9F (0 where the code page has
// none; those bytes map to the control character of the same number).
const char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void ensureSodium() {
    // The static runs sodium_init once for the process; a failure is remembered, and each later
    // call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

int cp1252Code(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    // U+20AC gives 0x80 and U+0081, an empty slot, gives 0x81; U+0080 gives -1, because its slot
    // holds another character.
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u || (kHigh[i] == 0 && u == 0x80 + i)) return 0x80 + i;
    return -1;
}

QChar cp1252Char(int code) {
    if (code < 0 || code > 0xFF) return QChar();
    if (code >= 0x80 && code < 0xA0 && kHigh[code - 0x80] != 0) return QChar(kHigh[code - 0x80]);
    return QChar(static_cast<char16_t>(code));
}

QString normalizePassword(const QString& typed) {
    QString s = typed.trimmed();
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        // Upper-case within the code page: a letter whose capital the code
        // page lacks (or that has no single capital) stays as it is.
        QString up = QString(c).toUpper();
        // "ß" turns into two letters and "µ" into a Greek capital outside the page, so both stay;
        // "ÿ" becomes "Ÿ", code 0x9F.
        if (up.size() == 1 && cp1252Code(up.at(0)) >= 0 && cp1252Code(c) >= 0)
            out += up.at(0);
        else
            out += c;
    }
    return out;
}

QString hashPassword(const QString& typed) {
    ensureSodium();
    const QByteArray pw = normalizePassword(typed).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isHashForm(const QString& stored) {
    return stored.trimmed().startsWith(QLatin1String("$argon2"));
}

std::optional<QString> legacyForm(const QString& typed) {
    const QString p = normalizePassword(typed);
    const int n = static_cast<int>(p.size());
    QString out;
    out.reserve(n);
    for (int m = 1; m <= n; ++m) {
        int code = cp1252Code(p.at(m - 1));
        if (code < 0) return std::nullopt;
        int s = ((n - m + 1) % 2 == 0) ? 1 : -1;
        // For n = 3 the shifts are 1, 3 and 5, so "ABC" becomes "BEH". A shift lies between 1 and
        // 2n - 1.
        code += n + s * (n + 1 - 2 * m);
        if (code < 0 || code > 0xFF) return std::nullopt;
        out += cp1252Char(code);
    }
    return out;
}

bool verifyPassword(const QString& typed, const QString& stored) {
    const QString value = stored.trimmed();
    if (isHashForm(value)) {
        ensureSodium();
        const QByteArray pw = normalizePassword(typed).toUtf8();
        const QByteArray h = value.toLatin1();
        return crypto_pwhash_str_verify(h.constData(), pw.constData(),
                                        static_cast<unsigned long long>(pw.size())) == 0;
    }
    // The legacy form of an empty password is empty and would match an empty stored value.
    if (normalizePassword(typed).isEmpty()) return false;
    std::optional<QString> legacy = legacyForm(typed);
    return legacy && *legacy == value;
}

}  // namespace shell
