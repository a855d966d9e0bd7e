#pragma once
// The program's global values, created fresh at every start of volminar and
// passed to every screen (in place of global variables).

#include "data/Decimal.h"
#include "shell/Messages.h"

#include <QDate>
#include <QString>

namespace shell {

struct Session {
    QString folder;          // the fiscal-year folder (current folder at start)

    // Fiscal year and company, from the year copy of EMPRESAS.
    QDate fecha_inie;        // first day of the fiscal year
    QDate fecha_fine;        // last day of the fiscal year
    int mes_inicio = 1;      // first month of the fiscal year (1, 4, 7, 10)
    QString empresa_;        // company name
    QString ciudad_;
    QString pais_;
    QString codigo_empresa;  // two-digit company code
    QString gestion;         // fiscal year text as in the folder name

    QString money_;          // foreign currency name (CN_CODIG)

    // Set by the login.
    int cod_usu_ = 0;        // user number
    QString name_usu_;       // user name
    QDate fecha_;            // working date
    data::Decimal tc_;       // the day's exchange rate
    data::Decimal ufv_;      // the day's UFV

    Messenger* messenger = nullptr;
    Messenger& msg() const { return *messenger; }
};

}  // namespace shell
