/*
 * Decides whether an asset may be edited and writes its changes to the register, addition and
 * reception tables, together with its picture file. The refusal checks only read, and give the
 * first reason found. The rows loaded for editing serve as a snapshot: a save opens its
 * transaction, compares the snapshot with the current rows, copies the picture, and only then
 * rewrites the rows and commits. The picture is planned before the transaction, so a code that
 * cannot name a file is refused without opening one.
 */
#include "ModifyRules.h"
#include "data/SharedRights.h"
#include "data/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace assets {

using data::Decimal;
using data::Record;
using data::Table;
using data::Value;
using shell::Icon;
using shell::Notice;

// Codes are compared trimmed on both sides, so padding does not matter. A blank code skips the
// index and is looked for by reading the whole table, where it matches rows whose code is blank.
std::vector<int> rowsOfCode(Table& t, const QString& code) {
    std::vector<int> out;
    const QString want = code.trimmed();
    // A table indexed by code is looked up (the register holds many
    // thousands of rows); the others are read through.
    if (!want.isEmpty() && t.hasTag(QStringLiteral("CNO_CODIGO"))) {
        // Each row the index gives is read again and compared in full, so the result does not
        // depend on how loosely the lookup matches.
        for (int recno : t.ordered(QStringLiteral("CNO_CODIGO"), want))
            if (t.read(recno).str(QStringLiteral("CNO_CODIGO")).trimmed() == want) out.push_back(recno);
        // Index order need not be record order; sorting makes front() the lowest record number,
        // which loadRows relies on to choose the same row each time.
        std::sort(out.begin(), out.end());
        return out;
    }
    t.forEach([&](int recno, const Record& r) {
        if (r.str(QStringLiteral("CNO_CODIGO")).trimmed() == want) out.push_back(recno);
        return true;
    });
    return out;
}

namespace {

const QString kEditTitle = QStringLiteral("Editar Datos");
const QString kGoTo = QStringLiteral("cmd_go");

using data::dmy;
bool blank(const QString& s) { return s.trimmed().isEmpty(); }


using Fields = std::vector<std::pair<QString, Value>>;

// The fields of `all` that `names` lists and `t` holds.
Fields pick(const Table& t, const Fields& all, std::initializer_list<const char*> names) {
    // A blank record shows which fields the table has, so names it lacks are left out instead of
    // reaching replace(). A name missing from `all` is also dropped without notice, so a new
    // column must be added both there and in the table's list.
    const Record shape = t.blank();
    Fields out;
    for (const char* n : names) {
        const QString name = QString::fromLatin1(n);
        if (!shape.has(name)) continue;
        for (const auto& f : all)
            if (f.first == name) out.push_back(f);
    }
    return out;
}

// Gives every row of the code the same values. The result counts the rows found, even when there
// are no fields to write.
int rewrite(Table& t, const QString& code, const Fields& f) {
    const std::vector<int> rows = rowsOfCode(t, code);
    if (!f.empty())
        for (int recno : rows) t.replace(recno, f);
    return static_cast<int>(rows.size());
}

// What the picture step does: blank the picture fields, name the image
// folder, the code and the extension, copy a file.
struct PicturePlan {
    // blankFields and rewrite are not set together. With both false the stored picture is already
    // in place and the picture fields stay as they are.
    bool blankFields = false;
    bool rewrite = false;
    QString ext, copyFrom, copyTo, picturePath;
    // Set when the fields are to be rewritten but no stored picture can be copied; the caller
    // learns of it as pictureNotSaved.
    bool shortSource = false;
    bool fromFolder = false;   // copyFrom is the stored picture, a name found in the folder
};

// Compares paths as cleaned absolute text without regard to case, so /img/x/../A1.jpg equals
// /img/a1.JPG. Links are not resolved, and the files need not exist.
bool samePath(const QString& a, const QString& b) {
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath())
               .compare(QDir::cleanPath(QFileInfo(b).absoluteFilePath()), Qt::CaseInsensitive) == 0;
}

// Works out the picture step without touching any file; copyPicture and pictureFields carry it out
// later. An empty box blanks the fields, a newly chosen file is copied, and otherwise the stored
// picture is kept or copied to the name its code calls for.
std::variant<PicturePlan, Notice> planPicture(const PictureChange& p, const QString& code) {
    PicturePlan plan;
    if (p.shown.trimmed().isEmpty()) {
        plan.blankFields = true;
        return plan;
    }
    plan.ext = pictureExtension(p.shown);
    const QString dest = pictureDestination(p.imageFolder, code, plan.ext);
    // An empty destination means the code cannot serve as a file name, so the save stops before
    // any table is changed.
    if (dest.isEmpty())
        return Notice{QStringLiteral("El Codigo  ") + code.trimmed() +
                          QStringLiteral("  no puede ser nombre del archivo de imagen"),
                      QStringLiteral("Imagen"), Icon::Stop, {}};
    plan.picturePath = dest;
    plan.copyTo = dest;
    if (p.chosen) {
        plan.rewrite = true;
        plan.copyFrom = p.chosenFile;
        return plan;
    }
    // The file already has the right name and place: copyFrom stays empty, so nothing is copied,
    // yet picturePath still tells the caller where it is.
    if (!p.storedFile.isEmpty() && samePath(p.storedFile, dest)) return plan;
    plan.rewrite = true;
    // The stored text needs at least five characters once trimmed: "a.jpg" has five and passes,
    // ".jpg" has four and does not. In the second case the fields are still rewritten, but no file
    // is copied.
    if (p.storedText.trimmed().size() >= 5 && !p.storedFile.isEmpty()) {
        plan.copyFrom = p.storedFile;
        plan.fromFolder = true;
    }
    else plan.shortSource = true;
    return plan;
}

// Copies the picture beside its destination first, then puts it in place, so
// that a failed copy leaves the old file where it was.
std::optional<Notice> copyPicture(const PicturePlan& plan) {
    if (plan.copyFrom.isEmpty()) return std::nullopt;
    const QFileInfo src(plan.copyFrom);
    // Source and destination may be one file under two spellings, and then there is nothing to do.
    // The exists() test matters because canonicalFilePath() is empty for a missing file, so two
    // missing files would otherwise look equal and the failure would go unreported.
    if (src.exists() && src.canonicalFilePath() == QFileInfo(plan.copyTo).canonicalFilePath()) return std::nullopt;
    const Notice failed{QStringLiteral("No se pudo copiar la imagen a ") + QDir::toNativeSeparators(plan.copyTo),
                        QStringLiteral("Imagen"), Icon::Stop, QStringLiteral("Cmd_Bimagen")};
    if (auto n = pictureFolderRefusal(QFileInfo(plan.copyTo).path())) return *n;
    // A stored picture that is a link (to a file anywhere) is not copied:
    // the copy would put that file in the company's folder.
    if (plan.fromFolder && src.exists() && !data::isOwnFile(plan.copyFrom))
        return Notice{QStringLiteral("La imagen ") + QDir::toNativeSeparators(plan.copyFrom) +
                          QStringLiteral(" no es un archivo propio de la carpeta de imágenes: no se copió"),
                      QStringLiteral("Imagen"), Icon::Stop, QStringLiteral("Cmd_Bimagen")};
    const QString part = plan.copyTo + QStringLiteral(".nuevo");
    // QFile::copy does not overwrite, so a leftover part file from an interrupted save would make
    // the copy fail.
    QFile::remove(part);
    if (!QFile::copy(plan.copyFrom, part)) return failed;
    // Done on the part file, before it takes the final name.
    data::takeFolderGroupRights(part);
    // QFile::rename does not replace an existing file either, so the old picture has to go first.
    // If it cannot be removed, the part file is deleted and the old picture stays.
    if (QFile::exists(plan.copyTo) && !QFile::remove(plan.copyTo)) {
        QFile::remove(part);
        return failed;
    }
    if (!QFile::rename(part, plan.copyTo)) {
        QFile::remove(part);
        return failed;
    }
    return std::nullopt;
}

// Turns the plan into register fields: three blanks, nothing at all, or the folder, code and
// extension. An empty result leaves the stored values alone.
Fields pictureFields(const PicturePlan& plan, const PictureChange& p, const QString& code) {
    if (plan.blankFields)
        return {{"RUTA_IMAGE", QString()}, {"NOM_IMAGE", QString()}, {"EXT_IMAGE", QString()}};
    if (!plan.rewrite) return {};
    return {{"RUTA_IMAGE", p.rutaImage.trimmed()}, {"NOM_IMAGE", code.trimmed()}, {"EXT_IMAGE", plan.ext}};
}

}  // namespace

QString modificationTitle(Table& ctrlm) {
    return shell::monthTitle(QStringLiteral("MODIFICACIÓN DE ACTIVOS FIJOS"), monthStatus(ctrlm));
}

// --- Editar -----------------------------------------------------------------------

std::optional<Notice> editRefusal(bool monthOpen, int grupo, const AssetEntry& shown) {
    // The first refusal that applies wins, so a closed month is reported before anything about the
    // asset itself.
    if (!monthOpen) return Notice{text::kAllClosed, text::kAdditionDateTitle, Icon::None, {}};
    if (grupo == 2)
        return Notice{QStringLiteral("Las altas en forma grupal(mas de uno), no pueden editarse"),
                      QStringLiteral("Altas en grupo"), Icon::None, {}};
    // A zero receipt or kind, or an invalid date, is taken to mean that no asset is loaded.
    if (shown.receipt == 0 || shown.kind == 0 || !shown.date.isValid())
        return Notice{QStringLiteral("Error!!! No existen Bienes (Activo) "), kEditTitle, Icon::None, {}};
    if (shown.unit == 0)
        return Notice{QStringLiteral("Seleccione activo para modificar "), QStringLiteral("Modificación de datos"),
                      Icon::None, kGoTo};
    if (blank(shown.code))
        return Notice{QStringLiteral("Seleccione activo para modificar"), text::kEntryTitle, Icon::None, kGoTo};
    return std::nullopt;
}

bool hasClosedMonthRow(Table& itemm, int unit, const QString& code) {
    const QString want = code.trimmed();
    bool found = false;
    itemm.forEach([&](int, const Record& r) {
        // Unit, code and the "S" mark must all hold in one row. `found` is assigned anew for each
        // row, so the scan has to stop at the first match or a later row would reset it.
        found = r.num(QStringLiteral("NO_DISTR")).toLongLong() == unit &&
                r.str(QStringLiteral("CNO_CODIGO")).trimmed() == want &&
                r.str(QStringLiteral("PROCESADO")).trimmed() == QLatin1String("S");
        return !found;
    });
    return found;
}

// --- Guardar -----------------------------------------------------------------------

std::optional<Notice> modificationRefusal(const AssetEntry& e, const Period& p, const QDate& today) {
    // Must come first, because the next check reads through p.open.
    if (!p.open) return Notice{text::kAllClosed, text::kAdditionDateTitle, Icon::None, {}};
    // An invalid date counts as month 0 and so fails against any calendar month.
    if (p.open->month != (e.date.isValid() ? e.date.month() : 0))
        return Notice{QStringLiteral("!!!ERROR El Mes Vigente es ") + p.open->name, text::kAdditionDateTitle,
                      Icon::None, ctl::kDate};
    if (e.date > today)
        return Notice{QStringLiteral("!!!ERROR en fecha de alta, no debe ser posterior a la fecha de hoy "),
                      text::kAdditionDateTitle, Icon::None, {}};
    // Catches what the month check lets through: with March 2024 open, 10 March 2023 has the right
    // month but lies before the period's first day.
    if (e.date < p.first || e.date > p.last)
        return Notice{QStringLiteral("La fecha no corresponde al periodo   ") + dmy(p.first) + QStringLiteral("  -  ") +
                          dmy(p.last),
                      QStringLiteral("Fecha de Compra"), Icon::Stop, {}};
    // The addition's checks; the lives' refusal leaves the focus where it is.
    std::vector<CheckStep> checks = saveChecks();
    // The changes are made to a local copy of the list, so the addition's own checks keep their
    // focus and text. The order of the steps is kept, and with it which refusal appears first.
    for (CheckStep& c : checks) {
        if (c.check == EntryCheck::RemainingWithinLife) c.focus = QString();
        if (c.check == EntryCheck::Code) c.text = QStringLiteral("ERROR!! en código ");
    }
    return firstRefusal(e, checks);
}

// Slashes become backslashes so that one search finds the last separator; with none, lastIndexOf
// gives -1 and the whole text is used as the name.
QString shownPictureName(const QString& shown) {
    if (shown.trimmed().isEmpty()) return {};
    QString path = shown.trimmed();
    path.replace(u'/', u'\\');
    const PictureName p = pictureName(path.mid(path.lastIndexOf(u'\\') + 1));
    // The joined name is cut to 15 characters, extension included: silla_oficina_12.jpg would
    // become silla_oficina_1.
    return (p.name.trimmed() + QLatin1Char('.') + p.ext.trimmed()).left(15);
}

// Takes the snapshot that a save later compares. Each table gives its first row for the code, and
// a table without one leaves its optional empty.
LoadedRows loadRows(const ModifyTables& t, const QString& code) {
    LoadedRows out;
    auto first = [&](Table& table, std::optional<Record>& into) {
        const std::vector<int> rows = rowsOfCode(table, code);
        if (!rows.empty()) into = table.read(rows.front());
    };
    first(t.items, out.items);
    first(t.altas, out.altas);
    first(t.recep, out.recep);
    return out;
}

namespace {
// Compares by position, field by field; a different number of fields already counts as a change.
bool sameRow(const Record& a, const Record& b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (!(a.at(i) == b.at(i))) return false;
    return true;
}
}  // namespace

// Both save functions call this inside their transaction, before writing. The flag in the result
// tells the two conflicts apart: true when a row is gone, false when one has changed.
std::optional<ModifyConflict> loadedRowsConflict(const ModifyTables& t, const QString& code,
                                                 const LoadedRows& loaded) {
    const LoadedRows now = loadRows(t, code);
    const QString shown = code.trimmed();
    const QString title = QStringLiteral("Modificación de datos");
    const std::pair<const std::optional<Record>*, const std::optional<Record>*> pairs[] = {
        {&loaded.items, &now.items}, {&loaded.altas, &now.altas}, {&loaded.recep, &now.recep}};
    // The register's row is always needed: without it there is no asset to change.
    if (!now.items || std::any_of(std::begin(pairs), std::end(pairs), [](const auto& p) { return *p.first && !*p.second; }))
        return ModifyConflict{Notice{QStringLiteral("El Activo Fijo  ") + shown +
                                         QStringLiteral("  ya no existe en el registro (fue dado de baja en otra "
                                                        "estación de trabajo); no se grabó ningún cambio"),
                                     title, Icon::Stop, {}},
                              true};
    // The check above has ensured that every row loaded before still exists, so `after` holds a
    // value wherever `before` does. A table that had no row at loading is skipped, even if it has
    // one now.
    for (const auto& [before, after] : pairs)
        if (*before && !sameRow(**before, **after))
            return ModifyConflict{Notice{QStringLiteral("El Activo Fijo  ") + shown +
                                             QStringLiteral("  fue modificado en otra estación de trabajo mientras se "
                                                            "editaba; no se grabó ningún cambio. Se muestran sus "
                                                            "datos actuales"),
                                         title, Icon::Stop, {}},
                                  false};
    return std::nullopt;
}

std::variant<BoxAmounts, Notice> currencyChange(const BoxAmounts& boxes, int chosen, int stored, const Decimal& rate) {
    const QString title = QStringLiteral("Alta de activos fijos");
    // An unchanged currency returns the boxes untouched and needs no rate, which is why this
    // precedes the other checks.
    if (chosen == boxes.currency) return boxes;
    if (chosen != 1 && chosen != 2) return Notice{QStringLiteral("Seleccione moneda"), title, Icon::Stop, ctl::kCurrency};
    // Currency 2 can be chosen again only for an asset stored in it: from 2 to 1 and back works
    // when `stored` is 2, while a stored 1 is refused here.
    if (chosen == 2 && stored != 2)
        return Notice{QStringLiteral("Debe seleccionar moneda bolivianos"), title, Icon::Stop, ctl::kCurrency};
    // The conversions below work with the rate, so zero or a negative one is refused first.
    if (rate <= Decimal(0))
        return Notice{QStringLiteral("Ingrese tipo de cambio "), QStringLiteral("Tipo de moneda"), Icon::None,
                      ctl::kCurrency};
    BoxAmounts out;
    out.currency = chosen;
    out.value = inCurrency(boxes.value, chosen, rate);
    out.depreciation = depreciationInCurrency(boxes.depreciation, chosen, rate);
    return out;
}

ModifyResult saveModification(const ModifyTables& t, const AssetEntry& e, const PictureChange& pic,
                              const LoadedRows& loaded, data::LockWait& wait) {
    const QString code = e.code.trimmed();
    auto planned = planPicture(pic, code);
    if (auto* n = std::get_if<Notice>(&planned)) return *n;
    const PicturePlan plan = std::get<PicturePlan>(planned);

    const Amounts a = amounts(e);
    // Rates are kept to 3 decimals and the UFV to 6, so 6.9604 is stored as 6.960 and 2.3456789 as
    // 2.345679.
    const Decimal rate = e.rate.rounded(3);
    const Decimal ufv = e.ufv.rounded(6);
    // Case and outer spaces do not matter, so " si " gives 1; any other text, blank included,
    // gives 0.
    const int flagDep = e.depreciar.trimmed().toUpper() == QLatin1String("SI") ? 1 : 0;
    const int flagAct = e.actualizar.trimmed().toUpper() == QLatin1String("SI") ? 1 : 0;
    const int year = e.date.isValid() ? e.date.year() : 0;
    // One pool of values for the three tables, from which pick() takes each table's share. Several
    // columns repeat a value on purpose of consistency: the date fills FE_COMP, FE_HIS and
    // FE_RECE, and valBs fills both VAL_BS and VALORINI.
    const Fields all = {
        {"TIPO_ALTA", e.kind},          {"FE_COMP", e.date},          {"FE_HIS", e.date},
        {"FE_RECE", e.date},            {"ANIO", year},               {"UFV", ufv},
        {"UFV_HIS", ufv},               {"TASA", rate},               {"TASA_HIS", rate},
        {"MONEDA", e.currency},         {"VAL_BS", a.valBs},          {"DA_BS", a.daBs},
        {"VAL_SUS", a.valSus},          {"DA_SUS", a.daSus},          {"VALORINI", a.valBs},
        {"DEPACUM", a.daBs},            {"VALORINIS", a.valSus},      {"DEPACUMS", a.daSus},
        {"NO_SRUBRO", Decimal(e.srubro)}, {"DEPRECIAR", flagDep},     {"ACTUALIZAR", flagAct},
        {"COEFICIENT", e.coefficient},  {"VIDUTILM", e.life},         {"VIDRESTM", e.remaining},
        {"VIDRESTM_H", e.remaining},    {"ESTADO", e.estado.trimmed()}, {"CNO_PLACA", e.placa},
        {"NO_NUCLEO", Decimal(e.nucleo)}, {"NO_UGRAL", Decimal(e.ugral)}, {"NO_UBICA", Decimal(e.ubica)},
        {"NO_DIVI", Decimal(e.divi)},   {"NO_FINAN", Decimal(e.finan)}, {"DESCRIP", e.description.trimmed()},
        {"NO_RESPO", Decimal(e.respo)}, {"NO_RESPOA", Decimal(e.respoA)},
        {"NOM_IMAGEN", shownPictureName(pic.shown)}, {"NEW_ALTA", 1}, {"GEST_ACTUA", 1},
    };

    data::Transaction tx({&t.altas, &t.items, &t.recep}, wait);
    tx.describe(QStringLiteral("La modificación del activo ") + code.trimmed(), true);
    // Compared inside the transaction, so that the check and the writes belong to the same unit of
    // work.
    if (auto c = loadedRowsConflict(t, code, loaded)) return *c;
    // Runs before the first rewrite, so a picture that cannot be copied ends the save with the
    // rows unchanged.
    if (auto n = copyPicture(plan)) return *n;

    Fields items = pick(t.items, all,
                        {"TIPO_ALTA", "FE_COMP", "FE_HIS", "ANIO", "UFV", "UFV_HIS", "TASA", "TASA_HIS", "MONEDA",
                         "VAL_BS", "DA_BS", "VAL_SUS", "DA_SUS", "VALORINI", "DEPACUM", "VALORINIS", "DEPACUMS",
                         "NO_SRUBRO", "DEPRECIAR", "ACTUALIZAR", "COEFICIENT", "VIDUTILM", "VIDRESTM", "VIDRESTM_H",
                         "ESTADO", "CNO_PLACA", "NO_NUCLEO", "NO_UGRAL", "NO_UBICA", "NO_DIVI", "NO_FINAN", "DESCRIP",
                         "NO_RESPO", "NO_RESPOA", "NOM_IMAGEN", "NEW_ALTA", "GEST_ACTUA"});
    // The picture fields go to the register alone, and are added directly, without pick()'s test
    // that the table has them.
    for (auto& f : pictureFields(plan, pic, code)) items.push_back(f);
    // Same columns as the register except NOM_IMAGEN.
    const Fields altas = pick(t.altas, all,
                              {"TIPO_ALTA", "FE_COMP", "FE_HIS", "ANIO", "UFV", "UFV_HIS", "TASA", "TASA_HIS",
                               "MONEDA", "VAL_BS", "DA_BS", "VAL_SUS", "DA_SUS", "VALORINI", "DEPACUM", "VALORINIS",
                               "DEPACUMS", "NO_SRUBRO", "DEPRECIAR", "ACTUALIZAR", "COEFICIENT", "VIDUTILM",
                               "VIDRESTM", "VIDRESTM_H", "ESTADO", "CNO_PLACA", "NO_NUCLEO", "NO_UGRAL", "NO_UBICA",
                               "NO_DIVI", "NO_FINAN", "DESCRIP", "NO_RESPO", "NO_RESPOA", "NEW_ALTA", "GEST_ACTUA"});
    // The reception row takes its date as FE_RECE and has no lives, flags, description or opening
    // balances here.
    const Fields recep = pick(t.recep, all,
                              {"TIPO_ALTA", "FE_RECE", "ANIO", "UFV", "UFV_HIS", "TASA", "TASA_HIS", "MONEDA",
                               "VAL_BS", "DA_BS", "VAL_SUS", "DA_SUS", "NO_SRUBRO", "ESTADO", "CNO_PLACA", "NO_NUCLEO",
                               "NO_UGRAL", "NO_UBICA", "NO_DIVI", "NO_FINAN", "NO_RESPO", "NO_RESPOA"});

    SavedModification out;
    out.itemsRows = rewrite(t.items, code, items);
    out.altasRows = rewrite(t.altas, code, altas);
    out.recepRows = rewrite(t.recep, code, recep);
    tx.commit();
    out.picturePath = plan.picturePath;
    // Tells the caller that the rows were saved although no picture file was copied.
    out.pictureNotSaved = plan.shortSource;
    return out;
}

// Follows the same order as saveModification but writes just the description and the picture
// fields. The reception table is still part of the transaction because the conflict check reads
// it, though none of its rows are rewritten.
ModifyResult saveDescription(const ModifyTables& t, const QString& code, const QString& description,
                             const PictureChange& pic, const LoadedRows& loaded, data::LockWait& wait) {
    auto planned = planPicture(pic, code);
    if (auto* n = std::get_if<Notice>(&planned)) return *n;
    const PicturePlan plan = std::get<PicturePlan>(planned);

    data::Transaction tx({&t.altas, &t.items, &t.recep}, wait);
    tx.describe(QStringLiteral("La modificación del activo ") + code.trimmed(), true);
    if (auto c = loadedRowsConflict(t, code, loaded)) return *c;
    if (auto n = copyPicture(plan)) return *n;
    Fields items = {{"DESCRIP", description.trimmed()}};
    for (auto& f : pictureFields(plan, pic, code)) items.push_back(f);
    SavedModification out;
    out.itemsRows = rewrite(t.items, code, items);
    out.altasRows = rewrite(t.altas, code, {{"DESCRIP", description.trimmed()}});
    tx.commit();
    out.picturePath = plan.picturePath;
    out.pictureNotSaved = plan.shortSource;
    return out;
}

}  // namespace assets
