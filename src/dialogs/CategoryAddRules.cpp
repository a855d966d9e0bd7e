/*
 * Checks the ledger accounts picked for a new category and stores them in CN_CODIG, and saves the
 * category itself. An index into ledgerRows() identifies an account throughout: the codes and
 * replace arrays run parallel to it. checkAccountPick() judges one code, replacedLedgerRows() and
 * replaceQuestion() find and word the stored accounts that would change, and writeLedgerAccounts()
 * applies the answers. CN_CODIG is treated as a single record, the first that scan() returns.
 */
#include "CategoryAddRules.h"

namespace dialogs {

using data::Record;
using data::Table;

// Each entry gives the label, the code and name boxes, the account group and the two CN_CODIG
// fields. Callers pass arrays indexed by position here, so reordering entries changes which
// account each index means. The array is built once, and the returned reference stays valid.
const std::array<LedgerRow, kLedgerRows>& ledgerRows() {
    static const std::array<LedgerRow, kLedgerRows> rows{{
        {"Cuenta del activo fijo", "txtcod_AF", "txtnom_AF", "1", "COD_AF", "NOM_AF"},
        {"Depreciación acumulada", "txtcod_DA", "txtnom_DA", "1", "COD_DA", "NOM_DA"},
        {"Gastos depreciación", "TxtCod_GasDep", "TxtNom_GasDep", "5", "COD_GASDEP",
         "NOM_GASDEP"},
        {"Ajuste por Inflación y Tenencia de Bienes (Ing.)", "txtcod_axi_i", "txtnom_axi_i", "4",
         "COD_AXI_I", "NOM_AXI_I"},
        {"Ajuste por Inflación y Tenencia de Bienes (Egr).", "txtcod_axi_e", "txtnom_axi_e", "5",
         "COD_AXI_E", "NOM_AXI_E"},
        {"Diferencia de cambio (Ing.)", "txtcod_dc_i", "txtnom_dc_i", "4", "COD_DC_I",
         "NOM_DC_I"},
        {"Diferencia de cambio (Egr.)", "txtcod_dc_e", "txtnom_dc_e", "5", "COD_DC_E",
         "NOM_DC_E"},
    }};
    return rows;
}

namespace {

// The row of the chart whose code is `code` exactly (trailing blanks aside).
int findAccount(Table& pctas, const QString& code) {
    if (code.trimmed().isEmpty()) return 0;
    if (pctas.hasTag(QStringLiteral("CODIGO")))
        return pctas.seekExact(QStringLiteral("CODIGO"), code);
    int found = 0;
    pctas.forEach([&](int recno, const Record& r) {
        if (r.str(QStringLiteral("CODIGO")) == code) {
            found = recno;
            return false;
        }
        return true;
    });
    return found;
}

// ledgerRows() uses only groups 1, 4 and 5, so the last return serves group 5.
QString groupName(const QString& group) {
    if (group == QLatin1String("1")) return QStringLiteral("ACTIVO");
    if (group == QLatin1String("4")) return QStringLiteral("INGRESO");
    return QStringLiteral("EGRESO");
}

}  // namespace

// The checks run in order: the code exists, belongs to the group, and is a detail account. An
// unknown code gives a notice, the other two a refusal text. On acceptance the code and name come
// from the chart, trimmed, not from what was typed.
AccountPick checkAccountPick(Table& pctas, const QString& group, const QString& code) {
    AccountPick p;
    const int recno = findAccount(pctas, code);
    if (recno == 0) {
        p.kind = AccountPick::Missing;
        p.notice = {QStringLiteral("Código inexistente"), QStringLiteral("Plan de cuentas"),
                    shell::Icon::None, {}};
        return p;
    }
    const Record r = pctas.read(recno);
    const QString stored = r.str(QStringLiteral("CODIGO")).trimmed();
    // The group is matched as a prefix: group "1" takes "1101" and refuses "5101". An empty group
    // would let any code through.
    if (!stored.startsWith(group.trimmed())) {
        p.kind = AccountPick::Refused;
        p.text = QStringLiteral("El código debe ser del GRUPO (%1)    ").arg(groupName(group));
        return p;
    }
    if (r.str(QStringLiteral("CLV")).trimmed() != QLatin1String("S")) {
        p.kind = AccountPick::Refused;
        p.text = QStringLiteral("Seleccione una cuenta de DETALLE  (S=Sub-Cuenta)");
        return p;
    }
    p.kind = AccountPick::Accepted;
    p.code = stored;
    p.name = r.str(QStringLiteral("NOMBRE")).trimmed();
    return p;
}

namespace {

// The stored code of a row, trimmed; empty without a CN_CODIG row.
QString storedCode(Table& cnCodig, const LedgerRow& row) {
    const std::vector<int> rows = cnCodig.scan();
    if (rows.empty()) return {};
    return cnCodig.read(rows.front()).str(row.codeField).trimmed();
}

}  // namespace

// Lists the indexes whose stored code would be overwritten by a different one. With "1101" stored,
// picking "1102" is listed; picking "1101" again, leaving the box blank, or having nothing stored
// is not.
std::vector<int> replacedLedgerRows(Table& cnCodig, const std::array<QString, kLedgerRows>& codes) {
    std::vector<int> out;
    for (int i = 0; i < kLedgerRows; ++i) {
        const QString code = codes[i].trimmed();
        if (code.isEmpty()) continue;
        const QString stored = storedCode(cnCodig, ledgerRows()[i]);
        if (!stored.isEmpty() && stored != code) out.push_back(i);
    }
    return out;
}

QString replaceQuestion(Table& cnCodig, const std::vector<int>& rows) {
    QString text = QStringLiteral("Las siguientes cuentas contables ya estan registradas:\n");
    const std::vector<int> recs = cnCodig.scan();
    for (int i : rows) {
        const LedgerRow& row = ledgerRows()[i];
        QString name;
        if (!recs.empty()) name = cnCodig.read(recs.front()).str(row.nameField).trimmed();
        // The three texts are filled in by a single arg() call, so a "%1" inside an account name
        // is not taken for a placeholder.
        text += QStringLiteral("\n%1: %2 %3").arg(row.label, storedCode(cnCodig, row), name);
    }
    text += QStringLiteral("\n\n¿Desea reemplazarlas por las cuentas seleccionadas?");
    return text;
}

void writeLedgerAccounts(Table& cnCodig, Table& pctas,
                         const std::array<QString, kLedgerRows>& codes,
                         const std::array<bool, kLedgerRows>& replace, data::LockWait& wait) {
    // Taken before the stored codes are read, so that the comparison and the write below work on
    // the same state of CN_CODIG. The chart is only read and is not locked here.
    data::TableLock lock(cnCodig, wait);
    std::vector<std::pair<QString, data::Value>> fields;
    for (int i = 0; i < kLedgerRows; ++i) {
        const LedgerRow& row = ledgerRows()[i];
        const QString code = codes[i].trimmed();
        const int recno = findAccount(pctas, code);
        if (!recno) continue;  // nothing picked, or gone from the chart
        const QString stored = storedCode(cnCodig, row);
        // The stored code is compared again, not assumed from the earlier question: a different
        // account found now is kept unless its replace flag is set. An equal code is not skipped,
        // so its name is refreshed from the chart.
        if (!stored.isEmpty() && stored != code && !replace[i]) continue;
        fields.push_back({row.codeField, code});
        fields.push_back({row.nameField, pctas.read(recno).str(QStringLiteral("NOMBRE")).trimmed()});
    }
    if (fields.empty()) return;
    const std::vector<int> rows = cnCodig.scan();
    // The first save creates the record from a blank one. Later saves pass only the collected
    // fields, leaving out the accounts skipped above.
    if (rows.empty()) {
        Record r = cnCodig.blank();
        for (const auto& [f, v] : fields) r.set(f, v);
        cnCodig.append(r);
    } else {
        cnCodig.replace(rows.front(), fields);
    }
    lock.release();
}

catalogs::SaveResult addCategory(Table& rubro, const catalogs::Category& c,
                                 data::LockWait& wait) {
    catalogs::SaveResult r = catalogs::saveCategory(rubro, c, true, wait);
    // A reference into the result, so assigning to f changes the notice being returned. Focus
    // names of the catalogue form are swapped for this dialog's own; a name not listed here passes
    // through unchanged.
    QString& f = r.notice.focus;
    if (f == catalogs::category::kDepreciate) f = categoryadd::kDepreciate;
    else if (f == catalogs::category::kLifeBox) f = categoryadd::kLifeBox;
    else if (f == catalogs::category::kRevalue) f = categoryadd::kRevalue;
    // The code box takes the focus for a missing or existing code.
    if (!r.saved && (r.refusal == catalogs::Refusal::NoCode || r.refusal == catalogs::Refusal::Exists))
        f = categoryadd::kCodeBox;
    return r;
}

}  // namespace dialogs
