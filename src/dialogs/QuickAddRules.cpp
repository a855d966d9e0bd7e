/*
 * Decides how a quick-add row is numbered, checked and written. parentLevels splits the catalogs
 * in two: those with levels go through Hierarchy, and the flat ones, with 0, through the
 * FlatCatalog functions. Proposal, refusal and write all make this same split, so a code is
 * proposed and stored under the same rules. The answers of the add calls pass through retitled,
 * which puts them in the quick-add's wording.
 */
#include "QuickAddRules.h"

#include "catalogs/HierarchyRules.h"

namespace dialogs {

using catalogs::Hierarchy;
using catalogs::SaveResult;

// The result is also the depth given to Hierarchy, and 0 marks a flat catalog.
int parentLevels(QuickAddCatalog c) {
    switch (c) {
    case QuickAddCatalog::City: return 1;
    case QuickAddCatalog::Building: return 2;
    case QuickAddCatalog::Office: return 3;
    default: return 0;
    }
}

namespace {

// Ask parentLevels first: a city, building or office would fall into the default and get the
// person catalog.
const catalogs::FlatCatalog& flatCatalog(QuickAddCatalog c) {
    switch (c) {
    case QuickAddCatalog::Division: return catalogs::divisionCatalog();
    case QuickAddCatalog::Project: return catalogs::projectCatalog();
    default: return catalogs::personCatalog();
    }
}

}  // namespace

QString quickAddNameField(QuickAddCatalog c) {
    if (int levels = parentLevels(c)) return Hierarchy::nameField(levels);
    return flatCatalog(c).nameField;
}

namespace {

// Pads missing parents with 0 so the count fits the level: codes 5 and 2 at level 3 give 5, 2, 0.
std::vector<long long> parentCodes(const std::vector<Parent>& parents, int levels) {
    std::vector<long long> codes;
    for (int i = 0; i < levels; ++i)
        codes.push_back(i < static_cast<int>(parents.size()) ? parents[i].code : 0);
    return codes;
}

// The catalog rules' answers in the quick-add's own texts.
SaveResult retitled(SaveResult r) {
    if (r.saved) {
        r.notice = {quickadd::kAdded, quickadd::kAddedTitle, shell::Icon::Information, {}};
    } else if (r.refusal == catalogs::Refusal::Exists) {
        r.notice = {quickadd::kExists, quickadd::kTitle, shell::Icon::Information,
                    quickadd::kNameBox};
    } else {
        // Other refusals keep the text and icon of the catalog rules; only title and focus are
        // replaced, the focus with a box this dialog has.
        r.notice.title = quickadd::kTitle;
        r.notice.focus = quickadd::kNameBox;
    }
    return r;
}

}  // namespace

// For a flat catalog the parents are ignored, even when the dialog shows a unit.
long long proposeQuickAddCode(data::Table& catalog, QuickAddCatalog c,
                              const std::vector<Parent>& parents) {
    const int levels = parentLevels(c);
    if (levels > 0) return Hierarchy(levels).propose(catalog, parentCodes(parents, levels));
    return catalogs::proposeCode(catalog, flatCatalog(c));
}

// Runs the same proposal as the dialog and hands it to newCodeRefusal with the highest code
// allowed, which for levels comes from Hierarchy and for flat catalogs from their own definition.
std::optional<shell::Notice> quickAddRefusal(data::Table& catalog, QuickAddCatalog c,
                                             const std::vector<Parent>& parents) {
    const long long code = proposeQuickAddCode(catalog, c, parents);
    if (parentLevels(c) > 0)
        return catalogs::newCodeRefusal(code, Hierarchy(parentLevels(c)).maxNumber(), catalogs::allCode::kPlace,
                                        quickadd::kTitle);
    const catalogs::FlatCatalog& f = flatCatalog(c);
    return catalogs::newCodeRefusal(code, f.maxCode, f.allCode, quickadd::kTitle);
}

// The checks on code, name and parents come before any call that touches the catalog, so an
// incomplete entry never waits for a lock.
SaveResult writeQuickAdd(data::Table& catalog, QuickAddCatalog c, const QuickAddEntry& e,
                         data::LockWait& wait) {
    const shell::Icon info = shell::Icon::Information;
    if (e.code == 0)
        return SaveResult::refused(catalogs::Refusal::NoCode, quickadd::kTitle, info);
    if (catalogs::isBlank(e.name))
        return SaveResult::refused(catalogs::Refusal::NoName, quickadd::kTitle, info, quickadd::kNameBox);

    static const char* const kMissing[] = {"Error!!! No existe unidad ",
                                           "Error!!! No existe ciudad ",
                                           "Error!!! No existe edificio "};
    const int levels = parentLevels(c);
    // The first gap decides the message: an office with a unit but neither city nor building
    // reports the city. A parent counts as missing when its code is 0 or its name is blank. Flat
    // catalogs skip the loop.
    for (int i = 0; i < levels; ++i) {
        const bool missing = i >= static_cast<int>(e.parents.size()) ||
                             e.parents[i].code == 0 || catalogs::isBlank(e.parents[i].name);
        if (missing)
            return SaveResult::refused({QString::fromUtf8(kMissing[i]), quickadd::kTitle,
                                        shell::Icon::None, quickadd::kNameBox});
    }

    const QString name = e.name.trimmed();
    if (levels > 0) {
        // Order matters: unit, then city, then building, matching the levels of Hierarchy.
        std::vector<Hierarchy::Choice> parents;
        for (int i = 0; i < levels; ++i)
            parents.push_back({true, e.parents[i].code, e.parents[i].name.trimmed()});
        return retitled(Hierarchy(levels).add(catalog, parents, e.code, name, wait));
    }
    return retitled(
        catalogs::addFlat(catalog, flatCatalog(c), e.code, name, e.position.trimmed(), wait));
}

}  // namespace dialogs
