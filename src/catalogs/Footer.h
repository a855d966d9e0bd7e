#pragma once
// The fixed-asset settings row AF_CODIG: the footer lines of the printed
// documents, their editor's load and store, and the hand-off of the lines
// to a document's layout variables.

#include "data/Table.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace catalogs {

inline const QString kSettingsTable = QStringLiteral("AF_CODIG");

// The footer editor's refusal when AF_CODIG has no row.
inline const QString kNoSettingsRow = QStringLiteral(
    "La tabla AF_CODIG no tiene su registro de configuración: los pies de página no se "
    "pueden guardar. ");

// The nineteen fields that the footer editor edits, in screen order.
const QStringList& footerFields();

// Field name -> text.
using FieldTexts = std::vector<std::pair<QString, QString>>;
// The footer fields of the first row as stored; empty texts when the table
// has no row.
FieldTexts loadFooter(data::Table& codig);
// Stores each text trimmed of leading and trailing blanks into the first
// row, within one hold of the table lock. With `loaded` (what the editor
// showed when it opened), a text left as loaded is not written, so a line
// another workstation changed meanwhile stays. False (nothing stored) when
// the table has no row.
bool storeFooter(data::Table& codig, const FieldTexts& texts, data::LockWait& wait,
                 const FieldTexts* loaded = nullptr);

// The printed documents that carry footer lines.
enum class FooterDocument {
    ReceptionCertificate,  // af_acta
    Addition,              // af_docalta
    Disposal,              // af_docbaja
    Transfer,              // af_trans
};

// Layout variable -> text.
using FooterVariables = std::vector<std::pair<QString, QString>>;
// The document's variables (PIEPAG1..., TPIEPAG3/4 where it has them), all
// empty: what a screen sets before asking whether to preview.
FooterVariables emptyFooterVariables(FooterDocument doc);
// The document's variables filled from the first row of AF_CODIG, as stored.
FooterVariables footerVariables(FooterDocument doc, data::Table& codig);
// The same, opening AF_CODIG of the year folder shared for the moment.
FooterVariables footerVariables(FooterDocument doc, const QString& yearFolder);

}  // namespace catalogs
