#pragma once
// The open month of the month control AF_CTRLM as the asset screens read it,
// and the title line they head their window with: the screen's text, 20
// blanks and the month status.

#include "data/Table.h"

#include <QDate>
#include <QString>
#include <optional>

namespace shell {

struct OpenMonth {
    int month = 0;      // NO_MES
    QString name;       // NOM_MES, trimmed
};
// The first AF_CTRLM row (table order) whose trimmed, upper-cased PROCESADO
// is "P".
std::optional<OpenMonth> openMonth(data::Table& ctrlm);
// The date a screen that records a movement of the open month proposes:
// today when it lies in the open month of the fiscal year from `start` to
// `end`, else the login's working date when that does, else the open
// month's day nearest today; today when no month is open.
QDate proposedDate(const std::optional<OpenMonth>& open, const QDate& working, const QDate& start,
                   const QDate& end, const QDate& today);
// The same with today's date and the open month of `ctrlm`.
QDate proposedDate(data::Table& ctrlm, const QDate& working, const QDate& start, const QDate& end);

// Whether a row of AF_CTRLM is closed ("S").
bool anyMonthClosed(data::Table& ctrlm);

// " MES APERTURADO ---> MARZO" (with `withNumber`, " MES APERTURADO ---> 3 -
// MARZO"); without an open month " GESTION ---> CERRADA" when a month was
// closed, else " GESTION ---> NO FUE APERTURADA".
QString monthStatus(const std::optional<OpenMonth>& open, bool closed, bool withNumber = false);
QString monthStatus(data::Table& ctrlm);
// `screen` + 20 blanks + `status`.
QString monthTitle(const QString& screen, const QString& status);

}  // namespace shell
