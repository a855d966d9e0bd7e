#pragma once
// The rules of the modification screen af_cambios: its title, the tests of
// "Editar" and the kind of edit, the tests of "Guardar" in their order, and
// the rewrite of an asset in AF_ITEMS, AF_ALTAS and AF_RECEP (every field the
// screen can change, or the description and the picture only), with the
// picture filed in the company's picture folder under the asset's code.

#include "AdditionRules.h"

namespace assets {

// "MODIFICACIÓN DE ACTIVOS FIJOS" + 20 blanks + the month status.
QString modificationTitle(data::Table& ctrlm);

// --- Editar -------------------------------------------------------------------

// The tests of Editar, in order: an open month, not a group addition, an
// asset shown (receipt number, type of addition, date), a unit, a code.
std::optional<shell::Notice> editRefusal(bool monthOpen, int grupo, const AssetEntry& shown);

// True when AF_ITEMM holds a closed-month ("S") row of the unit and code
// (trimmed, compared exactly): the asset has lived through a closing.
bool hasClosedMonthRow(data::Table& itemm, int unit, const QString& code);

// --- Guardar ------------------------------------------------------------------

// The tests of a full change (1 to 30) in order; the first failure.
std::optional<shell::Notice> modificationRefusal(const AssetEntry& e, const Period& p, const QDate& today);

// The picture of the edit as the save needs it.
struct PictureChange {
    QString shown;         // the file the picture box shows (on disk), empty for none
    bool chosen = false;   // CopyImagen_: a file was accepted during this edit
    QString chosenFile;    // Origen_: that file (on disk)
    QString storedText;    // TxtOrigen_: drive + RUTA_IMAGE + NOM_IMAGE + "." + EXT_IMAGE
    QString storedFile;    // the stored picture on disk, empty when it has none
    QString imageFolder;   // the company's picture folder on disk
    QString rutaImage;     // the picture folder as stored (txtruta_image without its drive)
};

struct SavedModification {
    int itemsRows = 0, altasRows = 0, recepRows = 0;   // rows rewritten
    QString picturePath;    // Ruta_Image_: the asset's picture on disk, empty without
    bool pictureNotSaved = false;   // the stored picture's path was too short to copy
};

struct ModifyTables {
    data::Table& items;
    data::Table& altas;
    data::Table& recep;
};

// Record numbers, in table order, of the live rows of `t` whose trimmed
// CNO_CODIGO equals `code` (through the code tag where the table has one).
std::vector<int> rowsOfCode(data::Table& t, const QString& code);

// The asset's rows as the screen loaded them when it showed the asset (the
// first live row of the trimmed code, compared exactly, in each table; none
// where the table had no row).
struct LoadedRows {
    std::optional<data::Record> items, altas, recep;
};
LoadedRows loadRows(const ModifyTables& t, const QString& code);

// A save refused because another workstation removed or changed the rows
// after they were loaded: nothing was written; the screen shows the asset
// again from the register.
struct ModifyConflict {
    shell::Notice notice;
    bool gone = false;   // a loaded row is no longer in its table
};

using ModifyResult = std::variant<SavedModification, shell::Notice, ModifyConflict>;

// Under the save's locks: the rows of `code` compared with `loaded`.
std::optional<ModifyConflict> loadedRowsConflict(const ModifyTables& t, const QString& code,
                                                 const LoadedRows& loaded);

// The amounts of a full change as the value and depreciation boxes hold
// them, in `currency` (1 Bs., 2 $us).
struct BoxAmounts {
    data::Decimal value, depreciation;
    int currency = 1;
};
// The currency list of a full change left with `chosen`: the same currency
// as the boxes' leaves them as they are; bolivianos converts them at `rate`
// (the purchase date's), as the addition makes the twins; dollars are taken
// only for an asset recorded in dollars (`stored` 2). A refusal changes
// nothing.
std::variant<BoxAmounts, shell::Notice> currencyChange(const BoxAmounts& boxes, int chosen, int stored,
                                                       const data::Decimal& rate);

// A full change: under the locks of AF_ALTAS, AF_ITEMS and AF_RECEP held
// together, the rows are compared with `loaded` (a row removed or changed by
// another workstation refuses the save as a conflict), then every changeable
// field of the asset's rows (trimmed code, compared exactly; the unit takes
// no part) is rewritten from the entry, and the picture is filed. The code,
// unit, receipt number, category, correlative, quantity and group are left
// as they are. A refusal (a conflict, a picture that cannot be named after
// the code or cannot be copied) writes nothing.
ModifyResult saveModification(const ModifyTables& t, const AssetEntry& e, const PictureChange& pic,
                              const LoadedRows& loaded, data::LockWait& wait);

// Description and picture only: DESCRIP (trimmed) in AF_ITEMS and AF_ALTAS,
// the picture fields in AF_ITEMS; the same comparison with `loaded` first.
ModifyResult saveDescription(const ModifyTables& t, const QString& code, const QString& description,
                             const PictureChange& pic, const LoadedRows& loaded, data::LockWait& wait);

// The stored file name of the shown picture (NOM_IMAGEN): its name before
// the first point, a point and the rest without points, at most 15
// characters; blank without a picture.
QString shownPictureName(const QString& shown);

namespace text {
inline const QString kModified = QStringLiteral("ACTIVO FIJO  MODIFICADO");
inline const QString kModifiedDescription = QStringLiteral("ACTIVO FIJO  MODIFICADO (Descripcion)");
inline const QString kPictureNotSaved = QStringLiteral("NO FUE GRABADO LA IMAGEN DEL ACTIVO FIJO ");
}  // namespace text

}  // namespace assets
