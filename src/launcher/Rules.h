#pragma once
// The rules of the launcher's screens: the values its loop carries from one
// turn to the next, the picker's company and year choices, the checks of
// the administration forms, and the deletion of a company. Each takes the
// open register and returns its result or a refusal (shell::Notice); the
// screens only gather the input and show what comes back.

#include "launcher/Register.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace launcher {

// Text equality of the launcher: `a` equals `b` when `a` begins with `b`
// (compared only as far as `b` reaches). An empty `b` would equal every
// text, so callers refuse an empty key before comparing.
bool prefixEquals(const QString& a, const QString& b);

// The number at the start of a text, as the launcher reads typed and shown
// values: leading blanks skipped, digits up to the first other character;
// 0 when there are none.
long long leadingNumber(const QString& text);

// The values one turn of the launcher's loop hands between the picker, the
// administration forms and the loop, set afresh at every turn.
struct LauncherState {
    QString rutax = QString(8, QLatin1Char(' '));  // "*": end the launcher; else the year folder path
    QString dir1x = QString(8, QLatin1Char(' '));  // root folder name (DIR1 of the first row)
    QString sdir1x = QString(8, QLatin1Char(' ')); // chosen company folder ("03-EMPRE")
    QString sdir2x = QString(8, QLatin1Char(' ')); // chosen fiscal-year folder ("2014")
    int sw_crea_ = 0;                              // 1 after an administration change
    bool leaving() const { return prefixEquals(rutax, QStringLiteral("*")); }
};

// --- picker -----------------------------------------------------------------

// One row of the picker's company list: a live title row, its name shown
// as the code, two blanks and the name.
struct CompanyEntry {
    QString code;   // COD_EMP, trimmed
    QString label;  // "03  COMERCIAL SUR"
    qint64 nit = 0; // NO_RUC
};
// The companies that are not deleted, ordered by code (a snapshot taken
// when the picker opens).
std::vector<CompanyEntry> companyList(data::Table& reg);
// The list narrowed by the search in force: the name text (upper-cased,
// anywhere in the label) or, when it is empty, the NIT digits (anywhere in
// the NIT). Both empty: every company.
std::vector<CompanyEntry> searchCompanies(const std::vector<CompanyEntry>& all, const QString& name,
                                          const QString& nit);
// The NIT as the grid shows it: blank when zero.
QString nitText(qint64 nit);

// Entering a name cell: the code of the company it shows, or the refusal.
std::variant<QString, shell::Notice> companyFromCell(const QString& cellText);
// The fiscal years (SDIR2) of a chosen company, in start-year order.
std::vector<QString> yearList(data::Table& reg, const QString& code);

// Entering a year cell with `code` chosen (empty: none): the folder names
// to start, or the refusal (focus "Grid1" when no company is chosen).
struct YearChoice {
    QString sdir1, sdir2;
};
std::variant<YearChoice, shell::Notice> chooseYear(const QString& code, const QString& cellText);

// The company's title row that is not deleted (TIT "T" in either case),
// looked for in the order of `tag`; 0 when there is none.
int liveTitleRow(data::Table& reg, const QString& code, const QString& tag = QStringLiteral("Sdir2"));

// The checks of the new-year, modify and delete buttons, in order: a
// company chosen, the company list not empty, its title row still in the
// register. Focus "Grid1" on each refusal.
enum class AdminForm { AddYear, Modify, Delete };
std::optional<shell::Notice> adminCheck(AdminForm form, data::Table& reg, const QString& code,
                                        bool listEmpty);

// --- loop -------------------------------------------------------------------

// The year folder of a choice on disk: "\" + DIR1 of the register's first
// row + "\" + sdir1 + "\" + sdir2, under the folder that holds the root
// `rootDir`. Refused with "No existe la Gestión Seleccionada" when the
// path leaves that folder or the folder holds no program file.
std::variant<QString, shell::Notice> yearFolderFor(const QString& rootDir, data::Table& reg,
                                                   const QString& sdir1, const QString& sdir2);

// --- administration forms ---------------------------------------------------

// Entries common to the company forms.
struct CompanyEntries {
    CompanyData data;
    int year = 0;          // start year; 0 when none
    int periodIndex = -1;  // index in fiscalPeriods(); -1 when none
};
// The required entries in order (name, city, year, period), each refusal an
// information message with `title`. Focus names: "TXTEMPRESA",
// "TXTCIUDAD", `yearField`, "cmbPeriodo".
std::optional<shell::Notice> checkCompanyEntries(const CompanyEntries& e, const QString& title,
                                                 const QString& yearField);
// The fiscal year of the entries (invalid when no period is chosen).
FiscalYear entriesYear(const CompanyEntries& e);
// Index of the period starting in `month` (-1 for any other month).
int periodIndexOf(int month);

// The confirmation questions of the forms (Yes/No, stop icon, No default).
QString newCompanyQuestion();
QString newYearQuestion();
QString modifyQuestion();
QString deleteQuestion1();
QString deleteQuestion2();

// The year list of the new-year form: the year before the first ("ANTE"),
// every existing year (its own GESTION) and the year after the last
// ("SIGU"), newest first, the next year selected.
struct YearEntry {
    int year = 0;
    QString gestion;
};
struct NewYearSetup {
    bool hasYears = false;
    CompanyEntries entries;           // from the company's last year
    int startMonth = 0;               // month of the last year's FECHA_INI
    std::vector<YearEntry> years;     // newest first
    int selected = -1;                // the "SIGU" entry
    std::optional<shell::Notice> notice;  // no year, or a bad start month
};
NewYearSetup openNewYear(data::Table& reg, const QString& code);
// Leaving the year list: the mark of the chosen entry ("ANTE", "SIGU"), or
// the warning that the year exists (the mark then stays empty).
std::variant<QString, shell::Notice> yearMark(const YearEntry& entry);
// "Aceptar" before the question: the mark and the range of the year.
std::optional<shell::Notice> checkYearChoice(const QString& mark, int year);

// The modification form's data: the company's title row (order of Sdir1).
struct ModifySetup {
    bool found = false;
    CompanyEntries entries;
    std::optional<shell::Notice> notice;  // not found, or a bad start month
};
ModifySetup openModify(data::Table& reg, const QString& code);

// The deletion form's data: the name of the title row, the other fields of
// the latest year row, and the year folders to remove.
struct DeleteSetup {
    bool titleFound = false;
    bool hasYears = false;
    CompanyData data;
    std::vector<QString> years;  // SDIR2 of the year rows, in register order
    std::optional<shell::Notice> notice;
};
DeleteSetup openDelete(data::Table& reg, const QString& code);

// The deletion itself, once both questions had a Yes: the title row looked
// for again, every path checked to stay inside the installation root
// `rootDir`; the year folders (with their BACKUP archives) and the picture
// folder copied into "Deled_" + company folder at the root; the rows
// marked; the folders emptied and removed. Refused, with nothing removed,
// when a path leaves the root or a copy fails. Notices lists what could not
// be removed (shown before the closing message).
struct Deleted {
    QString archive;  // the archive folder on disk
    int rowsMarked = 0;
    std::vector<shell::Notice> notices;
};
std::variant<Deleted, shell::Notice> deleteCompany(const QString& rootDir, data::Table& reg,
                                                   data::LockWait& wait, const QString& code,
                                                   const std::vector<QString>& years);

}  // namespace launcher
