/*
 * Turns the register table and what the user picked or typed into lists, form data, a start folder
 * or a company deletion, and hands refusals back as a Notice instead of showing them. TIT tells
 * the rows apart ("T" for a company's title row), and the lookups here that read TIT also skip
 * rows with EMP_DELE set. A code taken by companyFromCell feeds yearList and chooseYear, whose
 * folder names yearFolderFor turns into a path on disk. deleteCompany takes the years that
 * openDelete collects and uses the same path helpers as yearFolderFor. No state is kept between
 * calls except in the register and on disk.
 */
#include "Rules.h"
#include "data/SharedRights.h"

#include "launcher/Company.h"
#include "shell/Procs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace launcher {

using data::Table;
using shell::Icon;
using shell::Notice;

// The order of the arguments matters: the stored text goes first and the key second. "03-EMPRE"
// against "03" is true, while "03" against "03-EMPRE" is false.
bool prefixEquals(const QString& a, const QString& b) { return a.startsWith(b); }

long long leadingNumber(const QString& text) {
    const QString t = text.trimmed();
    long long n = 0;
    int i = 0;
    bool negative = false;
    // One sign is accepted before the digits, so "-5" gives -5 and a lone "-" gives 0.
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
    for (; i < t.size() && t[i].isDigit(); ++i) {
        n = n * 10 + t[i].digitValue();
        // Stops once 18 significant digits are in, which keeps n within long long; further digits
        // are dropped, so a longer number comes back cut short and not overflowed.
        if (n > 999999999999999999LL / 10) break;
    }
    return negative ? -n : n;
}

namespace {

// Trimming lets callers test a blank-filled field with isEmpty() and compare it directly with "T"
// or a code.
QString str(Table& t, int recno, const char* field) {
    return t.value(recno, QString::fromLatin1(field)).toString().trimmed();
}
qint64 whole(Table& t, int recno, const char* field) {
    return t.value(recno, QString::fromLatin1(field)).toDecimal().toLongLong();
}

// The empty test is the guard that prefixEquals leaves to its callers: without it a blank code
// would match every company in the register. Since only the beginning is compared, the key "03"
// accepts any COD_EMP that starts with "03".
bool sameCode(Table& t, int recno, const QString& code) {
    const QString c = code.trimmed();
    return !c.isEmpty() && prefixEquals(str(t, recno, "COD_EMP"), c);
}

const QString kSelectCompany =
    QStringLiteral("Seleccione presionando <<Click>> en el nombre de la empresa o Institucion ");

// Works on a title row and on a year row alike: openModify passes the former, openNewYear and
// openDelete the latest year row. The record number must be a real one, so callers rule out "not
// found" first.
CompanyData dataOf(Table& reg, int recno) {
    CompanyData d;
    d.name = str(reg, recno, "EMPRESA");
    d.city = str(reg, recno, "CIUDAD");
    d.address = str(reg, recno, "DIRECCION");
    d.phone = whole(reg, recno, "NO_TELF");
    d.nit = whole(reg, recno, "NO_RUC");
    d.patronal = str(reg, recno, "PTRONAL");
    return d;
}

// Gives the confirmation questions one frame: the warning heading, the reason for caution, then
// the question itself, with a blank line between the parts.
QString question(const QString& middle, const QString& last) {
    return QStringLiteral("ADVERTENCIA!!!         \n\n") + middle + QStringLiteral("\n\n") + last;
}

const QString kNetwork = QStringLiteral("trabajando en RED de Computadoras, \n"
                                        "deben abandonar los demas usuarios.  ");

}  // namespace

// --- picker -------------------------------------------------------------------

std::vector<CompanyEntry> companyList(Table& reg) {
    std::vector<CompanyEntry> out;
    for (int r : reg.scan()) {
        // Only title rows stand for a company in the list; its year rows carry the same code and
        // would otherwise show it once per year.
        if (str(reg, r, "TIT").toUpper() != QLatin1String("T")) continue;
        if (reg.value(r, QStringLiteral("EMP_DELE")).toBool()) continue;
        CompanyEntry e;
        e.code = str(reg, r, "COD_EMP");
        e.label = e.code + QStringLiteral("  ") + str(reg, r, "EMPRESA");
        e.nit = whole(reg, r, "NO_RUC");
        out.push_back(e);
    }
    // Codes are compared as text, so "10" sorts before "9" but after "09". The stable sort keeps
    // rows with equal codes in the order the scan gave them.
    std::stable_sort(out.begin(), out.end(),
                     [](const CompanyEntry& a, const CompanyEntry& b) { return a.code < b.code; });
    return out;
}

std::vector<CompanyEntry> searchCompanies(const std::vector<CompanyEntry>& all, const QString& name,
                                          const QString& nit) {
    const QString n = name.trimmed().toUpper();
    const QString digits = nit.trimmed();
    std::vector<CompanyEntry> out;
    for (const CompanyEntry& e : all) {
        // The name wins when both searches are filled in, and the NIT text is then ignored. As the
        // label begins with the code, typing "03" here also finds a company by its code.
        if (!n.isEmpty()) {
            if (!e.label.trimmed().toUpper().contains(n)) continue;
        } else if (!digits.isEmpty()) {
            // The digits may stand anywhere in the number: "234" finds 12345. Zero is searched as
            // "0", although nitText shows it blank.
            if (!QString::number(e.nit).contains(digits)) continue;
        }
        out.push_back(e);
    }
    return out;
}

QString nitText(qint64 nit) { return nit == 0 ? QString() : QString::number(nit); }

std::variant<QString, Notice> companyFromCell(const QString& cellText) {
    // Relies on the label that companyList builds, where the code comes first: "03  COMERCIAL SUR"
    // gives "03". An empty cell gives an empty code, which reads as 0 and is refused below.
    const QString code = cellText.trimmed().left(2);
    if (leadingNumber(code) <= 0)
        return Notice{kSelectCompany, QStringLiteral("Seleccion de Empresa"), Icon::None,
                      QStringLiteral("Grid1")};
    return code;
}

std::vector<QString> yearList(Table& reg, const QString& code) {
    std::vector<QString> out;
    if (code.trimmed().isEmpty()) return out;
    // The index order decides the order of the result, as nothing is sorted afterwards. A blank
    // TIT marks a year row here, which keeps the title row's own SDIR2 out of the list.
    for (int r : reg.ordered(QStringLiteral("Sdir2")))
        if (sameCode(reg, r, code) && str(reg, r, "TIT").isEmpty() &&
            !reg.value(r, QStringLiteral("EMP_DELE")).toBool())
            out.push_back(str(reg, r, "SDIR2"));
    return out;
}

std::variant<YearChoice, Notice> chooseYear(const QString& code, const QString& cellText) {
    const QString empresaNo = QStringLiteral("Empresa no Seleccionada");
    if (code.trimmed().isEmpty())
        return Notice{kSelectCompany, QStringLiteral("Seleccion de Empresa"), Icon::None,
                      QStringLiteral("Grid1")};
    // A year cell must start with a positive number, so a blank cell or a heading is refused
    // before any folder name is made from it.
    if (leadingNumber(cellText) <= 0)
        return Notice{QStringLiteral("Debe seleccionar la empresa "), empresaNo, Icon::None, {}};
    YearChoice c;
    c.sdir2 = cellText.trimmed();
    const long long n = leadingNumber(code);
    // The code has to read as 1 to 99 before companyFolderName is called with it: "03" passes as
    // 3, while "00" or a text without leading digits is refused.
    if (n < 1 || n > 99)
        return Notice{QStringLiteral("Debe seleccionar la Empresa "), empresaNo, Icon::None, {}};
    c.sdir1 = companyFolderName(code);
    if (leadingNumber(c.sdir2) <= 0)
        return Notice{QStringLiteral("Debe seleccionar la Gestión "),
                      QStringLiteral("Gestión no Seleccionada"), Icon::None, {}};
    return c;
}

// The first match in the order of `tag` wins, so the tag matters only if several title rows match
// the code. The result is a record number, and callers must test it for 0 before reading fields
// with it.
int liveTitleRow(Table& reg, const QString& code, const QString& tag) {
    for (int r : reg.ordered(tag))
        if (sameCode(reg, r, code) && str(reg, r, "TIT").toUpper() == QLatin1String("T") &&
            !reg.value(r, QStringLiteral("EMP_DELE")).toBool())
            return r;
    return 0;
}

std::optional<Notice> adminCheck(AdminForm form, Table& reg, const QString& code, bool listEmpty) {
    struct Texts {
        const char *first, *second, *third, *title, *thirdTitle;
    };
    // Indexed by the value of AdminForm, so the rows must stay in the order AddYear, Modify,
    // Delete: Delete is 2 and takes the third row. A new form needs its row at the matching place.
    static const Texts texts[] = {
        {"Seleccione presionando <<Click>> en el nombre de la empresa, para adicionar gestión",
         "No existe empresa para adicionar gestión", "Seleccione empresa", "Adicionar Gestión",
         "Adicionar Gestión"},
        {"Seleccione presionando <<Click>> en el nombre de la empresa, para modificar",
         "No existe empresa para modificar datos", "Seleccione empresa", "Modificación de Datos",
         "Modificación de Datos"},
        {"Seleccione presionando <<Click>> en el nombre de la empresa, para borrar",
         "No existe empresa para borrar", "Seleccione empresa", "Borrado de empresa",
         "Borrado de empresa "},
    };
    const Texts& t = texts[static_cast<int>(form)];
    // The table holds narrow literals with accented letters, hence fromUtf8 here; a Latin-1
    // conversion would garble "gestión".
    auto notice = [](const char* text, const char* title) {
        return Notice{QString::fromUtf8(text), QString::fromUtf8(title), Icon::Information,
                      QStringLiteral("Grid1")};
    };
    if (leadingNumber(code) <= 0) return notice(t.first, t.title);
    if (listEmpty) return notice(t.second, t.title);
    // The list on screen is a snapshot, so the register is read again here in case the company was
    // deleted after the list was filled.
    if (liveTitleRow(reg, code) == 0) return notice(t.third, t.thirdTitle);
    return std::nullopt;
}

// --- folders of the installation ------------------------------------------------

namespace {

// A single folder name: no separators, no drive, not "." or "..".
bool isPlainName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // The colon rules out drive prefixes such as "C:", and the two slashes rule out names that
    // would reach into another folder; control characters are refused as well.
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 32) return false;
    // Blanks at either end make the name fail, so callers that accept padded values trim them
    // before asking.
    return name.trimmed() == name;
}

// True when `path` (existing or not) lies strictly inside `parent`, links
// resolved for what exists.
bool inside(const QString& parent, const QString& path) {
    QFileInfo pi(parent);
    // canonicalFilePath() is empty for a path that does not exist, so such a path is only made
    // absolute and cleaned of ".." as text.
    const QString p = pi.exists() ? pi.canonicalFilePath() : QDir::cleanPath(pi.absoluteFilePath());
    QFileInfo fi(path);
    const QString f = fi.exists() ? fi.canonicalFilePath() : QDir::cleanPath(fi.absoluteFilePath());
    // The added slash makes the match end at a folder boundary: "/app/03-B" is not inside
    // "/app/03", and a folder is not inside itself.
    return !p.isEmpty() && f.startsWith(p + QLatin1Char('/'));
}

// The root that DIR1 of the register names: this installation's root, or
// empty when DIR1 is no plain name or names another folder.
QString namedRoot(const QString& rootDir, const QString& dir1) {
    const QString root = QDir(rootDir).absolutePath();
    if (!isPlainName(dir1)) return {};
    // DIR1 is looked up beside the root, in the folder that holds it. Canonical paths are
    // compared, so a link or another spelling of the same folder still counts as this
    // installation.
    const QString named = shell::storedPathOnDisk(QFileInfo(root).absolutePath(), QLatin1Char('\\') + dir1);
    if (named.isEmpty() || QFileInfo(named).canonicalFilePath() != QFileInfo(root).canonicalFilePath()) return {};
    return root;
}

}  // namespace

// --- loop -----------------------------------------------------------------------

std::variant<QString, Notice> yearFolderFor(const QString& rootDir, Table& reg, const QString& sdir1,
                                            const QString& sdir2) {
    // Two refusals are kept apart: this one for a year that cannot be started, and `outside` below
    // for a path that leaves the installation.
    const Notice missing{QStringLiteral("No existe la Gestión Seleccionada"),
                         QStringLiteral("Gestión inexistente"), Icon::None, {}};
    // The same confinement as the deletion: the root DIR1 names must be
    // this installation's, the company and year folders plain names that
    // stay inside it, links resolved.
    const QString root = namedRoot(rootDir, rootName(reg));
    auto outside = [&](const QString& what) {
        return Notice{QStringLiteral("La carpeta ") + what +
                          QStringLiteral(" no está dentro de la instalación; no se inicia el sistema"),
                      QStringLiteral("Gestión inexistente"), Icon::Stop, {}};
    };
    if (root.isEmpty()) return outside(yearFolderPath(reg, sdir1, sdir2));
    // The names are trimmed because LauncherState starts them as blanks and isPlainName refuses
    // outer blanks.
    const QString company = QDir(root).filePath(sdir1.trimmed());
    const QString folder = QDir(company).filePath(sdir2.trimmed());
    // A company or year folder that is there but leads out of the
    // installation (a link) is told as the deletion tells it.
    for (const auto& [parent, path] : {std::pair{root, company}, std::pair{company, folder}})
        if (QFileInfo(path).isSymLink() || (QFileInfo::exists(path) && !inside(parent, path)))
            return outside(QDir::toNativeSeparators(path));
    // inside() also accepts a path that does not exist yet, so isDir() is needed to prove the
    // folder is there. hasProgramFile comes last and is asked only about a folder that passed all
    // the other tests.
    if (!isPlainName(sdir1.trimmed()) || !isPlainName(sdir2.trimmed()) || !inside(root, company) ||
        !inside(company, folder) || !QFileInfo(folder).isDir() || !hasProgramFile(folder))
        return missing;
    return folder;
}

// --- administration forms ---------------------------------------------------------

std::optional<Notice> checkCompanyEntries(const CompanyEntries& e, const QString& title,
                                          const QString& yearField) {
    auto refuse = [&](const char* text, const QString& focus) {
        return Notice{QString::fromUtf8(text), title, Icon::Information, focus};
    };
    if (e.data.name.trimmed().isEmpty())
        return refuse("Ingrese Nombre de la Empresa", QStringLiteral("TXTEMPRESA"));
    if (e.data.city.trimmed().isEmpty())
        return refuse("Ingrese Nombre de la Ciudad", QStringLiteral("TXTCIUDAD"));
    if (e.year <= 0) return refuse("Seleccione el año", yearField);
    // The upper bound matters as much as the -1 for "none": entriesYear uses this number as an
    // index into fiscalPeriods().
    if (e.periodIndex < 0 || e.periodIndex >= static_cast<int>(fiscalPeriods().size()))
        return refuse("Seleccione el Periodo", QStringLiteral("cmbPeriodo"));
    return std::nullopt;
}

FiscalYear entriesYear(const CompanyEntries& e) {
    // The range is tested again because this can be called on entries that checkCompanyEntries has
    // not seen; indexing with -1 would read outside the list.
    if (e.periodIndex < 0 || e.periodIndex >= static_cast<int>(fiscalPeriods().size()))
        return FiscalYear{};
    return fiscalYear(e.year, fiscalPeriods()[e.periodIndex].firstMonth);
}

// The inverse of the lookup in entriesYear. The form openers pass month 0 for an invalid start
// date and rely on getting -1 back, which they turn into the period notice.
int periodIndexOf(int month) {
    const auto& p = fiscalPeriods();
    for (int i = 0; i < static_cast<int>(p.size()); ++i)
        if (p[i].firstMonth == month) return i;
    return -1;
}

QString newCompanyQuestion() {
    return question(QStringLiteral("Si el SOFTWARE \"KELDORA\" está  \n") + kNetwork,
                    QStringLiteral("Desea adicionar una nueva empresa realmente  ?"));
}
QString newYearQuestion() {
    return question(QStringLiteral("Si el SOFTWARE  \"KELDORA\" está  \n") + kNetwork,
                    QStringLiteral("Desea adicionar una nueva gestion realmente  ?"));
}
QString modifyQuestion() {
    return question(QStringLiteral("Si el SOFTWARE  \"KELDORA\" está  \n") + kNetwork,
                    QStringLiteral("Desea Modificar realmente  ?"));
}
QString deleteQuestion1() {
    return question(QStringLiteral("Si el SOFTWARE  \"KELDORA\" está  \n") + kNetwork,
                    QStringLiteral("Desea borrar la empresa realmente  ?"));
}
QString deleteQuestion2() {
    return question(
        QStringLiteral("ANTES DE BORRAR EMPRESA DEBE OBTENER UN BACKUP (COPIA DE SEGURIDAD).  \n"
                       "LA COPIA DE SEGURIDAD DEBE SER DE TODAS LAS GESTIONES DE LA EMPRESA, \n"
                       "(Ejem. 2013, 2014, 2015 ....201X)  "),
        QStringLiteral("Desea borrar la empresa realmente  ?"));
}

NewYearSetup openNewYear(Table& reg, const QString& code) {
    NewYearSetup s;
    const YearRange range = companyYears(reg, code);
    // Without a year there is nothing to copy from or count on from, so the setup goes back with
    // its defaults and only the notice filled.
    if (!range.hasYears) {
        s.notice = Notice{QStringLiteral("No existe gestión de la empresa "),
                          QStringLiteral("Adición de una nueva gestión"), Icon::Information,
                          QStringLiteral("Cancelar")};
        return s;
    }
    s.hasYears = true;
    const int last = range.lastRecno;
    s.entries.data = dataOf(reg, last);
    const QDate start = reg.value(last, QStringLiteral("FECHA_INI")).toDate();
    s.startMonth = start.isValid() ? start.month() : 0;
    // Years are stored as text, so they are read as numbers before the step: with years "2013" to
    // "2014" in the register, next is 2015 and previous is 2012.
    const int next = static_cast<int>(leadingNumber(range.lastYear)) + 1;
    const int previous = static_cast<int>(leadingNumber(range.firstYear)) - 1;
    s.entries.year = next;

    std::vector<YearEntry> rows;
    rows.push_back({previous, QStringLiteral("ANTE")});
    // Existing years carry their own GESTION text, and yearMark later uses it to tell them from
    // the two marked entries.
    for (int r : companyYearRows(reg, code))
        rows.push_back({static_cast<int>(leadingNumber(str(reg, r, "SDIR2"))), str(reg, r, "GESTION")});
    rows.push_back({next, QStringLiteral("SIGU")});
    // Newest first: 2013 and 2014 in the register give 2015 (SIGU), 2014, 2013, 2012 (ANTE).
    std::stable_sort(rows.begin(), rows.end(),
                     [](const YearEntry& a, const YearEntry& b) { return a.year > b.year; });
    s.years = rows;
    // The selected position is known only after the sort, so the entry is found by its mark.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[i].gestion == QLatin1String("SIGU")) s.selected = i;

    s.entries.periodIndex = periodIndexOf(s.startMonth);
    // This notice does not undo the rest: hasYears stays true and the years and company data
    // remain filled, with periodIndex at -1 until a period is chosen.
    if (s.entries.periodIndex < 0)
        s.notice = Notice{QStringLiteral("Error en periodo "), QStringLiteral("Inicializa periodo"),
                          Icon::Information, {}};
    return s;
}

std::variant<QString, Notice> yearMark(const YearEntry& entry) {
    // The marks have no leading digits and read as 0, while a GESTION such as "2014" reads above
    // 1900 and means the year is taken. An existing row with a blank GESTION passes here with an
    // empty mark, which checkYearChoice then refuses.
    if (leadingNumber(entry.gestion) > 1900)
        return Notice{QStringLiteral("La Gestion ") + QString::number(entry.year) +
                          QStringLiteral(" ya existe "),
                      QStringLiteral("Gestion Existente"), Icon::Exclamation,
                      QStringLiteral("CMB_Gestion")};
    return entry.gestion.trimmed().toUpper();
}

std::optional<Notice> checkYearChoice(const QString& mark, int year) {
    const QString m = mark.trimmed();
    // Only the beginning of the mark is compared, in upper case as yearMark returns it. An empty
    // mark means no new year was chosen and gets the same refusal as an existing one.
    if (m.isEmpty() || !(prefixEquals(m, QStringLiteral("SIGU")) || prefixEquals(m, QStringLiteral("ANTE"))))
        return Notice{QStringLiteral("La Gestion ") + QString::number(year) +
                          QStringLiteral(" ya existe, no puede adicionar  "),
                      QStringLiteral("Gestion ya existente"), Icon::Exclamation,
                      QStringLiteral("CMB_Gestion")};
    // Both limits are excluded, so 1901 to 9998 pass. This also stops a next or previous year
    // worked out from a folder name without digits: 0 + 1 gives 1.
    if (year <= 1900 || year >= 9999)
        return Notice{QStringLiteral("La Gestion ") + QString::number(year) +
                          QStringLiteral(" no es válido "),
                      QStringLiteral("Gestion no válido"), Icon::Exclamation,
                      QStringLiteral("CMB_Gestion")};
    return std::nullopt;
}

ModifySetup openModify(Table& reg, const QString& code) {
    ModifySetup s;
    // Looks in Sdir1 order, while adminCheck uses the default Sdir2.
    const int r = liveTitleRow(reg, code, QStringLiteral("Sdir1"));
    if (r == 0) {
        s.notice = Notice{QStringLiteral("No existen datos de la empresa "),
                          QStringLiteral("Modificación de Datos"), Icon::Information,
                          QStringLiteral("Cancelar")};
        return s;
    }
    s.found = true;
    s.entries.data = dataOf(reg, r);
    s.entries.year = static_cast<int>(leadingNumber(str(reg, r, "SDIR2")));
    const QDate start = reg.value(r, QStringLiteral("FECHA_INI")).toDate();
    // An invalid start date becomes month 0 and so periodIndex -1; found stays true and the notice
    // is added to the data already read.
    s.entries.periodIndex = periodIndexOf(start.isValid() ? start.month() : 0);
    if (s.entries.periodIndex < 0)
        s.notice = Notice{QStringLiteral("Error en periodo "), QStringLiteral("Inicializa periodo"),
                          Icon::Information, {}};
    return s;
}

DeleteSetup openDelete(Table& reg, const QString& code) {
    DeleteSetup s;
    const Notice none{QStringLiteral("No existe gestión de la empresa "),
                      QStringLiteral("Borrado de Empresa"), Icon::Information,
                      QStringLiteral("CMD_Cancelar")};
    const int title = liveTitleRow(reg, code);
    // A missing title row does not end the work: the years are still collected, and the notice
    // travels with them while titleFound stays false.
    if (title == 0) {
        s.notice = none;
    } else {
        s.titleFound = true;
        s.data.name = str(reg, title, "EMPRESA");
    }
    const YearRange range = companyYears(reg, code);
    if (!range.hasYears) {
        // Clears the name that the title row may have supplied, so a company without years shows
        // an empty form.
        s.data = CompanyData{};
        s.notice = none;
        return s;
    }
    s.hasYears = true;
    const CompanyData last = dataOf(reg, range.lastRecno);
    // Copied field by field and not as a whole, so that the name read from the title row is kept
    // and not replaced by the year row's.
    s.data.address = last.address;
    s.data.phone = last.phone;
    s.data.nit = last.nit;
    s.data.city = last.city;
    s.data.patronal = last.patronal;
    // The years in register order.
    for (int r : reg.scan())
        if (sameCode(reg, r, code) && str(reg, r, "TIT").toUpper() != QLatin1String("T") &&
            !reg.value(r, QStringLiteral("EMP_DELE")).toBool())
            s.years.push_back(str(reg, r, "SDIR2"));
    return s;
}

// --- deletion -------------------------------------------------------------------------

namespace {

// The BACKUP sub-folder of a year folder (any letter case), or empty; one
// that leads out of the year folder (a link) is not taken as its own.
QString backupFolder(const QString& yearFolder) {
    const QDir dir(yearFolder);
    // Hidden folders are listed too, so a hidden BACKUP is archived and erased like a visible one.
    // The first name that matches settles the answer, even when it is refused as a link.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (fi.fileName().compare(QLatin1String("BACKUP"), Qt::CaseInsensitive) == 0)
            return inside(yearFolder, fi.absoluteFilePath()) && !fi.isSymLink() ? fi.absoluteFilePath()
                                                                                : QString();
    return {};
}

// The sub-folder of `parent` named `name` in any letter case, or empty.
QString subFolder(const QString& parent, const QString& name) {
    const QDir dir(parent);
    // Links are passed over, so the pictures copied and erased later come from a real folder of
    // the company.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0 && !fi.isSymLink())
            return fi.absoluteFilePath();
    return {};
}

// Erases every file of `folder` (not sub-folders) and then the folder
// itself; what stays is added to `left`.
void eraseFolder(const QString& folder, QStringList& left) {
    QDir dir(folder);
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (!QFile::remove(fi.absoluteFilePath())) left << QDir::toNativeSeparators(fi.absoluteFilePath());
    // rmdir removes only an empty folder. A sub-folder or a file that could not be removed
    // therefore keeps the folder in place, and the folder is then listed in `left` too.
    if (!QDir().rmdir(folder)) left << QDir::toNativeSeparators(folder);
}

}  // namespace

std::variant<Deleted, Notice> deleteCompany(const QString& rootDir, Table& reg, data::LockWait& wait,
                                            const QString& code, const std::vector<QString>& years) {
    const QString title = QStringLiteral("BORRAR EMPRESA");
    const int t = liveTitleRow(reg, code, QStringLiteral("Sdir1"));
    if (t == 0)
        return Notice{QStringLiteral("No existen datos de la empresa "), title, Icon::Information,
                      QStringLiteral("CMD_Cancelar")};

    // Every folder this removes is checked first: the root named by the
    // title row must be this installation's root, and the company and year
    // folders plain names inside it.
    auto outside = [&](const QString& what) {
        return Notice{QStringLiteral("La carpeta ") + what +
                          QStringLiteral(" no está dentro de la instalación; no se borró la empresa"),
                      title, Icon::Stop, {}};
    };
    const QString root = QDir(rootDir).absolutePath();
    const QString dir1 = str(reg, t, "DIR1");
    const QString sdir1 = str(reg, t, "SDIR1");
    if (namedRoot(root, dir1).isEmpty()) return outside(QLatin1Char('\\') + dir1);
    // A blank SDIR1 fails this test, which matters because joining an empty name to the root would
    // make the root itself the folder to erase.
    if (!isPlainName(sdir1)) return outside(sdir1);
    const QString company = QDir(root).filePath(sdir1);
    // A company folder that is not on disk is no reason to refuse: the rows can still be marked,
    // and the later steps skip what is not there.
    if (QFileInfo::exists(company) && (!inside(root, company) || QFileInfo(company).isSymLink()))
        return outside(QDir::toNativeSeparators(company));
    // The years come from the caller, so each is tested before anything is written. A blank one is
    // refused because it would name the company folder itself.
    for (const QString& y : years) {
        const QString folder = QDir(company).filePath(y.trimmed());
        if (!isPlainName(y.trimmed()) || (QFileInfo::exists(folder) &&
                                          (!inside(company, folder) || QFileInfo(folder).isSymLink())))
            return outside(QDir::toNativeSeparators(folder));
    }

    // For SDIR1 "03-EMPRE" the archive is "Deled_03-EMPRE" beside the company folder. It gets the
    // same link test, since the copies must also land inside the root.
    const QString archive = QDir(root).filePath(QStringLiteral("Deled_") + sdir1);
    if (QFileInfo(archive).isSymLink() || (QFileInfo::exists(archive) && !inside(root, archive)))
        return outside(QDir::toNativeSeparators(archive));
    // Tested before the archive folder is made, so this refusal leaves the disk as it was.
    if (years.empty())
        return Notice{QStringLiteral("No existen gestiones para borrar "),
                      QStringLiteral("Gestiones inexistentes"), Icon::Information, {}};
    data::makeSharedPath(archive);

    // Archive: every year folder with its backup archives, and the pictures.
    bool copied = true;
    for (const QString& y : years) {
        const QString folder = QDir(company).filePath(y.trimmed());
        const QString target = QDir(archive).filePath(y.trimmed());
        data::makeSharedPath(target);
        // A year that is in the register but not on disk does not count as a failed copy; its
        // archive folder was already made above and stays empty.
        if (!QFileInfo(folder).isDir()) continue;
        const QString backup = backupFolder(folder);
        if (!backup.isEmpty()) {
            const QString targetBackup = QDir(target).filePath(QStringLiteral("BACKUP"));
            data::makeSharedPath(targetBackup);
            // The call stands to the left of && so that it runs even after an earlier failure; one
            // failed copy keeps `copied` false to the end without stopping the others.
            copied = copyFiles(backup, targetBackup) && copied;
        }
        copied = copyFiles(folder, target) && copied;
    }
    const QString pictures = subFolder(company, kPictureFolder);
    if (!pictures.isEmpty()) {
        const QString target = QDir(archive).filePath(kPictureFolder);
        data::makeSharedPath(target);
        copied = copyFiles(pictures, target) && copied;
    }
    // This is the last point of refusal: no row is marked and no source file removed yet. What was
    // already copied stays in the archive folder.
    if (!copied)
        return Notice{QStringLiteral("No se pudieron copiar todos los archivos de la empresa en ") +
                          QDir::toNativeSeparators(archive) +
                          QStringLiteral("; no se borró la empresa"),
                      title, Icon::Stop, {}};

    Deleted out;
    out.archive = archive;
    // The rows are marked only after the copies succeeded and before the first file is erased. A
    // removal that fails halfway then leaves leftover files and not a listed company with missing
    // ones.
    out.rowsMarked = markCompanyDeleted(reg, wait, code);

    // Removal: the year folders, the pictures, then the company folder.
    QStringList left;
    // Works from the inside out, because rmdir needs an empty folder: BACKUP goes before its year
    // folder, and the years and pictures before the company folder.
    for (const QString& y : years) {
        const QString folder = QDir(company).filePath(y.trimmed());
        if (!QFileInfo(folder).isDir()) continue;
        const QString backup = backupFolder(folder);
        if (!backup.isEmpty()) eraseFolder(backup, left);
        eraseFolder(folder, left);
    }
    if (!pictures.isEmpty()) eraseFolder(pictures, left);
    // Anything else kept in the company folder makes this rmdir fail, so the folder stays and is
    // reported.
    if (QFileInfo(company).isDir() && !QDir().rmdir(company)) left << QDir::toNativeSeparators(company);
    // Leftovers do not turn the result into a refusal: the company counts as deleted, and the
    // notice lists the paths and tells where the copy is.
    if (!left.isEmpty())
        out.notices.push_back({QStringLiteral("No se pudo borrar:\n") + left.join(QLatin1Char('\n')) +
                                   QStringLiteral("\n\nLa copia está en ") +
                                   QDir::toNativeSeparators(archive),
                               QStringLiteral("Borrado de Empresa"), Icon::Exclamation, {}});
    return out;
}

}  // namespace launcher
