#pragma once
// cn_empre: the company data of the current fiscal year, kept in the year
// copy of EMPRESAS (and the tax number in CN_CODIG). Only this year's copy
// changes; the root register and the other years keep their values.

#include "shell/Messages.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace utilities {

struct CompanyData {
    QString empresa;      // txtempresa: EMPRESA and RAZON_S
    QString direccion;    // txtdireccion: DIRECCION and DIR
    QString telefono;     // txtno_telf: NO_TELF (digits)
    QString nit;          // txtno_ruc: NO_RUC and NIT of CN_CODIG (digits)
    QString ciudad;       // txtciudad: CIUDAD
    QString ptronal;      // txtptronal: PTRONAL and NO_CNS
    QString nomResp;      // txtnombre1: NOM_RESP
    QString docResp;      // txtno_doc1: NO_CI_RESP, stored as typed
    int year = 0;         // SDIR2; 0 when empty
    int period = -1;      // 0..3 (start month 1, 4, 7, 10); -1 none
};

// The entries of the period list, in order.
const QStringList& periodTexts();
// The entry of a start month (1, 4, 7, 10), or -1.
int periodOfMonth(int month);

// The values the screen shows: from the first row of the year copy, the
// period from the fiscal year's start month. With a start month that is not
// 1, 4, 7 or 10 the period stays unselected and the responsible person's
// name and document stay empty.
CompanyData loadCompanyData(const QString& yearFolder, const QDate& fiscalStart);

// The checks of "Aceptar", in order; the refusal text is shown as a wait
// message that does not wait.
std::optional<shell::Notice> checkCompanyData(const CompanyData& d);

// Checks, then writes the year copy under its lock loop and then the tax
// number of CN_CODIG under its own. A refusal or failure as a notice. With
// `loaded` (what the screen showed, read with `fiscalStart`), a row that
// another workstation changed meanwhile is refused and nothing is written.
std::optional<shell::Notice> saveCompanyData(const QString& yearFolder, const CompanyData& d,
                                             data::LockWait& wait, const CompanyData* loaded = nullptr,
                                             const QDate& fiscalStart = {});

namespace text {
inline const QString kPeriodError = QStringLiteral("Error en periodo ");
inline const QString kRestart =
    QStringLiteral("Reinicie el SISTEMA  para confirmar los datos de la Empresa o Institución ");
inline const QString kRestartTitle = QStringLiteral("Edición de datos Empresa o Intitución");
}  // namespace text

}  // namespace utilities
