#pragma once
// Making a company's folders and its fiscal-year folders: a new company
// (title row, first year row, company and picture folders, the year folder
// filled from the template FILES, its picture setting, its open month and
// its year copy) and a new fiscal year beside an existing one.

#include "launcher/Register.h"

#include <QString>
#include <variant>
#include <vector>

namespace launcher {

struct MadeYear {
    QString code;            // company code
    QString yearFolder;      // the new year folder on disk
    int yearRecno = 0;       // its row in the register
    // Notices to show once the work is done (a template without AF_CODIG).
    std::vector<shell::Notice> notices;
};

// A new company with its first fiscal year under the installation root
// `rootDir` (the folder named VOLMINAR, holding EMPRESAS and FILES). The
// register `reg` is the root's, open shared. Refused (nothing written)
// when no company code is left.
std::variant<MadeYear, shell::Notice> createCompany(const QString& rootDir, data::Table& reg,
                                                    data::LockWait& wait, const CompanyData& data,
                                                    const FiscalYear& year);

// A new fiscal year for company `code`, the year right after its last
// (copied from the last year's folder) or right before its first (copied
// from the first year's folder). In the copy the rate tables and the
// valuation rows are emptied and the month control is reset with the new
// year's first month open. Refused when the year is not adjacent to the
// company's years, exists already, or its folder is already there.
//
// The folder is made complete under a working name ("<year>.NUEVA"), then
// takes its name, and the register row is written last: interrupted
// anywhere, the register has no row for a folder that is not whole. A
// working folder left by an interrupted start is removed and made again;
// a folder that took its name but whose row was not written yet (it still
// holds kNewYearMark) is finished by writing the row. A file that cannot
// be copied is named, and nothing is kept.
std::variant<MadeYear, shell::Notice> createFiscalYear(const QString& rootDir, data::Table& reg,
                                                       data::LockWait& wait, const QString& code,
                                                       const CompanyData& data,
                                                       const FiscalYear& year);

// The file a new fiscal year's folder holds until its register row is written.
inline constexpr const char* kNewYearMark = ".GESTION_NUEVA";

// Copies every file (not sub-folders) of `from` into `to`, replacing files
// of the same name. Returns the refusal naming the first file that could
// not be copied and why (empty when all were copied).
QString copyAllFiles(const QString& from, const QString& to);
// Copies every file (not sub-folders) of `from` into `to`, replacing files
// of the same name. False when a file could not be copied.
bool copyFiles(const QString& from, const QString& to);

// Sets every month of AF_CTRLM in `yearFolder` to "N" and then `firstMonth`
// to "P" (table opened exclusively).
void openFirstMonth(const QString& yearFolder, int firstMonth);

}  // namespace launcher
