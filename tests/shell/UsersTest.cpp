// Users: both password forms, user lookup and numbering, rights application.
#include "ShellFixture.h"
#include "shell/Passwords.h"
#include "shell/Users.h"

#include <gtest/gtest.h>
#include <map>

using namespace shell;
using shelltest::row;
using shelltest::YearFolder;

namespace {

// The legacy form straight from its rule: for a password of n characters,
// the character at position m moves by n + s * (n + 1 - 2m), s = +1 when
// n - m + 1 is even and -1 when it is odd. Plain ASCII passwords only.
QString legacyByRule(const QString& upper) {
    // The shift depends on the length n as well as on the position, and lies between 1 and 2n - 1.
    const int n = static_cast<int>(upper.size());
    QString out;
    for (int m = 1; m <= n; ++m) {
        // For PW12, n is 4 and the signs run +, -, +, -. The shifts are 4+3=7, 4-1=3, 4-1=3 and
        // 4+3=7, which gives WZ49.
        const int s = (n - m + 1) % 2 == 0 ? 1 : -1;
        out += QChar(upper.at(m - 1).unicode() + n + s * (n + 1 - 2 * m));
    }
    return out;
}

// Keeps the last setting made for each popup and bar. Popup names are lower-cased, so that
// UTILIDAD and utilidad are one key.
struct Recorder : BarSwitch {
    std::map<std::pair<QString, int>, bool> state;
    bool setBarAllowed(const QString& popup, int bar, bool allowed) override {
        state[{popup.toLower(), bar}] = allowed;
        return true;
    }
};

}  // namespace

TEST(Passwords, HashFormVerifiesWhateverTheCaseAndBlanks) {
    // Blanks at both ends and letter case drop out before hashing. As two hashes of one password
    // differ, a stored one can be tested only through verifyPassword.
    const QString h = hashPassword(QStringLiteral("  clave7 "));
    EXPECT_TRUE(isHashForm(h));
    EXPECT_LT(h.size(), 128);
    EXPECT_NE(h, hashPassword(QStringLiteral("clave7")));  // own salt each time
    EXPECT_TRUE(verifyPassword(QStringLiteral("CLAVE7"), h));
    EXPECT_TRUE(verifyPassword(QStringLiteral("Clave7  "), h));
    EXPECT_FALSE(verifyPassword(QStringLiteral("clave8"), h));
    // Accented letters are upper-cased too.
    EXPECT_TRUE(verifyPassword(QStringLiteral("ÑANDÚ"), hashPassword(QStringLiteral("ñandú"))));
}

TEST(Passwords, LegacyFormVerifiesInAnyCase) {
    const QString stored = legacyByRule(QStringLiteral("SECRETO"));
    EXPECT_FALSE(isHashForm(stored));
    EXPECT_EQ(*legacyForm(QStringLiteral("secreto")), stored);
    EXPECT_TRUE(verifyPassword(QStringLiteral("secreto"), stored));
    // The blanks after the stored form are like those a fixed-width field adds; they must not
    // spoil the match.
    EXPECT_TRUE(verifyPassword(QStringLiteral(" SeCrEtO"), stored + QStringLiteral("   ")));
    // A shorter password is not a partial match, since n changes the shifts: the S moves by 1 in
    // SECRETO but by 11 in SECRET.
    EXPECT_FALSE(verifyPassword(QStringLiteral("secret"), stored));
    // An empty password does not match an empty stored form, so a row without a password cannot be
    // entered by typing nothing.
    EXPECT_FALSE(verifyPassword(QString(), QString()));
    // A shift beyond the single-byte range matches nothing.
    EXPECT_FALSE(legacyForm(QStringLiteral("÷bcdefghijkl")).has_value());
    // In two characters the ÷ (247) moves by 3 to 250, still a single byte. At the head of the
    // twelve above it moves by 23 to 270, past 255.
    EXPECT_TRUE(legacyForm(QStringLiteral("a÷")).has_value());
}

TEST(Users, LegacyRowVerifiesAndIsRewrittenInTheHashForm) {
    YearFolder y;
    auto u = y.open("USUARIO");
    u->append(row(*u, {{"USUARIO", "Ana"}, {"CLAVE", legacyByRule(QStringLiteral("PW12"))},
                       {"CLAVE1", "1"}, {"NO_USUARIO", 1}}));
    RecordingMessenger m;
    // A wrong password gives 0 and must leave the stored form untouched; the rewrite happens only
    // after a match, when the typed password is known to be right.
    EXPECT_EQ(checkPassword(*u, QStringLiteral("ANA"), QStringLiteral("pw13"), m), 0);
    EXPECT_EQ(u->value(1, QStringLiteral("CLAVE")).toString(), legacyByRule(QStringLiteral("PW12")));
    EXPECT_EQ(checkPassword(*u, QStringLiteral(" ana "), QStringLiteral("pW12"), m), 1);
    const QString now = u->value(1, QStringLiteral("CLAVE")).toString();
    EXPECT_TRUE(isHashForm(now));
    EXPECT_TRUE(verifyPassword(QStringLiteral("PW12"), now));
    // It still logs in, now through the hash form.
    EXPECT_EQ(checkPassword(*u, QStringLiteral("Ana"), QStringLiteral("pw12"), m), 1);
}

TEST(Users, LookupAndPasswordCheckTakeTheFirstMatchingRow) {
    YearFolder y;
    auto u = y.open("USUARIO");
    u->append(row(*u, {{"USUARIO", "Luis"}, {"CLAVE", hashPassword("uno")}, {"NO_USUARIO", 1}}));
    u->append(row(*u, {{"USUARIO", "LUISA"}, {"CLAVE", hashPassword("dos")}, {"NO_USUARIO", 2}}));
    u->append(row(*u, {{"USUARIO", "luis"}, {"CLAVE", hashPassword("tres")}, {"NO_USUARIO", 3}}));
    RecordingMessenger m;
    EXPECT_EQ(findUser(*u, QStringLiteral("LUIS")), 1);
    EXPECT_EQ(findUser(*u, QStringLiteral("LUI")), 0);   // no prefix match
    // Two rows bear this name, and the search goes on past the first when its password does not
    // fit, so tres finds row 3. The password dos belongs to LUISA and opens neither.
    EXPECT_EQ(checkPassword(*u, QStringLiteral("luis"), QStringLiteral("tres"), m), 3);
    EXPECT_EQ(checkPassword(*u, QStringLiteral("luis"), QStringLiteral("dos"), m), 0);
}

TEST(Users, NewUserNumberingAndChecks) {
    YearFolder y;
    auto u = y.open("USUARIO");
    RecordingMessenger m;
    NewUserResult first = createUser(*u, QStringLiteral(" Pedro "), QStringLiteral("abc"),
                                     QStringLiteral("abc"), m);
    EXPECT_TRUE(first.notice.text.isEmpty());
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(u->value(1, QStringLiteral("USUARIO")).toString(), QStringLiteral("Pedro"));
    EXPECT_TRUE(u->value(1, QStringLiteral("CLAVE1")).toString().isEmpty());
    EXPECT_TRUE(verifyPassword(QStringLiteral("ABC"), u->value(1, QStringLiteral("CLAVE")).toString()));

    EXPECT_EQ(createUser(*u, "Maria", "x", "x", m).number, 2);
    EXPECT_EQ(createUser(*u, "Juan", "x", "x", m).number, 3);
    // Juan is the third row and number 3. The next user still gets 4, so deleted rows must count
    // when the highest number is sought.
    u->markDeleted(3);
    // A deleted user's number is never given again (rows keep naming it);
    // its name is free again.
    EXPECT_EQ(createUser(*u, "Juan", "y", "y", m).number, 4);
    u->markDeleted(4);
    EXPECT_EQ(createUser(*u, "Ana", "y", "y", m).number, 5);

    const QString e8(8, ' ');
    // Each refusal is compared to the letter, padding blanks included, together with the field
    // that gets the focus. Only a name already taken asks for the name to be cleared.
    struct Case {
        const char *name, *pw, *confirm;
        QString text, focus;
        bool clearName;
    } cases[] = {
        {"  ", "a", "a", e8 + "Ingrese datos del usaurio" + QString(17, ' '), "nombre", false},
        {"Rosa", " ", "a", e8 + "Ingrese contraseña" + QString(16, ' '), "clave", false},
        {"Rosa", "a", "", e8 + "Ingrese confirmar contraseña" + QString(17, ' '), "confirma", false},
        {"Rosa", "abc", "ABC", " La confirmación de la contraseña no es igual a la  contraseña    ", "clave", false},
        {"MARIA", "a", "a", e8 + "El usuario ya existe" + QString(17, ' '), "nombre", true},
    };
    // A blank entry counts as missing. The confirmation must match in letter case too, although
    // verifying a password ignores case; names clash in any case, as MARIA does with Maria.
    for (const Case& c : cases) {
        NewUserResult r = createUser(*u, c.name, c.pw, c.confirm, m);
        EXPECT_EQ(r.notice.text, c.text);
        EXPECT_EQ(r.notice.title, QStringLiteral(" ERROR !!! "));
        EXPECT_EQ(r.notice.icon, Icon::Information);
        EXPECT_EQ(r.notice.focus, c.focus);
        EXPECT_EQ(r.clearName, c.clearName);
    }
    // Five users were added and both Juan rows deleted, which leaves Pedro, Maria and Ana.
    EXPECT_EQ(static_cast<int>(u->scan().size()), 3);   // nothing added by a refusal
}

TEST(Rights, ApplicationOverTheOptionList) {
    // Rows: governed, no popup, bar 0, governed, governs the same bar as row 1,
    // governed in another letter case.
    std::vector<OptionRow> options = {
        {"AF", "Altas", 3, "af_abcaf", 1},
        {"AF", "nada", 3, "", 4},
        {"AF", "nada", 3, "af_abcaf", 0},
        {"AF", "Bajas", 3, "af_abcaf", 3},
        {"AF", "Altas otra vez", 3, "af_abcaf", 1},
        {"AF", "Usuarios", 3, "UTILIDAD", 2},
    };
    // Character i of the rights belongs to row i. Rows 2 and 3 switch nothing but still use up
    // their places. Only a 1 allows; a 0, an x or a missing character forbids. Rows 1 and 5 share
    // a bar and the later one decides: 100100 forbids it, 000011 allows it.
    struct Case {
        const char* rights;
        std::map<std::pair<QString, int>, bool> expected;
    } cases[] = {
        {"111111", {{{"af_abcaf", 1}, true}, {{"af_abcaf", 3}, true}, {{"utilidad", 2}, true}}},
        {"100100", {{{"af_abcaf", 1}, false}, {{"af_abcaf", 3}, true}, {{"utilidad", 2}, false}}},
        {"000011", {{{"af_abcaf", 1}, true}, {{"af_abcaf", 3}, false}, {{"utilidad", 2}, true}}},
        {"1", {{{"af_abcaf", 1}, false}, {{"af_abcaf", 3}, false}, {{"utilidad", 2}, false}}},
        {"", {{{"af_abcaf", 1}, false}, {{"af_abcaf", 3}, false}, {{"utilidad", 2}, false}}},
        {"11x1x1", {{{"af_abcaf", 1}, false}, {{"af_abcaf", 3}, true}, {{"utilidad", 2}, true}}},
    };
    for (const Case& c : cases) {
        Recorder r;
        applyRights(options, QString::fromLatin1(c.rights), r);
        // Whole maps are compared, so a switch made for a row without popup or bar would fail as
        // well.
        EXPECT_EQ(r.state, c.expected) << c.rights;
    }
}

TEST(Users, NameFiledMeanwhileIsRefusedUnderTheLock) {
    YearFolder y;
    auto u = y.open("USUARIO");
    // A second handle on the same file plays the other workstation, and it holds the lock before
    // createUser asks for it.
    auto other = y.open("USUARIO");
    ASSERT_TRUE(other->tryLock());
    // While this workstation waits for the lock, the other files "ROSA".
    struct Other : data::LockWait {
        data::Table* t;
        void waiting(const QString&, int) override {
            // After the first call the lock is free, so a further call must not file ROSA twice.
            if (!t->isLocked()) return;
            t->append(row(*t, {{"USUARIO", "ROSA"}, {"NO_USUARIO", 7}}));
            t->unlock();
        }
    } wait;
    wait.t = other.get();
    // The name is still free when the call begins and taken once the lock is obtained, so
    // createUser has to look it up under the lock; a check made only before waiting would file a
    // second Rosa.
    NewUserResult r = createUser(*u, "Rosa", "a", "a", wait);
    EXPECT_EQ(r.notice.text, QString(8, ' ') + "El usuario ya existe" + QString(17, ' '));
    EXPECT_TRUE(r.clearName);
    EXPECT_EQ(u->scan().size(), 1u);
}
