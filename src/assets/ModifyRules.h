#pragma once
// The rules of the modification screen af_cambios: its title, the tests of
// "Editar" and the kind of edit, the tests of "Guardar" in their order, and
// the rewrite of an asset in AF_ITEMS, AF_ALTAS and AF_RECEP (every field the
// screen can change, or the description and the picture only), with the
// picture filed in the company's picture folder under the asset's code.

#include "AssetRules.h"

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

// A full change: under the locks of AF_ALTAS, AF_ITEMS and AF_RECEP held
// together, every changeable field of the asset's rows (trimmed code,
// compared exactly; the unit takes no part) is rewritten from the entry, and
// the picture is filed. The code, unit, receipt number, category,
// correlative, quantity and group are left as they are. A refusal (the
// picture cannot be named after the code, or cannot be copied) writes nothing.
std::variant<SavedModification, shell::Notice> saveModification(const ModifyTables& t, const AssetEntry& e,
                                                                 const PictureChange& pic,
                                                                 data::LockWait& wait);

// Description and picture only: DESCRIP (trimmed) in AF_ITEMS and AF_ALTAS,
// the picture fields in AF_ITEMS.
std::variant<SavedModification, shell::Notice> saveDescription(const ModifyTables& t, const QString& code,
                                                                const QString& description,
                                                                const PictureChange& pic,
                                                                data::LockWait& wait);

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
