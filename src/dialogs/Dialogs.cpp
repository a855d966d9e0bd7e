// The dialogs opened by name: each builds its dialog, runs it modally and
// hands its answer back (also in the session's cod_cta_).
#include "Dialogs.h"

#include "AccountPicker.h"
#include "CategoryQuickAdds.h"
#include "Picker.h"
#include "PictureViewer.h"
#include "QuickAdd.h"

#include "shell/Procs.h"
#include "shell/Look.h"

#include <memory>

namespace dialogs {

using data::Table;
using shell::Session;

// An exact comparison without trimming, so it must get the result as the dialog function returned
// it.
bool isCancelled(const QString& result) { return result == kCancelled; }

// Spaces around the number are allowed: " 12 " gives 12. Text such as "12a", an overflowing number
// and the cancel mark "*" all give 0, so a caller that must tell a cancel from a real 0 asks
// isCancelled first.
long long resultNumber(const QString& result) {
    bool ok = false;
    const long long n = result.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

namespace {

// Runs a dialog made by `make`; a failure of the table store while opening
// it is shown and counts as "*".
template <class Make>
QString runDialog(Session& s, Make make) {
    // Ten blanks replace the previous dialog's answer, so it cannot be taken for this one's while
    // the dialog is open.
    s.cod_cta_ = QString(10, QLatin1Char(' '));
    QString result = kCancelled;
    // Both building and running happen inside the guard, so a failure in a constructor is reported
    // the same way as one in run(). The dialog is destroyed when the lambda ends, before the
    // answer is stored.
    const bool ran = shell::reportFailures(s.msg(), [&] {
        auto dialog = make();
        result = dialog->run();
    });
    if (!ran) result = kCancelled;
    // Written last on purpose. A dialog may open another one while it runs, as the category
    // quick-add does with cn_bctac, and the inner call leaves its own answer here; this line puts
    // the outer answer in its place.
    s.cod_cta_ = result;
    return result;
}

// Common path of the list pickers. `setup` is a copy, so naming it does not affect the caller's
// spec. With `source` the picker works on that table, which must stay open until the call returns;
// with null it is built from the spec alone.
QString pick(Session& s, PickerSpec setup, const QString& name, QWidget* parent,
             Table* source = nullptr) {
    setup.name = name;
    return runDialog(s, [&] {
        return source ? std::make_unique<Picker>(s, setup, *source, parent)
                      : std::make_unique<Picker>(s, setup, parent);
    });
}

// Fills the caller's typeList with the types of one category and lets the user pick from it. The
// refill comes before the picker, so typeList holds the new rows even if the user cancels.
QString typePick(Session& s, Table& typeList, long long category, const QString& name,
                 QWidget* parent) {
    return runDialog(s, [&] {
        // Opened inside the guarded lambda, so a failure to open AF_SRUBRO is shown and ends as a
        // cancel. The table is needed only for the refill and is released once the picker is
        // built; the picker itself reads typeList.
        auto srubro = Table::open(s.folder, QStringLiteral("AF_SRUBRO"));
        refillTypeList(typeList, *srubro, category);
        PickerSpec setup = typePicker();
        setup.name = name;
        return std::make_unique<Picker>(s, setup, typeList, parent);
    });
}

// The location pickers of the transfer and inventory screens: plain forms
// with their own frame and caption.
PickerSpec screenPlace(PickerSpec setup, const QString& title, bool closeBox, bool focusGrid) {
    // Changes only the look and behaviour of the form; whatever else the place picker's spec
    // holds, such as its filter, passes through untouched.
    setup.caption = shell::productModuleCaption();
    setup.title = title;
    setup.closeBox = closeBox;
    setup.focusGrid = focusGrid;
    setup.formBase = false;
    return setup;
}

// Chooses which people are listed. Any swBperso other than 2 uses the plain person list and
// ignores `holders`, even when given; 2 limits the list to the rows of `holders`.
QString personPick(Session& s, int swBperso, Table* holders, const QString& name,
                   QWidget* parent) {
    PickerSpec setup = personPicker();
    setup.caption = shell::productModuleCaption();
    setup.formBase = false;
    if (swBperso != 2) return pick(s, setup, name, parent);
    if (holders) return pick(s, setup, name, parent, holders);
    // Without a holders table nobody can be listed.
    setup.filter = {{QStringLiteral("NO_RESPO"), -1}};
    // The picker still opens, with an empty list, and can be cancelled like the others.
    return pick(s, setup, name, parent);
}

// Shared by the quick-adds for places, divisions, projects and people. It asks the rules for a
// refusal first and opens the dialog only if there is none.
QString quickAdd(Session& s, Table& catalog, QuickAddCatalog which, std::vector<Parent> parents,
                 const QString& name, QWidget* parent) {
    // No code left: said before the dialog opens, not after the name is typed.
    std::optional<shell::Notice> refusal;
    if (!shell::reportFailures(s.msg(), [&] { refusal = quickAddRefusal(catalog, which, parents); }))
        return kCancelled;
    // runDialog is not reached on this path, so the cancel mark is put into the session here.
    if (refusal) {
        s.msg().show(*refusal);
        s.cod_cta_ = kCancelled;
        return kCancelled;
    }
    // The lambda refers to the parameters by reference, which holds because runDialog finishes
    // with it before returning.
    return runDialog(s, [&] {
        return std::make_unique<QuickAddDialog>(s, catalog, which, parents, name, parent);
    });
}

}  // namespace

// --- asset screens -----------------------------------------------------------

QString af_brubro(Session& s, QWidget* parent) {
    return pick(s, categoryPicker(), QStringLiteral("af_brubro"), parent);
}

// typeList belongs to the caller and is overwritten by the call.
QString af_bsrubro(Session& s, Table& typeList, long long category, QWidget* parent) {
    return typePick(s, typeList, category, QStringLiteral("af_bsrubro"), parent);
}

QString af_bnucleopoo(Session& s, long long unit, QWidget* parent) {
    return pick(s, cityPicker(unit), QStringLiteral("af_bnucleopoo"), parent);
}

QString af_bugralpoo(Session& s, long long unit, long long city, QWidget* parent) {
    return pick(s, buildingPicker(unit, city), QStringLiteral("af_bugralpoo"), parent);
}

// The place pickers narrow step by step: a city needs its unit, a building its unit and city, an
// office all three. The numbers go in from the widest level to the narrowest.
QString af_bubicapoo(Session& s, long long unit, long long city, long long building,
                     QWidget* parent) {
    return pick(s, officePicker(unit, city, building), QStringLiteral("af_bubicapoo"), parent);
}

QString af_bdivipoo(Session& s, QWidget* parent) {
    return pick(s, divisionPicker(), QStringLiteral("af_bdivipoo"), parent);
}

QString af_bfinanpoo(Session& s, QWidget* parent) {
    return pick(s, projectPicker(), QStringLiteral("af_bfinanpoo"), parent);
}

QString af_brespopoo(Session& s, QWidget* parent) {
    return pick(s, personPicker(), QStringLiteral("af_brespopoo"), parent);
}

// Differs from af_brespopoo in the AUTORIZA argument and the dialog name.
QString af_brespoapoo(Session& s, QWidget* parent) {
    return pick(s, personPicker(QStringLiteral("AUTORIZA")), QStringLiteral("af_brespoapoo"),
                parent);
}

// Gives no answer, so it bypasses runDialog and leaves cod_cta_ as it was. The viewer is created
// inside the guard, so a table failure while it opens is reported too.
void af_muestra_img(Session& s, const QString& path, QWidget* parent) {
    shell::reportFailures(s.msg(), [&] {
        PictureViewer viewer(s, path, parent);
        viewer.run();
    });
}

// --- quick-adds ----------------------------------------------------------------

QString af_anucleopoo(Session& s, Table& nucleo, const Parent& unit, QWidget* parent) {
    return quickAdd(s, nucleo, QuickAddCatalog::City, {unit}, {}, parent);
}

// Parents are listed from the widest level down, unit before city; af_aubicapoo adds the building
// as the third.
QString af_augralpoo(Session& s, Table& ugral, const Parent& unit, const Parent& city,
                     QWidget* parent) {
    return quickAdd(s, ugral, QuickAddCatalog::Building, {unit, city}, {}, parent);
}

QString af_aubicapoo(Session& s, Table& ubica, const Parent& unit, const Parent& city,
                     const Parent& building, QWidget* parent) {
    return quickAdd(s, ubica, QuickAddCatalog::Office, {unit, city, building}, {}, parent);
}

QString af_adivipoo(Session& s, Table& divi, const Parent& unit, QWidget* parent) {
    return quickAdd(s, divi, QuickAddCatalog::Division, {unit}, {}, parent);
}

QString af_afinanpoo(Session& s, Table& finan, const Parent& unit, QWidget* parent) {
    return quickAdd(s, finan, QuickAddCatalog::Project, {unit}, {}, parent);
}

// People have no parent level, so the list is empty. af_arespoapoo opens the same catalog, and
// only the dialog name tells the two apart.
QString af_arespopoo(Session& s, Table& respo, QWidget* parent) {
    return quickAdd(s, respo, QuickAddCatalog::Person, {}, QStringLiteral("af_arespopoo"), parent);
}

QString af_arespoapoo(Session& s, Table& respo, QWidget* parent) {
    return quickAdd(s, respo, QuickAddCatalog::Person, {}, QStringLiteral("af_arespoapoo"),
                    parent);
}

// The dialog keeps references to all three tables, so the caller must hold them open until this
// returns. After a save the answer is the new category's code as text.
QString af_arubro(Session& s, Table& rubro, Table& cnCodig, Table& cnPctas, QWidget* parent) {
    return runDialog(s, [&] {
        return std::make_unique<CategoryQuickAdd>(s, rubro, cnCodig, cnPctas, parent);
    });
}

// The group goes both to the session and to the picker. The category quick-add reaches this
// function through its default accountPicker, while its own runDialog call is still active.
QString cn_bctac(Session& s, const QString& group, QWidget* parent) {
    s.cn_bctag = group;
    return runDialog(s, [&] { return std::make_unique<AccountPicker>(s, group, parent); });
}

// Looks up the next number before opening so that a full category is refused at once. The dialog
// computes the number again when it is built, and that second value is the one it shows and saves.
QString af_asrubro(Session& s, Table& srubro, long long category, const QString& categoryName,
                   Table* typeList, QWidget* parent) {
    // A category whose type numbers are used up: said before the dialog opens.
    long long next = 0;
    if (!shell::reportFailures(s.msg(), [&] { next = catalogs::nextTypeNumber(srubro, category); }))
        return kCancelled;
    // The highest number itself may still be used: if the maximum were 99, a next number of 99
    // would open the dialog and 100 would be refused. Category 0 skips the test.
    if (category != 0 && next > catalogs::assetType::maxNumber()) {
        s.msg().show(catalogs::codeTooWide(next, catalogs::assetType::maxNumber(),
                                           catalogs::text::kEntry));
        s.cod_cta_ = kCancelled;
        return kCancelled;
    }
    return runDialog(s, [&] {
        return std::make_unique<AssetTypeQuickAdd>(s, srubro, category, categoryName, typeList,
                                                   parent);
    });
}

// --- transfer screen -------------------------------------------------------------

QString af_bnucleo(Session& s, long long unit, QWidget* parent) {
    // On the transfer screen the three place pickers set focusGrid, and only the city picker gets
    // a close box.
    return pick(s, screenPlace(cityPicker(unit), QStringLiteral("BUSCAR CIUDAD"), true, true),
                QStringLiteral("af_bnucleo"), parent);
}

QString af_bugral(Session& s, long long unit, long long city, QWidget* parent) {
    return pick(s,
                screenPlace(buildingPicker(unit, city), QStringLiteral("BUSCAR EDIFICIO"), false,
                            true),
                QStringLiteral("af_bugral"), parent);
}

QString af_bubica(Session& s, long long unit, long long city, long long building,
                  QWidget* parent) {
    return pick(s,
                screenPlace(officePicker(unit, city, building), QStringLiteral("BUSCAR UBICACION"),
                            false, true),
                QStringLiteral("af_bubica"), parent);
}

// Same list choice as af_btrespo; the two differ only in the name given to the dialog.
QString af_brespo(Session& s, int swBperso, Table* holders, QWidget* parent) {
    return personPick(s, swBperso, holders, QStringLiteral("af_brespo"), parent);
}

QString af_btrespo(Session& s, int swBperso, Table* holders, QWidget* parent) {
    return personPick(s, swBperso, holders, QStringLiteral("af_btrespo"), parent);
}

// --- inventory screen ------------------------------------------------------------

QString af_bdistr_if(Session& s, QWidget* parent) {
    // Does not go through screenPlace, so it keeps the unit picker's own caption and frame.
    return pick(s, unitPicker(), QStringLiteral("af_bdistr_if"), parent);
}

// The inventory versions match the transfer ones except that focusGrid is off.
QString af_bnucleo_if(Session& s, long long unit, QWidget* parent) {
    return pick(s, screenPlace(cityPicker(unit), QStringLiteral("BUSCAR CIUDAD"), true, false),
                QStringLiteral("af_bnucleo_if"), parent);
}

QString af_bugral_if(Session& s, long long unit, long long city, QWidget* parent) {
    return pick(s,
                screenPlace(buildingPicker(unit, city), QStringLiteral("BUSCAR EDIFICIO"), false,
                            false),
                QStringLiteral("af_bugral_if"), parent);
}

QString af_bubica_if(Session& s, long long unit, long long city, long long building,
                     QWidget* parent) {
    return pick(s,
                screenPlace(officePicker(unit, city, building), QStringLiteral("BUSCAR UBICACION"),
                            false, false),
                QStringLiteral("af_bubica_if"), parent);
}

// With 0 the holders are not consulted, so passing null here does not lead to the empty list.
QString af_brespo_if(Session& s, QWidget* parent) {
    return personPick(s, 0, nullptr, QStringLiteral("af_brespo_if"), parent);
}

// --- report screens --------------------------------------------------------------

QString af_bsrubror(Session& s, Table& typeList, long long category, QWidget* parent) {
    // Works exactly like af_bsrubro and af_bsrubro_tb, refill of typeList included; only the
    // dialog name changes.
    return typePick(s, typeList, category, QStringLiteral("af_bsrubror"), parent);
}

QString af_bsrubro_tb(Session& s, Table& typeList, long long category, QWidget* parent) {
    return typePick(s, typeList, category, QStringLiteral("af_bsrubro_tb"), parent);
}

QString af_brubro_tb(Session& s, QWidget* parent) {
    return pick(s, categoryPicker(), QStringLiteral("af_brubro_tb"), parent);
}

// Lists from the caller's copy of the table, passed as `source`. The unit still goes into the
// spec, as it does for af_bnucleopoo. The building and office versions below follow the same
// pattern.
QString af_bnucleopoo_tb(Session& s, Table& cityCopy, long long unit, QWidget* parent) {
    return pick(s, cityPicker(unit), QStringLiteral("af_bnucleopoo_tb"), parent, &cityCopy);
}

QString af_bugralpoo_tb(Session& s, Table& buildingCopy, long long unit, long long city,
                        QWidget* parent) {
    return pick(s, buildingPicker(unit, city), QStringLiteral("af_bugralpoo_tb"), parent,
                &buildingCopy);
}

QString af_bubicapoo_tb(Session& s, Table& officeCopy, long long unit, long long city,
                        long long building, QWidget* parent) {
    return pick(s, officePicker(unit, city, building), QStringLiteral("af_bubicapoo_tb"), parent,
                &officeCopy);
}

// The dialog name is spelled with capitals, unlike the function's. QString compares
// case-sensitively by default, so code that matches on the name must use this spelling; the same
// goes for the three pickers that follow.
QString af_bresporpoo(Session& s, QWidget* parent) {
    return pick(s, personPicker(), QStringLiteral("AF_BRESPORpoo"), parent);
}

QString af_bdivipoo_tb(Session& s, QWidget* parent) {
    return pick(s, divisionPicker(), QStringLiteral("AF_BDIVIpoo_TB"), parent);
}

QString af_bfinanpoo_tb(Session& s, QWidget* parent) {
    return pick(s, projectPicker(), QStringLiteral("AF_BFINANpoo_TB"), parent);
}

QString af_brespopoo_tb(Session& s, QWidget* parent) {
    return pick(s, personPicker(), QStringLiteral("AF_BRESPOpoo_TB"), parent);
}

}  // namespace dialogs
