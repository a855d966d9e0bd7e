/*
 * Builds report sheets in memory and then saves them, with the sheet builders kept apart from the
 * code that touches the disk. The Export functions hand a built sheet to writeSideFile, which
 * finds the xls folder, checks the row limit, creates the folder if needed and saves. Row counts
 * of the listing and the register are checked before their sheets are built, so an oversized one
 * costs a count and no more. Form 605 takes its own way: the caller runs checkForm605Folder, then
 * form605ReplaceQuestion, then writeForm605. Failures found here come back as a SideFileResult or
 * a Notice, not as exceptions.
 */
#include "SideFiles.h"

#include "data/SharedRights.h"

#include <QDir>
#include <QFileInfo>
#include <map>
#include <set>

namespace reports {

using data::Decimal;
using data::Record;
using data::Value;

namespace {

// One list of summed fields serves the running sums, the subtotal and total rows, and the
// summary's columns. A field added to it is therefore summed and also becomes a summary column,
// but deprecSheet names its columns by hand and needs its own entry.
const QStringList& amountFields() { return sheetSums(); }

// A sub-folder of `parent` by name, matched without regard to case; empty if none.
QString childFolder(const QString& parent, const QString& name) {
    QDir dir(parent);
    if (!dir.exists()) return {};
    // An exact match wins over the scan below. On a case-sensitive file system "xls" and "XLS" can
    // stand side by side, and the result must not depend on the order of the directory listing.
    if (dir.exists(name) && QFileInfo(dir.filePath(name)).isDir()) return dir.filePath(name);
    for (const QString& e : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (e.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(e);
    return {};
}

Value num(const Record& r, const QString& f) { return Value(r.num(f)); }

}  // namespace

// Works out a path and creates nothing; writeSideFile makes the folder when it is missing. An
// empty root gives an empty result, which callers must test before joining a file name to it, or
// the file would land relative to the working directory.
QString sideFolder(const QString& rootFolder) {
    if (rootFolder.isEmpty()) return {};
    const QString found = childFolder(rootFolder, QStringLiteral("xls"));
    return found.isEmpty() ? QDir(rootFolder).filePath(QStringLiteral("xls")) : found;
}

// Goes through `printed` once to collect the categories and once more per category to pick out its
// rows, so the input need not be sorted and print order survives inside each category. Assets of
// categories 2, 1, 2 give label 1, one asset, subtotal, blank, label 2, two assets, subtotal,
// blank and the grand total: 10 rows. ExportDeprecListing predicts this count by formula, so a row
// kind added here must be added there too.
std::vector<DeprecRow> deprecListing(const Rows& printed) {
    // Categories in ascending number, each named after its first row.
    std::map<Decimal, QString> categories;
    for (const Record& r : printed) {
        const Decimal k = r.num(QStringLiteral("NO_RUBRO"));
        // The first row seen names the category; a different NOM_RUBRO on a later row of the same
        // number is ignored.
        if (!categories.count(k)) categories[k] = r.str(QStringLiteral("NOM_RUBRO")).trimmed();
    }
    std::map<QString, Decimal> grand;
    std::vector<DeprecRow> out;
    for (const auto& [k, name] : categories) {
        Record label = blankRow();
        label.set(QStringLiteral("DESCRIP"), QStringLiteral("*****") + name + QStringLiteral("*****"));
        out.push_back({DeprecRow::Label, label});
        std::map<QString, Decimal> sums;
        for (const Record& r : printed) {
            if (r.num(QStringLiteral("NO_RUBRO")) != k) continue;
            // Works on a copy, because VIDCONS is changed below and the caller's rows are const.
            Record a = r;
            const int life = a.get(QStringLiteral("VIDUTILM")).toInt();
            // Months used are the useful life less the months left: 120 with 45 remaining gives
            // 75. With a life of zero or less the field keeps what the row had, and deprecSheet
            // leaves that cell unset.
            if (life > 0) a.set(QStringLiteral("VIDCONS"), life - a.get(QStringLiteral("VIDRESTM")).toInt());
            for (const QString& f : amountFields()) {
                // Sums stay unrounded until the subtotal or total row is written. The grand total
                // is rounded from its own sum, not added up from rounded subtotals: two categories
                // of 0.004 each show 0.00, while the total of 0.008 shows 0.01.
                sums[f] = sums[f] + a.num(f);
                grand[f] = grand[f] + a.num(f);
            }
            out.push_back({DeprecRow::Asset, a});
        }
        Record sub = blankRow();
        sub.set(QStringLiteral("DESCRIP"), QStringLiteral("     TOTALES  ") + name + QStringLiteral("--->"));
        for (const QString& f : amountFields()) sub.set(f, data::round2(sums[f]));
        out.push_back({DeprecRow::Subtotal, sub});
        out.push_back({DeprecRow::Blank, blankRow()});
    }
    Record total = blankRow();
    total.set(QStringLiteral("DESCRIP"), QStringLiteral("** TOTAL GENERAL --->"));
    for (const QString& f : amountFields()) total.set(f, data::round2(grand[f]));
    out.push_back({DeprecRow::Total, total});
    return out;
}

// Each cell is chosen by the row's kind and the column's name, so a column can move within `cols`
// without touching the loop. Asset rows fill the columns, labels fill DESCRIP alone, and subtotal
// and total rows fill DESCRIP and the summed amounts.
Excel2Sheet deprecSheet(const std::vector<DeprecRow>& rows, int indexKind) {
    using C = Excel2Column;
    // Kind 1 selects the TC pair with 3 decimals; other values select the UFV pair with 6.
    const bool rate = indexKind == 1;
    const QString fin = rate ? "TC_FIN" : "UFV_FIN", ini = rate ? "TC_INI" : "UFV_INI";
    const int idxDec = rate ? 3 : 6;
    std::vector<C> cols{{"NO_DISTR", C::Number, 0},   {"CORRE", C::Text, 0, 5},     {"DESCRIP", C::Text, 0, 254},
                        {"FE_HIS", C::Date},          {"VALORINI", C::Number, 2},   {fin, C::Number, idxDec},
                        {ini, C::Number, idxDec},     {"AVALORINI", C::Number, 2},  {"VALORINIA", C::Number, 2},
                        {"DEPACUM", C::Number, 2},    {"ADEPACUM", C::Number, 2},   {"DEPGEST", C::Number, 2},
                        {"TDEPACUM", C::Number, 2},   {"RESIDUAL", C::Number, 2},   {"VIDUTILM", C::Number, 0},
                        {"VIDCONS", C::Number, 0},    {"VIDRESTM", C::Number, 0}};
    Excel2Sheet sheet(cols);
    for (const DeprecRow& d : rows) {
        // Cells start as default Values, and a case that assigns nothing leaves them so. Subtotal
        // rows thus carry no stray zeros under dates, index rates or months.
        std::vector<Value> v(cols.size());
        for (std::size_t c = 0; c < cols.size(); ++c) {
            const QString& f = cols[c].name;
            const bool amount = amountFields().contains(f);
            switch (d.kind) {
            case DeprecRow::Asset:
                // This break leaves the switch, not the column loop, so the remaining columns of
                // the row are still filled.
                if (f == "VIDCONS" && d.row.get("VIDUTILM").toInt() <= 0) break;
                v[c] = cols[c].kind == C::Number ? num(d.row, f) : d.row.get(f);
                break;
            case DeprecRow::Label:
                if (f == "DESCRIP") v[c] = d.row.get(f);
                break;
            case DeprecRow::Subtotal:
            case DeprecRow::Total:
                if (f == "DESCRIP") v[c] = d.row.get(f);
                else if (amount) v[c] = num(d.row, f);
                break;
            case DeprecRow::Blank:
                break;
            }
        }
        sheet.addRow(v);
    }
    return sheet;
}

// Reads each catalog into a map first and then walks AF_ITEMS once, so that no catalog table is
// searched per asset. The sheet has one row per item the walk delivers, in the order it delivers
// them.
Excel2Sheet registerSheet(const QString& yearFolder) {
    using C = Excel2Column;
    using Key = std::vector<long long>;
    // The order of `keys` is the order of the numbers in the map's key, and the lookups below must
    // list theirs the same way. When a catalog repeats a key, the last row read gives the name.
    auto names = [&](const char* table, const QStringList& keys, const char* nameField) {
        std::map<Key, QString> m;
        auto t = data::Table::open(yearFolder, QString::fromLatin1(table));
        t->forEach([&](int, const Record& r) {
            Key k;
            for (const QString& f : keys) k.push_back(r.num(f).toLongLong());
            m[k] = r.str(QString::fromLatin1(nameField));
            return true;
        });
        return m;
    };
    const auto distr = names("AF_DISTR", {"NO_DISTR"}, "NOM_DISTR");
    // Lower levels are keyed together with the numbers above them, because a number identifies a
    // place only within its parent. Unit 3 of district 1 is key {1, 3} and does not collide with
    // {2, 3}.
    const auto nucleo = names("AF_NUCLEO", {"NO_DISTR", "NO_NUCLEO"}, "NOM_NUCLEO");
    const auto ugral = names("AF_UGRAL", {"NO_DISTR", "NO_NUCLEO", "NO_UGRAL"}, "NOM_UGRAL");
    const auto ubica = names("AF_UBICA", {"NO_DISTR", "NO_NUCLEO", "NO_UGRAL", "NO_UBICA"}, "NOM_UBICA");
    const auto finan = names("AF_FINAN", {"NO_FINAN"}, "NOM_FINAN");
    const auto rubro = names("AF_RUBRO", {"NO_RUBRO"}, "NOM_RUBRO");
    const auto srubro = names("AF_SRUBRO", {"NO_RUBRO", "NO_SRUBRO"}, "NOM_SRUBRO");
    const auto respo = names("AF_RESPO", {"NO_RESPO"}, "NOM_RESPO");

    // Headings and source fields differ for four pairs: the CIUD columns are filled from NUCLEO,
    // EDIF from UGRAL, OFIC from UBICA and PROY from FINAN. Values are matched to columns by
    // position, so this list and `v` below must keep the same 30 entries in the same order.
    std::vector<C> cols{
        {"NO_DISTR", C::Number, 0},   {"NOM_DISTR", C::Text, 0, 30},  {"NO_CIUD", C::Number, 0},
        {"NOM_CIUD", C::Text, 0, 50}, {"NO_EDIF", C::Number, 0},      {"NOM_EDIF", C::Text, 0, 50},
        {"NO_OFIC", C::Number, 0},    {"NOM_OFIC", C::Text, 0, 50},   {"NO_PROY", C::Number, 0},
        {"NOM_PROY", C::Text, 0, 50}, {"NO_RUBRO", C::Number, 0},     {"NOM_RUBRO", C::Text, 0, 100},
        {"NO_SRUBRO", C::Number, 0},  {"NOM_SRUBRO", C::Text, 0, 50}, {"NO_RESPO", C::Number, 0},
        {"NOM_RESPO", C::Text, 0, 30}, {"NO_RESPOA", C::Number, 0},   {"NOM_RESPOA", C::Text, 0, 30},
        {"CNO_CODIGO", C::Text, 0, 20}, {"DESCRIP", C::Text, 0, 254}, {"FE_HIS", C::Date},
        {"TASA_HIS", C::Number, 3},   {"UFV_HIS", C::Number, 6},      {"VAL_SUS", C::Number, 2},
        {"VAL_BS", C::Number, 2},     {"DEPACUM", C::Number, 2},      {"VIDUTILM", C::Number, 0},
        {"VIDRESTM", C::Number, 0},   {"ESTADO", C::Text, 0, 15},     {"CNO_PLACA", C::Text, 0, 20}};
    Excel2Sheet sheet(cols);
    auto items = data::Table::open(yearFolder, QStringLiteral("AF_ITEMS"));
    items->forEach([&](int, const Record& r) {
        auto n = [&](const char* f) { return r.num(QString::fromLatin1(f)).toLongLong(); };
        auto look = [](const std::map<Key, QString>& m, const Key& k) {
            auto it = m.find(k);
            // An item whose catalog entry is missing keeps its row and its number, with an empty
            // name.
            return it == m.end() ? QString() : it->second;
        };
        const long long d = n("NO_DISTR"), nu = n("NO_NUCLEO"), ug = n("NO_UGRAL"), ub = n("NO_UBICA");
        std::vector<Value> v{
            Value(r.num("NO_DISTR")),   look(distr, {d}),
            Value(r.num("NO_NUCLEO")),  look(nucleo, {d, nu}),
            Value(r.num("NO_UGRAL")),   look(ugral, {d, nu, ug}),
            Value(r.num("NO_UBICA")),   look(ubica, {d, nu, ug, ub}),
            Value(r.num("NO_FINAN")),   look(finan, {n("NO_FINAN")}),
            Value(r.num("NO_RUBRO")),   look(rubro, {n("NO_RUBRO")}),
            Value(r.num("NO_SRUBRO")),  look(srubro, {n("NO_RUBRO"), n("NO_SRUBRO")}),
            Value(r.num("NO_RESPO")),   look(respo, {n("NO_RESPO")}),
            Value(r.num("NO_RESPOA")),  look(respo, {n("NO_RESPOA")}),
            r.get("CNO_CODIGO"),        r.get("DESCRIP"),
            r.get("FE_HIS"),            Value(r.num("TASA_HIS")),
            Value(r.num("UFV_HIS")),    Value(r.num("VAL_SUS")),
            Value(r.num("VAL_BS")),     Value(r.num("DEPACUM")),
            Value(r.num("VIDUTILM")),   Value(r.num("VIDRESTM")),
            r.get("ESTADO"),            r.get("CNO_PLACA")};
        sheet.addRow(v);
        return true;
    });
    return sheet;
}

Excel2Sheet summarySheet(const Rows& totals, const QString& nameField) {
    using C = Excel2Column;
    // Category names get 100 characters, as in the register sheet; names from another field get
    // 50.
    std::vector<C> cols{{nameField, C::Text, 0, nameField == "NOM_RUBRO" ? 100 : 50}};
    for (const QString& f : amountFields()) cols.push_back({f, C::Number, 2});
    Excel2Sheet sheet(cols);
    for (const Record& r : totals) {
        // The name goes first and the sums follow in amountFields() order, matching how `cols` was
        // built.
        std::vector<Value> v{r.get(nameField)};
        for (const QString& f : amountFields()) v.push_back(Value(r.num(f)));
        sheet.addRow(v);
    }
    return sheet;
}

// Puts the message together from `path` and `error` without looking at `ok`, so it makes sense
// after a failed write.
shell::Notice SideFileResult::notice() const {
    return {QStringLiteral("No se pudo grabar el archivo %1\n%2").arg(QDir::toNativeSeparators(path), error),
            QStringLiteral("Archivos XLS"), shell::Icon::Exclamation, {}};
}

// The checks run from cheapest to most lasting: root known, rows fit, folder present, then the
// save. A sheet that is refused therefore leaves no new folder behind.
SideFileResult writeSideFile(const Excel2Sheet& sheet, const QString& rootFolder, const QString& fileName) {
    SideFileResult out;
    const QString folder = sideFolder(rootFolder);
    if (folder.isEmpty()) {
        // With no folder known, the bare file name still gives notice() something to show.
        out.path = fileName;
        out.error = QStringLiteral("No se conoce la carpeta de la instalación");
        return out;
    }
    out.path = QDir(folder).filePath(fileName);
    if (!sheet.fits()) {
        out.error = sheet.tooManyRowsText();
        return out;
    }
    QString why;
    // An existing folder is used as it is; makeSharedFolder runs just when there is none.
    if (!QFileInfo(folder).isDir() && !data::makeSharedFolder(folder, &why)) {
        out.error = QStringLiteral("No se pudo crear la carpeta %1: %2").arg(QDir::toNativeSeparators(folder), why);
        return out;
    }
    out.ok = sheet.save(out.path, &out.error);
    return out;
}

namespace {
// Declared ahead because the first ExportDeprecListing calls it before its definition further
// down; both unnamed blocks are the same namespace within this source.
SideFileResult tooManyRows(const QString& rootFolder, const QString& fileName, int rows);
}

SideFileResult ExportDeprecListing(const Rows& printed, int indexKind, const QString& rootFolder,
                                   std::vector<DeprecRow>* listing) {
    // Counted first: per category a label, a subtotal and a blank row, one
    // grand total; a listing past the format's rows is refused unbuilt.
    std::set<Decimal> categories;
    for (const Record& r : printed) categories.insert(r.num(QStringLiteral("NO_RUBRO")));
    // For 500 assets in 4 categories this is 500 + 12 + 1 = 513 rows. The test below adds one
    // more, so 514 must not exceed kMaxRows.
    const int listed = int(printed.size()) + 3 * int(categories.size()) + 1;
    if (listed + 1 > Excel2Sheet::kMaxRows) {
        // Emptied on refusal, so the caller does not go on with rows of an earlier listing.
        if (listing) listing->clear();
        return tooManyRows(rootFolder, QString::fromLatin1(kDeprecFile), listed);
    }
    std::vector<DeprecRow> rows = deprecListing(printed);
    SideFileResult r = writeSideFile(deprecSheet(rows, indexKind), rootFolder, QString::fromLatin1(kDeprecFile));
    // Handed over even when the save failed, since the listing itself is complete. The move has to
    // come after deprecSheet has read the rows.
    if (listing) *listing = std::move(rows);
    return r;
}

namespace {

// The refusal of a side file that would not fit the format, told without
// building its sheet.
SideFileResult tooManyRows(const QString& rootFolder, const QString& fileName, int rows) {
    SideFileResult out;
    const QString folder = sideFolder(rootFolder);
    out.path = folder.isEmpty() ? fileName : QDir(folder).filePath(fileName);
    // An unknown root is reported ahead of the row count, the same order of checks as in
    // writeSideFile.
    out.error = folder.isEmpty() ? QStringLiteral("No se conoce la carpeta de la instalación")
                                 : Excel2Sheet::tooManyRowsText(rows);
    return out;
}

}  // namespace

// Walks the table once to count rows and categories, and copies the records into memory in a
// second walk only when the listing fits. The overload for Rows then does the work and repeats the
// count on the copy.
SideFileResult ExportDeprecListing(data::Table& printed, int indexKind, const QString& rootFolder,
                                   std::vector<DeprecRow>* listing) {
    // Per category a label, a subtotal and a blank row; one grand total.
    std::set<Decimal> categories;
    // The field's position is looked up once, outside the walk, instead of by name for each
    // record.
    const int rubro = printed.def().fieldIndex(QStringLiteral("NO_RUBRO"));
    int rows = 0;
    printed.forEach([&](int, const Record& r) {
        ++rows;
        categories.insert(r.at(rubro).toDecimal());
        return true;
    });
    const int listed = rows + 3 * int(categories.size()) + 1;
    if (listed + 1 > Excel2Sheet::kMaxRows) {
        if (listing) listing->clear();
        return tooManyRows(rootFolder, QString::fromLatin1(kDeprecFile), listed);
    }
    Rows all;
    printed.forEach([&](int, const Record& r) {
        all.push_back(r);
        return true;
    });
    return ExportDeprecListing(all, indexKind, rootFolder, listing);
}

SideFileResult ExportAssetRegister(const QString& yearFolder, const QString& rootFolder) {
    {
        auto items = data::Table::open(yearFolder, QStringLiteral("AF_ITEMS"));
        // Deleted records still count in recordCount(), so they are subtracted before the
        // comparison with the limit. The block around this ends the use of `items` before
        // registerSheet opens the table again.
        const int live = items->recordCount() - items->deletedCount();
        if (live + 1 > Excel2Sheet::kMaxRows) return tooManyRows(rootFolder, QString::fromLatin1(kRegisterFile), live);
    }
    return writeSideFile(registerSheet(yearFolder), rootFolder, QString::fromLatin1(kRegisterFile));
}

SideFileResult ExportSummaryTotals(const Rows& totals, const QString& nameField, const QString& rootFolder) {
    return writeSideFile(summarySheet(totals, nameField), rootFolder, QString::fromLatin1(kSummaryFile));
}

// Each asset is one line with quantity 1, its RESIDUAL as the value and a fixed 0.00 in
// IMPBAJA_BS. Rows are not merged, so two assets with the same text stay two lines.
Excel2Sheet form605Sheet(const Rows& rows) {
    using C = Excel2Column;
    Excel2Sheet sheet({{"CODIGO", C::Text, 0, 30},
                       {"DETALLE", C::Text, 0, 254},
                       {"CANTIDAD", C::Number, 0},
                       {"VALOR_BS", C::Number, 2},
                       {"IMPBAJA_BS", C::Number, 2}});
    for (const Record& r : rows)
        sheet.addRow({r.str("CNO_CODIGO").trimmed(), r.str("DESCRIP").trimmed(), Value(1),
                      Value(r.num("RESIDUAL")), Value(Decimal::fromString("0.00"))});
    return sheet;
}

std::optional<shell::Notice> checkForm605Folder(const QString& folderText) {
    const QString folder = folderText.trimmed();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return shell::Notice{QStringLiteral("NO EXISTE LA RUTA ( ") + folder + QStringLiteral(" )"),
                             QStringLiteral("NO EXISTE DIRECTORIO"), shell::Icon::None,
                             QStringLiteral("cmd_examinar")};
    return std::nullopt;
}

// Either kind of slash at the end is accepted, and "/" is added when there is none: "/datos" and
// "/datos/" give the same file. Call it with a folder that checkForm605Folder has passed, as blank
// text would become a path at the root.
QString form605Path(const QString& folderText) {
    QString folder = folderText.trimmed();
    if (!folder.endsWith('/') && !folder.endsWith('\\')) folder += '/';
    return folder + QString::fromLatin1(kForm605Name) + QStringLiteral(".xls");
}

// Neither checks the folder nor asks about an existing file; both belong to the caller, before
// this call. The returned notice tells the outcome by its icon: Stop for a failure, Information
// for success.
shell::Notice writeForm605(const Rows& rows, const QString& folderText) {
    const QString title = QString::fromLatin1(kForm605Title);
    QString error;
    const Excel2Sheet sheet = form605Sheet(rows);
    // Tested before save() so that the user reads the row-limit text and no file is begun.
    if (!sheet.fits())
        return {QStringLiteral("No se pudo grabar el archivo\n") + form605Path(folderText) + "\n" +
                    sheet.tooManyRowsText(),
                title, shell::Icon::Stop, {}};
    if (!sheet.save(form605Path(folderText), &error))
        return {QStringLiteral("No se pudo grabar el archivo\n") + form605Path(folderText) + "\n" + error, title,
                shell::Icon::Stop, {}};
    return {QStringLiteral("COPIA CONCLUIDA  \n\nFue guardado en  :  ") + folderText.trimmed() +
                QStringLiteral("\n\nEl Archivo       :  ") + QString::fromLatin1(kForm605Name),
            title, shell::Icon::Information, {}};
}

// Looks for the file under the same form605Path that writeForm605 saves to, so the question is
// about the very file that would be replaced.
std::optional<QString> form605ReplaceQuestion(const QString& folderText) {
    const QString path = form605Path(folderText);
    if (!QFileInfo::exists(path)) return std::nullopt;
    return QStringLiteral("Ya existe el archivo\n%1\n\n¿Desea reemplazarlo?").arg(QDir::toNativeSeparators(path));
}

}  // namespace reports
