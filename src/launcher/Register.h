#pragma once
// The company register EMPRESAS at the installation root: one title row per
// company (TIT "T", stored first) and one row per fiscal year, never removed
// (a deleted company keeps its rows with EMP_DELE set). These are the rules
// its writers keep and the readings the launcher screens make of it; each
// takes the open register and returns its result or a refusal.

#include "data/Table.h"
#include "shell/Messages.h"

#include <QDate>
#include <functional>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace launcher {

// Fixed names of an installation.
inline const QString kRootName = QStringLiteral("VOLMINAR");        // DIR1
inline const QString kTemplateFolder = QStringLiteral("FILES");     // DIR_FILES
inline const QString kPictureFolder = QStringLiteral("IMAGEN");
inline const QString kProgramFile = QStringLiteral("VOLMINAR.EXE"); // marker file of a year folder
inline const QString kRegisterTable = QStringLiteral("EMPRESAS");
inline const QString kCountry = QStringLiteral("Bolivia");

// --- fiscal periods ------------------------------------------------------

struct FiscalPeriod {
    QString text;     // as the period lists show it
    int firstMonth;   // INICIO
    int lastMonth;    // FINAL
};
// The four periods in list order: January, April, July, October starts.
const std::vector<FiscalPeriod>& fiscalPeriods();
const FiscalPeriod* periodByText(const QString& text);
const FiscalPeriod* periodByFirstMonth(int month);

// One fiscal year: its months and first and last day. Invalid (null dates)
// for a start month that is not 1, 4, 7 or 10.
struct FiscalYear {
    int startYear = 0;
    int firstMonth = 0, lastMonth = 0;
    QDate first, last;
    QString folder() const { return QString::number(startYear).rightJustified(4, u'0'); } // SDIR2
    bool isValid() const { return first.isValid(); }
};
FiscalYear fiscalYear(int startYear, int firstMonth);

// --- codes, folders and paths -----------------------------------------------

// "01" → "01-EMPRE".
QString companyFolderName(const QString& code);
// A number 1..99 as the two-digit code.
QString companyCode(int number);

// The next company code: the last entry of tag Sdir1 (the highest company
// folder, deleted companies included) plus one; "01" for an empty register.
// Refused once code "99" has been given: codes have two digits.
std::variant<QString, shell::Notice> nextCompanyCode(data::Table& reg);

// First and last fiscal year of a company: its year rows (TIT not "T",
// EMP_DELE false) in tag Sdir2 order.
struct YearRange {
    bool hasYears = false;  // the sum of the start years is above 0
    int firstRecno = 0, lastRecno = 0;
    QString firstYear, lastYear;  // SDIR2
};
YearRange companyYears(data::Table& reg, const QString& code);
// The year rows themselves, in start-year order.
std::vector<int> companyYearRows(data::Table& reg, const QString& code);
// The title row of a company (0 when it has none).
int titleRow(data::Table& reg, const QString& code);
// The title rows of the companies that are not deleted, in storage order.
std::vector<int> liveCompanies(data::Table& reg);

// DIR1 of the first stored row (deleted companies included); the root name
// when the register is empty.
QString rootName(data::Table& reg);
// The stored path of a year folder: "\" + DIR1 + "\" + SDIR1 + "\" + SDIR2.
QString yearFolderPath(data::Table& reg, const QString& sdir1, const QString& sdir2);
// True when `yearFolder` (a disk path) holds the program marker file,
// matched without regard to letter case; a year folder without it is not
// offered to the program.
bool hasProgramFile(const QString& yearFolder);

// --- writers ----------------------------------------------------------------

// The company data typed on the company screens (stored trimmed).
struct CompanyData {
    QString name;       // EMPRESA, RAZON_S
    QString city;       // CIUDAD
    QString address;    // DIRECCION, DIR
    qint64 phone = 0;   // NO_TELF
    qint64 nit = 0;     // NO_RUC
    QString patronal;   // PTRONAL, NO_CNS
};

// A register row of a company for one fiscal year; `title` makes the title
// row (TIT "T", MM_VIGENTE 0).
data::Record registerRow(const data::Table& reg, const QString& code, const CompanyData& data,
                         const FiscalYear& year, bool title);

struct NewCompanyRows {
    QString code;
    int titleRecno = 0, yearRecno = 0;
};
// Appends the title row and the first year row of a new company in one
// locked step; the code is taken while the lock is held. `prepare`, when
// given, runs under the same lock with the new code before any row is
// written; a notice it returns refuses the company with nothing appended.
using PrepareCompany = std::function<std::optional<shell::Notice>(const QString& code)>;
std::variant<NewCompanyRows, shell::Notice> appendCompany(data::Table& reg, data::LockWait& wait,
                                                          const CompanyData& data,
                                                          const FiscalYear& year,
                                                          const PrepareCompany& prepare = {});

// Appends one year row for an existing company. Refused when the company
// has no title row, or when that year exists already (checked again while
// the lock is held, so two workstations cannot add the same year).
std::variant<int, shell::Notice> appendYear(data::Table& reg, data::LockWait& wait,
                                            const QString& code, const CompanyData& data,
                                            const FiscalYear& year);

// Writes the year copy: the table EMPRESAS of `yearFolder` (a disk path) is
// made anew with the register's rows of that company and year (TIT not "T",
// EMP_DELE false: exactly the year row). Returns the rows copied.
int writeYearCopy(data::Table& reg, const QString& code, const QString& sdir2,
                  const QString& yearFolder);

// Company modification: EMPRESA, RAZON_S and NO_RUC on every row of the
// company not marked deleted. Returns the rows changed.
int modifyCompany(data::Table& reg, data::LockWait& wait, const QString& code,
                  const QString& name, qint64 nit);
// Company deletion: EMP_DELE on every row of the company not yet marked.
int markCompanyDeleted(data::Table& reg, data::LockWait& wait, const QString& code);

}  // namespace launcher
