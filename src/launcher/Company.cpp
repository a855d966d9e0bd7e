/*
 * Builds company and fiscal-year folders on disk and ties them to rows of the register table the
 * caller passes in. The two makers work in opposite orders. A company's folders are made from
 * inside the register call and its tables are filled once the rows exist, so a file that fails to
 * copy becomes a notice on a successful result. A fiscal year is finished on disk first and
 * registered last, so a failed copy there is a refusal. Both copy through the same one-file
 * helper, whose text is empty on success; one wrapper stops at the first refusal, the other goes
 * on to the end.
 */
#include "Company.h"

#include "data/SharedRights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace launcher {

using data::OpenMode;
using data::Table;

namespace {

// Copies file `fi` into folder `to`, replacing a file of the same name.
// Returns the refusal naming the file (empty when it was copied).
QString copyOne(const QFileInfo& fi, const QString& to) {
    // Only the folder's own files: a link would copy what it points to.
    if (!data::isOwnFile(fi.absoluteFilePath()))
        return QStringLiteral("El archivo %1 de %2 no es un archivo propio de la carpeta (es un enlace); no se copió")
            .arg(fi.fileName(), QDir::toNativeSeparators(fi.absolutePath()));
    const QString target = QDir(to).filePath(fi.fileName());
    // QFile::copy does not overwrite, so a file of the same name has to go first or the copy below
    // would fail.
    if (QFileInfo::exists(target)) QFile::remove(target);
    QFile file(fi.absoluteFilePath());
    if (!file.copy(target))
        return QStringLiteral("No se pudo copiar el archivo %1 en %2: %3")
            .arg(fi.fileName(), QDir::toNativeSeparators(to), file.errorString());
    data::takeFolderGroupRights(target);
    return {};
}

// Hidden files are listed too, so names starting with a dot are copied like the rest. Links to
// files also pass this filter, which is why copyOne checks each entry itself.
QFileInfoList filesOf(const QString& folder) {
    return QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

QString copyAllFiles(const QString& from, const QString& to) {
    // A missing folder would list as empty and look like a complete copy, so it is refused before
    // the loop.
    if (!QDir(from).exists()) return QStringLiteral("No existe la carpeta ") + QDir::toNativeSeparators(from);
    // Stops at the first refusal; files copied before it stay in the target, and createFiscalYear
    // clears them by removing its working folder.
    for (const QFileInfo& fi : filesOf(from))
        if (QString refused = copyOne(fi, to); !refused.isEmpty()) return refused;
    return {};
}

bool copyFiles(const QString& from, const QString& to) {
    bool ok = true;
    // Goes on after a failure so that as many files as possible arrive. The reason for each
    // refusal is dropped and only the overall result is kept. An empty list gives true.
    for (const QFileInfo& fi : filesOf(from))
        if (!copyOne(fi, to).isEmpty()) ok = false;
    return ok;
}

void openFirstMonth(const QString& yearFolder, int firstMonth) {
    auto ctrl = Table::open(yearFolder, QStringLiteral("AF_CTRLM"), OpenMode::Exclusive);
    // Two passes: the first closes every month, the second opens the one whose NO_MES matches.
    // With firstMonth 4, all rows become "N" and then the row with NO_MES 4 becomes "P". If no row
    // matches, all stay "N".
    for (int r : ctrl->scan()) ctrl->replace(r, {{QStringLiteral("PROCESADO"), QStringLiteral("N")}});
    for (int r : ctrl->scan())
        if (ctrl->value(r, QStringLiteral("NO_MES")).toInt() == firstMonth)
            ctrl->replace(r, {{QStringLiteral("PROCESADO"), QStringLiteral("P")}});
}

namespace {

// Names the folder only, since copyFiles reports no single file.
shell::Notice copyFailed(const QString& folder) {
    return {QStringLiteral("No se pudieron copiar todos los archivos en ") +
                QDir::toNativeSeparators(folder),
            QStringLiteral("Error de copia"), shell::Icon::Stop, {}};
}

}  // namespace

std::variant<MadeYear, shell::Notice> createCompany(const QString& rootDir, Table& reg,
                                                    data::LockWait& wait, const CompanyData& d,
                                                    const FiscalYear& year) {
    const QDir root(rootDir);
    // The folders are made under the register's lock, before its rows: a
    // company folder that is already there (in any letter case) is never
    // reused, and a folder that cannot be made leaves the register as it was.
    auto makeFolders = [&](const QString& code) -> std::optional<shell::Notice> {
        const QString sdir1 = companyFolderName(code);
        const QString title = QStringLiteral("Creación de una nueva empresa");
        // Files, hidden and system entries count as well as folders, so anything bearing the name
        // blocks the new company. The comparison ignores case even where the file system tells
        // cases apart.
        for (const QString& name : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            if (name.compare(sdir1, Qt::CaseInsensitive) == 0)
                return shell::Notice{QStringLiteral("Ya existe la carpeta ") +
                                         QDir::toNativeSeparators(root.filePath(name)) +
                                         QStringLiteral(", no puede adicionar la Empresa"),
                                     title, shell::Icon::Stop, {}};
        // Both paths run through the company folder, so making the year folder also makes its
        // parent. If the first call fails, the second is not tried.
        if (!data::makeSharedPath(root.filePath(sdir1 + QLatin1Char('/') + year.folder())) ||
            !data::makeSharedPath(root.filePath(sdir1 + QLatin1Char('/') + kPictureFolder))) {
            // The whole company folder can be removed here because the loop above found nothing of
            // that name: what it holds was made by this attempt.
            QDir(root.filePath(sdir1)).removeRecursively();
            return shell::Notice{QStringLiteral("No se pudo crear la carpeta ") +
                                     QDir::toNativeSeparators(root.filePath(sdir1)),
                                 title, shell::Icon::Stop, {}};
        }
        return std::nullopt;
    };
    // The code is chosen inside appendCompany, which hands it to makeFolders; a notice returned
    // from there is a refusal, nullopt lets it go on.
    auto rows = appendCompany(reg, wait, d, year, makeFolders);
    if (auto* n = std::get_if<shell::Notice>(&rows)) return *n;
    const NewCompanyRows& nr = std::get<NewCompanyRows>(rows);

    MadeYear out;
    out.code = nr.code;
    out.yearRecno = nr.yearRecno;
    const QString sdir1 = companyFolderName(nr.code);
    out.yearFolder = root.filePath(sdir1 + QLatin1Char('/') + year.folder());

    // The register rows already exist at this point, so a failed copy is reported beside the
    // result and the remaining steps still run.
    if (!copyFiles(root.filePath(kTemplateFolder), out.yearFolder))
        out.notices.push_back(copyFailed(out.yearFolder));

    const QString stored = yearFolderPath(reg, sdir1, year.folder());
    if (!Table::exists(out.yearFolder, QStringLiteral("AF_CODIG"))) {
        out.notices.push_back({QStringLiteral("No existe el archivo de configuración de ACTIVOS FIJOS en") +
                                   QStringLiteral("( ") + stored + QStringLiteral("\\ )"),
                               QStringLiteral("Archivo Inexistente"), shell::Icon::None, {}});
    } else {
        auto codig = Table::open(out.yearFolder, QStringLiteral("AF_CODIG"), OpenMode::Exclusive);
        // The picture path starts with a backslash and has no drive letter: root name, company
        // folder and picture folder, each followed by a backslash.
        const QString ruta = QLatin1Char('\\') + kRootName + QLatin1Char('\\') + sdir1 +
                             QLatin1Char('\\') + kPictureFolder + QLatin1Char('\\');
        const std::vector<int> live = codig->scan();
        // The setting goes into the first row of the table; a template without rows gets a blank
        // one holding just this field.
        if (live.empty()) {
            data::Record r = codig->blank();
            r.set(QStringLiteral("RUTA_IMAGE"), ruta);
            codig->append(r);
        } else {
            codig->replace(live.front(), {{QStringLiteral("RUTA_IMAGE"), ruta}});
        }
    }
    openFirstMonth(out.yearFolder, year.firstMonth);
    writeYearCopy(reg, nr.code, year.folder(), out.yearFolder);
    return out;
}

std::variant<MadeYear, shell::Notice> createFiscalYear(const QString& rootDir, Table& reg,
                                                       data::LockWait& wait, const QString& code,
                                                       const CompanyData& d,
                                                       const FiscalYear& year) {
    const QString title = QStringLiteral("Adición de una nueva Gestión");
    const YearRange range = companyYears(reg, code);
    if (!range.hasYears)
        return shell::Notice{QStringLiteral("No existe gestión de la empresa "), title,
                             shell::Icon::Information, {}};
    QString source;
    // Only a year touching the existing range has a source to copy. With years 2018 to 2020, 2021
    // copies from 2020 and 2017 from 2018; 2019 is refused as existing, and 2023 is refused with a
    // message offering 2017 or 2021.
    if (year.startYear == range.lastYear.toInt() + 1) source = range.lastYear;
    else if (year.startYear == range.firstYear.toInt() - 1) source = range.firstYear;
    else if (year.startYear >= range.firstYear.toInt() && year.startYear <= range.lastYear.toInt())
        return shell::Notice{QStringLiteral("La Gestion ") + year.folder() +
                                 QStringLiteral(" ya existe, no puede adicionar  "),
                             QStringLiteral("Gestion ya existente"), shell::Icon::Exclamation, {}};
    else
        return shell::Notice{QStringLiteral("Solo puede adicionar la Gestion ") +
                                 QString::number(range.firstYear.toInt() - 1) + QStringLiteral(" o la ") +
                                 QString::number(range.lastYear.toInt() + 1),
                             QStringLiteral("Gestion no válido"), shell::Icon::Exclamation, {}};
    // Checked after adjacency, so a range already at the edge cannot be extended past it: 1901 and
    // 9998 are the outermost years that pass.
    if (year.startYear <= 1900 || year.startYear >= 9999 || !year.isValid())
        return shell::Notice{QStringLiteral("La Gestion ") + QString::number(year.startYear) +
                                 QStringLiteral(" no es válido "),
                             QStringLiteral("Gestion no válido"), shell::Icon::Exclamation, {}};

    const QString sdir1 = companyFolderName(code);
    const QDir company(QDir(rootDir).filePath(sdir1));
    const QString folder = company.filePath(year.folder());
    const QString mark = QDir(folder).filePath(QLatin1String(kNewYearMark));
    const bool unfinished = QFileInfo::exists(mark);   // made whole by an interrupted start
    // The mark tells the two cases apart: a folder without it belongs to something else and is
    // refused, a folder with it lacks only the final steps, so the whole build below is skipped.
    if (QFileInfo::exists(folder) && !unfinished)
        return shell::Notice{QStringLiteral("Ya existe la carpeta ") + QDir::toNativeSeparators(folder) +
                                 QStringLiteral(", no puede adicionar la Gestión"),
                             title, shell::Icon::Stop, {}};

    if (!unfinished) {
        // The folder is made whole under its working name first.
        const QString work = folder + QStringLiteral(".NUEVA");
        QDir(work).removeRecursively();   // left by an interrupted start
        // Every failure up to the rename leaves through here, so the working folder is removed
        // before the notice is returned. The reason passed in carries no final full stop, because
        // one is added.
        auto failed = [&](const QString& why) {
            QDir(work).removeRecursively();
            return shell::Notice{why + QStringLiteral(". No se creó la gestión ") + year.folder() +
                                     QStringLiteral("; puede intentarlo nuevamente."),
                                 QStringLiteral("Error de copia"), shell::Icon::Stop, {}};
        };
        if (!data::makeSharedPath(work))
            return failed(QStringLiteral("No se pudo crear la carpeta ") + QDir::toNativeSeparators(work));
        const QString copyError = copyAllFiles(company.filePath(source), work);
        if (!copyError.isEmpty()) return failed(copyError);
        try {
            // The mark is written while the folder still has its working name, so it is already
            // there when the final name appears. It stays empty; only its existence is tested.
            QFile markFile(QDir(work).filePath(QLatin1String(kNewYearMark)));
            if (!markFile.open(QIODevice::WriteOnly))
                return failed(QStringLiteral("No se pudo escribir en la carpeta ") + QDir::toNativeSeparators(work));
            markFile.close();
            // These tables came over with the source year's rows; zap empties them and keeps the
            // tables themselves.
            for (const char* name : {"CN_TC", "CN_UFV", "AF_ITEMM"}) {
                auto t = Table::open(work, QString::fromLatin1(name), OpenMode::Exclusive);
                t->zap();
            }
            {
                // The block closes the table before the folder is renamed; Windows can refuse to
                // rename a folder with open files in it. The reset also clears the copied rates
                // and dates and stamps the new year on each month.
                auto ctrl = Table::open(work, QStringLiteral("AF_CTRLM"), OpenMode::Exclusive);
                for (int r : ctrl->scan())
                    ctrl->replace(r, {{QStringLiteral("PROCESADO"), QStringLiteral("N")},
                                      {QStringLiteral("TC_INI"), 0},
                                      {QStringLiteral("TC_FIN"), 0},
                                      {QStringLiteral("NO_ANIO"), year.startYear},
                                      {QStringLiteral("FE_INI"), QDate()},
                                      {QStringLiteral("FE_FIN"), QDate()}});
                for (int r : ctrl->scan())
                    if (ctrl->value(r, QStringLiteral("NO_MES")).toInt() == year.firstMonth)
                        ctrl->replace(r, {{QStringLiteral("PROCESADO"), QStringLiteral("P")}});
            }
            // The folder's own copy of its register row, from the row the
            // register gets last.
            const data::TableDef* def = data::findTableDef(kRegisterTable);
            // Thrown inside the try, so it ends in the handler below like a failed table operation
            // and the working folder is removed.
            if (!def) throw data::TableError(QStringLiteral("EMPRESAS no está declarada"));
            Table::create(work, *def, true);
            Table::open(work, kRegisterTable, OpenMode::Exclusive)->append(registerRow(reg, code, d, year, false));
        } catch (const data::TableError& e) {
            return failed(e.message());
        }
        data::testPoint(QStringLiteral("newyear:made"));
        // Both names are relative to the company folder, so this is a rename in place and not a
        // second copy.
        if (!QDir(company).rename(QFileInfo(work).fileName(), year.folder()))
            return failed(QStringLiteral("No se pudo dar el nombre ") + year.folder() + QStringLiteral(" a la carpeta ") +
                          QDir::toNativeSeparators(work));
        // Done before the register row is added, so that the row does not reach the disk ahead of
        // the folder's new name.
        Table::syncFolderToDisk(company.path());
    }
    data::testPoint(QStringLiteral("newyear:named"));

    // The register row, last: from here on the year can be chosen.
    auto appended = appendYear(reg, wait, code, d, year);
    // On refusal the finished folder and its mark stay, so a later call for the same year goes
    // straight to the register step.
    if (auto* n = std::get_if<shell::Notice>(&appended)) return *n;
    // Removed only after the row is in; earlier, an interruption would leave a folder that the
    // next attempt refuses as already existing.
    QFile::remove(mark);

    MadeYear out;
    out.code = code.trimmed();
    out.yearRecno = std::get<int>(appended);
    out.yearFolder = folder;
    return out;
}

}  // namespace launcher
