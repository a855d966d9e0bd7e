#pragma once
// The documents of the asset form: the reception certificate (af_acta), the
// addition document (af_docalta) and the barcode label (AF_LABEL1). Each
// prints one row made of the asset's values and its catalog names, with the
// document's variables (footer lines, opening texts, pictures).

#include "AdditionRules.h"
#include "print/Print.h"
#include "shell/Session.h"

namespace assets {

inline const QString kActaLayout = QStringLiteral("af_acta");
inline const QString kDocAltaLayout = QStringLiteral("af_docalta");
inline const QString kLabelLayout = QStringLiteral("AF_LABEL1");

// The one row a document prints: the asset's register fields, the names of
// its catalog rows and the texts of its lists.
print::MemoryRows documentRow(const AssetEntry& e, const Amounts& a);

// The report-header values of every document.
print::Variables headerVariables(const shell::Session& s);

// af_acta: TXT1, TXT2, PARRAFO1..5, PIEPAG1/2 from AF_CODIG, lcImage_
// (barcode picture) and Ruta_Image_ (the asset's picture).
print::Variables actaVariables(const AssetEntry& e, data::Table& codig, const QString& lcImage,
                               const QString& rutaImage);
// af_docalta: PIEPAG1..4, TPIEPAG3/4 from AF_CODIG.
print::Variables docAltaVariables(data::Table& codig);
// AF_LABEL1: lcImage_.
print::Variables labelVariables(const QString& lcImage);

// The opening line of the certificate.
QString actaOpening(const QString& city, const QDate& date);

}  // namespace assets
