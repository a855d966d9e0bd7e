#pragma once
// The program's global values, created fresh at every start of volminar and
// passed to every screen (in place of global variables).

#include "data/Decimal.h"
#include "shell/Messages.h"

#include <QColor>
#include <QDate>
#include <QString>

namespace shell {

struct Session {
    QString folder;          // the fiscal-year folder (current folder at start)
    QString rootFolder;      // the installation root: two levels above `folder`

    // Fiscal year and company, from the year copy of EMPRESAS.
    QDate fecha_inie;        // first day of the fiscal year
    QDate fecha_fine;        // last day of the fiscal year
    int mes_inicio = 1;      // first month of the fiscal year (1, 4, 7, 10)
    QString empresa_;        // company name (trimmed)
    QString ciudad_;         // trimmed
    QString pais_;           // trimmed
    QString codigo_empresa;  // two-digit company code
    QString gestion;         // fiscal year text as in the folder name
    QString gestion_;        // fiscal-year text of the year row, trimmed (main caption)

    QString money_;          // foreign currency name (CN_CODIG)

    // The report-header values of DIARIO, loaded after start-up wrote them.
    QString diario1;         // company name as stored
    QString diario2;         // "city-country"
    QString diario3;         // "dd/mm/yyyy  AL  dd/mm/yyyy"
    QString gestione;        // fiscal-year text as stored
    QString ciudade;         // city as stored

    // Set by the login.
    QString name_usu_ = QString(8, QLatin1Char(' '));   // user name, upper case
    QString binario_ = QString(8, QLatin1Char(' '));    // the user's rights string
    QDate fecha_;            // working date
    data::Decimal tc_;       // the day's exchange rate
    data::Decimal ufv_;      // the day's UFV

    // Result of a modal dialog: the chosen code, or "*" when cancelled.
    QString cod_cta_ = QString(10, QLatin1Char(' '));

    // Calendar picker: chosen date and result ("" chosen, "*" cancelled).
    QDate fe_calen_ = QDate::currentDate();
    QString sw_calen_;

    // Fiscal month: calendar month in (mes_act_), its year and length out.
    int mes_act_ = 0;
    int aaaa_ = 0;
    int dd_ = 0;
    QDate fe_ult_diae = QDate::currentDate();  // last day of the processed month

    QString cn_tc3x = QString(8, QLatin1Char(' '));   // rate editors' work tables
    QString tc_dmesx = QString(8, QLatin1Char(' '));
    QString cn_opcix = QString(8, QLatin1Char(' '));  // rights editor's work copy
    QString cn_bctag = QStringLiteral(" ");           // first digit of a chosen account
    int sw_op = 1;                                    // add (1) or edit (2) mode

    // Asset codes are always typed and never prefixed.
    int sw_cod_auto_ = 0;
    int sw_prefijo_cd_ = 0;

    // Colour theme of the screen frames and of the dialog frames.
    QColor af_backcolor_{0, 58, 102};
    QColor af_backcuerpo_{255, 255, 255};
    QColor af_backpiecab_{242, 246, 251};
    QColor nom_backcolor_{223, 236, 255};
    QColor nom_bordercolor_{47, 91, 174};
    QColor nom_backpiecab_{255, 255, 255};
    int margengros_ = 5;

    // The installation's picture folder ("bmp" under the root); empty when
    // the root has none.
    QString bmpFolder() const;
    // A picture of the installation's picture folder by file name, matched
    // without regard to letter case; empty when missing.
    QString picture(const QString& fileName) const;

    Messenger* messenger = nullptr;
    Messenger& msg() const { return *messenger; }
};

}  // namespace shell
