#pragma once
// The login screen cn_pwytc3: working date inside the fiscal year, the
// day's exchange rate and UFV (stored into CN_TC / CN_UFV when greater than
// 0), user name and password; on success the user's rights are applied to
// the menu bars and the menu is unlocked. "Cancelar" ends the run.

#include "data/Table.h"
#include "shell/Screens.h"
#include "shell/Users.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <optional>

namespace shell {

namespace login {

// The working date proposed at the opening: today inside the fiscal year
// (for start months 4, 7 and 10 moved to the end year unless the start year
// is the current one), the first day otherwise. nullopt when the fiscal
// year is unusable (no start date, or today inside a fiscal year that does
// not start in month 1, 4, 7 or 10): the process must end.
std::optional<QDate> proposeDate(const QDate& inie, const QDate& fine, const QDate& today);

// "ERROR!!! En Gestion  " (no icon, title "Gestion").
Notice gestionError();

// The period message when `date` is not within the fiscal year.
std::optional<Notice> periodCheck(const QDate& inie, const QDate& fine, const QDate& date);

// The values proposed for a working date: the latest positive rate on or
// before it, and the UFV of that exact date (0 when none).
struct Proposal {
    data::Decimal tc;
    data::Decimal ufv;
};
Proposal propose(data::Table& cnTc, data::Table& cnUfv, const QDate& date);

struct Attempt {
    QDate date;
    QString user;
    QString password;
};

struct Outcome {
    bool accepted = false;
    Notice notice;            // the refusal when not accepted
    bool clearUser = false;   // user and password boxes are emptied
    QString rights;           // CLAVE1 of the accepted row, trimmed
};

// The checks of "Ingresar" up to the password (in order: period, empty
// user, empty password, unknown user, wrong password). Sets name_usu_ from
// the typed name (trimmed, upper case) before the lookup. Focus fields:
// "fecha", "usuario", "clave".
Outcome check(Session& s, data::Table& usuario, const Attempt& a, data::LockWait& wait);

// The question before a rate proposed from another date is stored as the
// working date's own.
QString carryRateQuestion(const data::Decimal& rate, const QDate& date);

// Stores the day's values for the working date, each only when greater than
// 0: CN_TC first (its lock released before CN_UFV is locked).
void storeDayValues(data::Table& cnTc, data::Table& cnUfv, const QDate& date,
                    const data::Decimal& tc, const data::Decimal& ufv, data::LockWait& wait);

}  // namespace login

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    // Runs the opening: refuses an unusable fiscal year or a missing or
    // damaged users' table (told; yearRefused(), the run must end); throws
    // data::TableError when another table is missing. The screen is shown
    // by the caller.
    explicit LoginScreen(ScreenContext& ctx, QWidget* parent = nullptr);
    ~LoginScreen() override;

    // Whether the opening went through (false after an unusable fiscal year).
    bool opened() const { return opened_; }
    // The opening refused the fiscal year ("ERROR!!! En Gestion  " shown)
    // or the users' table (its damage shown).
    bool yearRefused() const { return yearRefused_; }

    QLineEdit* dateBox() const { return fecha_; }
    QLineEdit* rateBox() const { return tc_; }
    QLineEdit* ufvBox() const { return ufv_; }
    QLineEdit* userBox() const { return usuario_; }
    QLineEdit* passwordBox() const { return clave_; }
    QPushButton* okButton() const { return ingresar_; }
    QPushButton* cancelButton() const { return cancelar_; }

    // What leaving the date box does: the period check, then the lookups.
    // False when the date is refused.
    bool leaveDate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void accept();
    void cancel();
    void fillRates();
    QDate typedDate() const;
    data::Decimal rateValue() const;
    data::Decimal ufvValue() const;
    void finish();

    ScreenContext& ctx_;
    bool opened_ = false;
    bool yearRefused_ = false;
    bool closing_ = false;
    MenuHold menu_;
    std::unique_ptr<data::Table> cnTc_, cnUfv_, usuario_t, cnOpcio_;

    QLineEdit* fecha_ = nullptr;
    QLineEdit* tc_ = nullptr;
    QLineEdit* ufv_ = nullptr;
    QLineEdit* usuario_ = nullptr;
    QLineEdit* clave_ = nullptr;
    QPushButton* ingresar_ = nullptr;
    QPushButton* cancelar_ = nullptr;

    // The proposals at full precision, used when the box was not edited.
    data::Decimal proposedTc_, proposedUfv_;
    bool tcEdited_ = false, ufvEdited_ = false;
    int lastKey_ = 0;           // last key pressed in the screen
    bool userRefused_ = false;  // the user box refused to be left
    bool dateRefused_ = false;  // the date box refused to be left
    bool checkingDate_ = false;
};

}  // namespace shell
