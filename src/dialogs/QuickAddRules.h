#pragma once
// The quick-add writer (the accept button of the location, division,
// project and person quick-adds): the proposed code, the checks in their
// order and the append, over the caller's open catalog. The numbering, the
// key look-up under the lock and the write are the catalog rules of the
// catalog editors; this adds the quick-add's own checks and texts.

#include "Dialogs.h"

#include "catalogs/CatalogRules.h"

#include <vector>

namespace dialogs {

// Which catalog the writer appends to (the slot numbers of the asset screen).
enum class QuickAddCatalog {
    City = 404,      // AF_NUCLEO
    Building = 405,  // AF_UGRAL
    Office = 406,    // AF_UBICA
    Division = 407,  // AF_DIVI
    Project = 408,   // AF_FINAN
    Person = 409,    // AF_RESPO
};

namespace quickadd {
inline const QString kTitle = QStringLiteral("Entrada de datos");
inline const QString kAddedTitle = QStringLiteral("Entra de datos");
inline const QString kAdded = QStringLiteral("     Datos ingresados  ");
inline const QString kExists = QStringLiteral("Error !!! Código  ya existente ");
// Object names of the dialog's boxes.
inline const QString kCodeBox = QStringLiteral("txtno_NCAMPO");
inline const QString kNameBox = QStringLiteral("txtnom_CCAMPO");
inline const QString kPositionBox = QStringLiteral("TxtNom_CCAMPO1");
}  // namespace quickadd

// Parents a row of the catalog is filed under: unit, city, building for an
// office; unit, city for a building; the unit for a city; none otherwise.
int parentLevels(QuickAddCatalog c);

// What the dialog holds when "Aceptar" is pressed.
struct QuickAddEntry {
    long long code = 0;
    QString name;
    QString position;             // persons only
    std::vector<Parent> parents;  // as shown: unit, city, building
};

// The code proposed when the dialog opens: the highest code under the
// parents (every row for divisions, projects and persons) plus 1; 1 when
// there is none.
// The name field the quick-add writes in its catalog (NOM_RESPO, NOM_UBICA ...).
QString quickAddNameField(QuickAddCatalog c);

long long proposeQuickAddCode(data::Table& catalog, QuickAddCatalog c,
                              const std::vector<Parent>& parents);
// The refusal of the quick-add before its dialog opens, when the catalog
// (or the parent) has no code left for a new row; none otherwise.
std::optional<shell::Notice> quickAddRefusal(data::Table& catalog, QuickAddCatalog c,
                                             const std::vector<Parent>& parents);

// "Aceptar": the checks in order (code, name, parents, existing key), then
// the append under the whole-table lock loop; names and the position are
// stored without leading and trailing blanks. Saved: the notice is the
// confirmation to show before closing; refused: the message to show.
catalogs::SaveResult writeQuickAdd(data::Table& catalog, QuickAddCatalog c,
                                   const QuickAddEntry& entry, data::LockWait& wait);

}  // namespace dialogs
