// The asset form's prints: the reception certificate, the addition
// document and the barcode label of the shown asset.
#include "AssetForm.h"
#include "FormHelpers.h"

#include "Documents.h"

#include <QLineEdit>

namespace assets {

using namespace form;

// --- prints -----------------------------------------------------------------------------------

Amounts AssetForm::documentAmounts(const AssetEntry& e) const { return mode_ == 0 ? shownAmounts_ : amounts(e); }

// Builds the single data row from the controls as they are at this moment. In mode 0
// documentAmounts() hands back the four register amounts that muestra() kept, so nothing is
// recomputed from the boxes.
print::Result AssetForm::runPrint(const QString& layout, const print::Variables& vars, print::Output out) {
    const AssetEntry e = entry();
    const print::MemoryRows rows = documentRow(e, documentAmounts(e));
    print::Variables all = headerVariables(ctx_.session);
    all.merge(vars);
    // A printer_ set on the form takes over the whole print and receives the same rows, variables
    // and output mode as the layout engine would.
    if (printer_) return printer_(layout, rows, all, out);
    return print::printLayout(layout, rows, all, out, ctx_.session.msg(), this);
}

// The barcode is made before the refusal check and the question. If make() yields no path,
// lcImage_ keeps the value it had.
void AssetForm::printActa() {
    if (!code_->text().trimmed().isEmpty())
        if (const QString p = barcode_.make(code_->text(), true); !p.isEmpty()) lcImage_ = p;
    const AssetEntry e = entry();
    if (auto n = printRefusal(e, true)) {
        showNotice(*n);
        return;
    }
    if (!ctx_.session.msg().ask(QStringLiteral("DESEA VISUALIZAR EL ACTA DE RECEPCION ? "),
                                QStringLiteral("Impresión del Acta de Recepción")))
        return;
    runPrint(kActaLayout, actaVariables(e, *codig_, lcImage_, rutaImage_), print::Output::PreviewThenPrint);
}

void AssetForm::printDocAlta() {
    if (auto n = printRefusal(entry(), false)) {
        showNotice(*n);
        return;
    }
    if (!ctx_.session.msg().ask(QStringLiteral("DESEA VISUALIZAR EL DOCUMENTO DE ALTA ? "),
                                QStringLiteral("Impresión del Documento de Alta")))
        return;
    runPrint(kDocAltaLayout, docAltaVariables(*codig_), print::Output::PreviewThenPrint);
}

// The question comes first, so a "no" makes no barcode. The code comes from the caller, not from
// code_, and the output is a preview only.
void AssetForm::offerActaAfterSave(const QString& code) {
    if (!ctx_.session.msg().ask(QStringLiteral("DESEA VISUALIZAR EL ACTA DE RECEPCION ? "),
                                QStringLiteral("Impresión del Acta de Recepción")))
        return;
    if (!code.trimmed().isEmpty())
        if (const QString p = barcode_.make(code, true); !p.isEmpty()) lcImage_ = p;
    runPrint(kActaLayout, actaVariables(entry(), *codig_, lcImage_, rutaImage_), print::Output::PreviewOnly);
}

// Without a code or a barcode picture there is no label, and the method ends silently. A scan
// warning is only shown; the print goes on after it.
void AssetForm::printLabel() {
    if (code_->text().trimmed().isEmpty()) return;
    const QString p = barcode_.make(code_->text(), true);
    if (p.isEmpty()) return;
    if (auto n = labelScanWarning({code_->text()})) ctx_.session.msg().show(*n);
    lcImage_ = p;
    runPrint(kLabelLayout, labelVariables(lcImage_), print::Output::PreviewThenPrint);
}

}  // namespace assets
