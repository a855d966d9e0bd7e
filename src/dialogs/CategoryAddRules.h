#pragma once
// The category quick-add's own rules: the seven ledger-account rows, the
// test of an account picked from the chart of accounts, and the write of
// the accounts into CN_CODIG. The category itself is checked and written
// by the category rules of the catalog editor.

#include "catalogs/CategoryRules.h"
#include "data/Table.h"

#include <QString>
#include <array>
#include <vector>

namespace dialogs {

struct LedgerRow {
    QString label;      // row label
    QString codeBox;    // object name of the code box
    QString nameBox;    // object name of the name box
    QString group;      // first digit its accounts must have
    QString codeField;  // CN_CODIG fields written
    QString nameField;
};
constexpr int kLedgerRows = 7;
const std::array<LedgerRow, kLedgerRows>& ledgerRows();

// The answer to an account picked for a row.
struct AccountPick {
    enum Kind {
        Accepted,  // the row shows `code` and `name`
        Refused,   // a wait message `text`; the row does not change
        Missing,   // a message box `notice`; the row is emptied
    } kind = Missing;
    QString code, name;  // trimmed
    QString text;
    shell::Notice notice;
};
// The account `code` looked up exactly by CODIGO; it must be of the row's
// group and a detail account.
AccountPick checkAccountPick(data::Table& pctas, const QString& group, const QString& code);

// The rows whose picked account (the code boxes' texts) would replace
// another account that CN_CODIG holds now. Rows left empty replace nothing.
std::vector<int> replacedLedgerRows(data::Table& cnCodig,
                                    const std::array<QString, kLedgerRows>& codes);
// The question asked before those rows are replaced.
QString replaceQuestion(data::Table& cnCodig, const std::vector<int>& rows);

// Writes the picked accounts (the code boxes' texts) into the first row of
// CN_CODIG under its lock: each code found in CN_PCTAS, exactly, with the
// account's name as stored now. A row left empty, or whose code is no
// longer in the chart, keeps what CN_CODIG holds; a row that would replace
// another stored account is written only when `replace` allows it (the
// test is repeated under the lock). A CN_CODIG without a row gets one.
void writeLedgerAccounts(data::Table& cnCodig, data::Table& pctas,
                         const std::array<QString, kLedgerRows>& codes,
                         const std::array<bool, kLedgerRows>& replace, data::LockWait& wait);

namespace categoryadd {
inline const QString kCodeBox = QStringLiteral("txtno_NCAMPO");
inline const QString kNameBox = QStringLiteral("txtnom_CCAMPO");
inline const QString kLifeBox = QStringLiteral("TxtNo_NCAMPO1");
inline const QString kRateBox = QStringLiteral("TxtNo_NCAMPO2");
inline const QString kRevalue = QStringLiteral("Chk_Actualiza");
inline const QString kDepreciate = QStringLiteral("Chk_Deprecia");
}  // namespace categoryadd

// "Aceptar" of the category part: the category rules' save, with the focus
// names of the quick-add's controls.
catalogs::SaveResult addCategory(data::Table& rubro, const catalogs::Category& c,
                                 data::LockWait& wait);

}  // namespace dialogs
