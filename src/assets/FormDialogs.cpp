/*
 * Turns the asset form's requests into calls on concrete modal dialogs and passes their text
 * results back. Picking works mostly from codes in the context, while adding a row also needs the
 * open table it goes into. A missing table gives the same answer as a cancelled dialog, so the
 * form has one case to handle. The calendar hands its date over through the shared session.
 */
#include "FormDialogs.h"

#include "rates/RateDialogs.h"
#include "shell/Calendar.h"
#include "dialogs/Dialogs.h"

#include <QDialog>
#include <QFileDialog>

namespace assets {

QString QtFormDialogs::pick(Catalog c, const DialogContext& ctx, FormTables& t, QWidget* parent) {
    switch (c) {
    case Catalog::Rubro: return dialogs::af_brubro(s_, parent);
    case Catalog::Srubro:
        // The type list is the one picker here that reads a form table; without it no dialog opens
        // and the form sees a cancellation.
        if (!t.typeList) return dialogs::kCancelled;
        return dialogs::af_bsrubro(s_, *t.typeList, ctx.rubrox, parent);
    case Catalog::Nucleo: return dialogs::af_bnucleopoo(s_, ctx.unit, parent);
    case Catalog::Ugral: return dialogs::af_bugralpoo(s_, ctx.unit, ctx.nucleo, parent);
    case Catalog::Ubica: return dialogs::af_bubicapoo(s_, ctx.unit, ctx.nucleo, ctx.ugral, parent);
    case Catalog::Divi: return dialogs::af_bdivipoo(s_, parent);
    case Catalog::Finan: return dialogs::af_bfinanpoo(s_, parent);
    case Catalog::Respo: return dialogs::af_brespopoo(s_, parent);
    case Catalog::RespoA: return dialogs::af_brespoapoo(s_, parent);
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return dialogs::kCancelled;
}

QString QtFormDialogs::quickAdd(Catalog c, const DialogContext& ctx, FormTables& t, QWidget* parent) {
    // Each pair carries a code with its name, and a deeper catalog takes more of them: a nucleo
    // needs the unit, a ugral also the city, a ubica also the building.
    const dialogs::Parent unit{ctx.unit, ctx.unitName};
    const dialogs::Parent city{ctx.nucleo, ctx.nucleoName};
    const dialogs::Parent building{ctx.ugral, ctx.ugralName};
    switch (c) {
    case Catalog::Rubro:
        // A break leads to the final cancelled return, so a table that is not open ends the
        // request before any dialog appears.
        if (!t.rubro || !t.cnCodig || !t.cnPctas) break;
        return dialogs::af_arubro(s_, *t.rubro, *t.cnCodig, *t.cnPctas, parent);
    case Catalog::Srubro:
        if (!t.srubro) break;
        // Only srubro is required; typeList goes on as a pointer and may be null here.
        return dialogs::af_asrubro(s_, *t.srubro, ctx.rubro, ctx.rubroName, t.typeList, parent);
    case Catalog::Nucleo:
        if (!t.nucleo) break;
        return dialogs::af_anucleopoo(s_, *t.nucleo, unit, parent);
    case Catalog::Ugral:
        if (!t.ugral) break;
        return dialogs::af_augralpoo(s_, *t.ugral, unit, city, parent);
    case Catalog::Ubica:
        if (!t.ubica) break;
        return dialogs::af_aubicapoo(s_, *t.ubica, unit, city, building, parent);
    case Catalog::Divi:
        if (!t.divi) break;
        return dialogs::af_adivipoo(s_, *t.divi, unit, parent);
    case Catalog::Finan:
        if (!t.finan) break;
        return dialogs::af_afinanpoo(s_, *t.finan, unit, parent);
    case Catalog::Respo:
        if (!t.respo) break;
        return dialogs::af_arespopoo(s_, *t.respo, parent);
    case Catalog::RespoA:
        // Shares the respo table with the case above; only the dialog differs.
        if (!t.respo) break;
        return dialogs::af_arespoapoo(s_, *t.respo, parent);
    }
    return dialogs::kCancelled;
}

bool QtFormDialogs::calendar(int left, int top, QDate& chosen, QWidget* parent) {
    shell::CalendarDialog cal(s_, left, top, parent);
    // An empty result from run() means a day was chosen, and the date must then be read from the
    // session. On exit `chosen` keeps its former value.
    if (!cal.run().isEmpty()) return false;
    chosen = s_.fe_calen_;
    return true;
}

QString QtFormDialogs::oneDate(bool ufv, data::Table& table, const QDate& date, const data::Decimal& value,
                               QWidget* parent) {
    // The caller must pass the table that belongs to the flag, as nothing here compares the two.
    return ufv ? rates::af_adufv(s_, table, date, value, parent) : rates::af_adtc(s_, table, date, value, parent);
}

QString QtFormDialogs::pictureFile(const QString& folder, QWidget* parent) {
    QFileDialog d(parent, QString(), folder,
                  QStringLiteral("Imágenes (*.bmp *.gif *.jpg *.png *.BMP *.GIF *.JPG *.PNG)"));
    // Limits the choice to one file that already exists, so the first entry is the whole
    // selection.
    d.setFileMode(QFileDialog::ExistingFile);
    d.setLabelText(QFileDialog::FileName, QStringLiteral("Nombre"));
    d.setLabelText(QFileDialog::Accept, QStringLiteral("Aceptar"));
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return {};
    return d.selectedFiles().front();
}

void QtFormDialogs::showPicture(const QString& path, QWidget* parent) {
    dialogs::af_muestra_img(s_, path, parent);
}

}  // namespace assets
