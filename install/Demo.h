#pragma once
// The demo installation: a new installation root under a parent folder with
// one company, "EMPRESA DEMO S.A." of La Paz, fiscal year 2026 January to
// December, made as the new-company screen makes a company, with a few
// catalog rows and the daily exchange rate and UFV of the whole year.

#include <QString>

namespace install {

// A password for user 1 from the letters and digits that cannot be
// confused with each other.
QString generatePassword(int length = 10);

// Makes <parent>/VOLMINAR. Returns an empty text on success, else what went
// wrong. Refused when <parent>/VOLMINAR exists already.
QString makeDemo(const QString& parent, const QString& userName, const QString& password,
                 const QString& picturesDir);

// Fills the catalogs, rates and the company's settings of a demo year folder.
void fillDemoYear(const QString& yearFolder);

}  // namespace install
