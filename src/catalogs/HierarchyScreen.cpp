/*
 * Runs the list and the add and edit panel of one level of the location hierarchy; the depth picks
 * the captions, the tables and how many parent boxes appear. The rules and the writes belong to
 * Hierarchy, while the screen keeps a copy of the rows, the choices made so far and the key being
 * edited. While adding, each parent chosen fills the next list and the last one yields the
 * proposed number. While editing, the key is taken from the list copy and only the name can
 * change. The tables have to be open before the list, the panel or a save is used.
 */
#include "HierarchyScreen.h"
#include "shell/FieldBoxes.h"

#include "CatalogPrint.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>

namespace catalogs {

namespace {
struct Captions {
    const char* screen;
    const char* header;
    const char* addTitle;
    const char* editTitle;
    const char* numberLabel;
    const char* nameLabel;
    const char* layout;
};
// Indexed by depth, which starts at 1, so entry 0 is only a placeholder.
const Captions kCaptions[] = {
    {},
    {"af_nucleo", "CIUDAD", "ADICIONAR CIUDAD", "MODIFICAR CIUDAD", "Código ciudad",
     "Nombre ciudad", "AF_NUCLEO"},
    {"af_ugral", "EDIFICIO", "ADICIONAR EDIFICIO", "MODIFICAR EDIFICIO", "Código edificio",
     "Nombre edificio", "AF_UGRAL"},
    {"af_ubica", "OFICINA", "ADICIONAR OFICINA", "MODIFICAR OFICINA", "Código oficina",
     "Nombre oficina ", "AF_UBICA"},
};
// Indexed by parent level from the unit down. kColumns has one entry more because the edited level
// also gets a column.
const char* const kParentLabels[] = {"Unidad Ejecutora ", "Ciudad", "Edificio"};
const char* const kLabelNames[] = {"lblNom_distr", "lblNom_Nucleo", "lblNom_Ugral"};
const char* const kColumns[] = {"UNIDAD", "CIUDAD", "EDIFICIO", "OFICINA"};

// A depth outside 1 to 3 is pulled to the nearest level, so 0 reads the city entry and never the
// empty one.
const Captions& captions(int depth) { return kCaptions[std::clamp(depth, 1, 3)]; }
}  // namespace

QString HierarchyScreen::screenName(int depth) {
    return QString::fromUtf8(captions(depth).screen);
}

HierarchyScreen::HierarchyScreen(const shell::ScreenContext& ctx, int depth)
    : CatalogScreen(ctx, screenName(depth), QString::fromUtf8(captions(depth).header)),
      h_(depth) {
    const Captions& c = captions(h_.depth());
    setCodeLabel(QString::fromUtf8(c.numberLabel));
    setNameLabel(QString::fromUtf8(c.nameLabel));
    shell::limitToField(nameBox(), Hierarchy::levelTable(h_.depth()), Hierarchy::nameField(h_.depth()));
    // Each parent row holds two widgets for the same value: a combo used while adding and a
    // disabled text box used while editing, with showParentsAs showing one of them. Inserting at
    // the level's own index puts the parents at the top of the form, unit first.
    for (int level = 0; level < h_.depth(); ++level) {
        labels_[level] = new QLabel(QString::fromUtf8(kParentLabels[level]), panel());
        labels_[level]->setObjectName(QString::fromLatin1(kLabelNames[level]));
        auto* holder = new QWidget(panel());
        auto* hl = new QHBoxLayout(holder);
        hl->setContentsMargins(0, 0, 0, 0);
        combos_[level] = new QComboBox(holder);
        combos_[level]->setObjectName(Hierarchy::comboName(level));
        combos_[level]->setMinimumWidth(360);
        copies_[level] = new QLineEdit(holder);
        copies_[level]->setObjectName(Hierarchy::copyBoxName(level));
        copies_[level]->setReadOnly(true);
        copies_[level]->setEnabled(false);
        hl->addWidget(combos_[level]);
        hl->addWidget(copies_[level]);
        hl->addStretch(1);
        form()->insertRow(level, labels_[level], holder);
        // The activated signal comes only from the user, also when the same entry is picked again,
        // so setting the index in code does not run choose.
        connect(combos_[level], &QComboBox::activated, this,
                [this, level](int index) { choose(level, index); });
    }
    // Both are indexed by parent level and never grow afterwards, so they need their full size
    // here.
    entries_.resize(h_.depth());
    chosen_.resize(h_.depth());
}

HierarchyScreen::~HierarchyScreen() = default;

// The tables are pushed in level order, so that an index in parents_ is the level itself. Units
// are read once here, whereas the lower lists are read again at each choice.
void HierarchyScreen::openTables() {
    own_ = data::Table::open(folder(), h_.table());
    parents_.clear();
    for (int level = 0; level < h_.depth(); ++level)
        parents_.push_back(data::Table::open(folder(), Hierarchy::levelTable(level)));
    units_ = Hierarchy::choices(*parents_[0], 0, {});
}

void HierarchyScreen::closeTables() {
    own_.reset();
    parents_.clear();
}

QStringList HierarchyScreen::columns() const {
    QStringList c;
    for (int i = 0; i <= h_.depth(); ++i) c << QString::fromLatin1(kColumns[i]);
    return c;
}

void HierarchyScreen::showList(int current) {
    std::vector<QStringList> rows;
    for (const Place& p : list_) rows.push_back(QStringList(p.names.begin(), p.names.end()));
    setRows(rows);
    setCurrentRow(current);
}

// The pointers are borrowed from parents_ and end with closeTables or the next openTables.
std::vector<data::Table*> HierarchyScreen::parentTables() const {
    std::vector<data::Table*> parents;
    for (const auto& t : parents_) parents.push_back(t.get());
    return parents;
}

void HierarchyScreen::fillList() {
    list_ = h_.listRows(*own_, 50, parentTables());
    showList(0);
}

void HierarchyScreen::fillCombo(int level, const std::vector<Place>& entries) {
    entries_[level] = entries;
    combos_[level]->clear();
    for (const Place& p : entries) combos_[level]->addItem(p.names.back());
    // Qt makes the first item added to an empty combo current, so the index is reset to show that
    // nothing is chosen. The stored choice goes with it, because save reads chosen_ and not the
    // combo.
    combos_[level]->setCurrentIndex(-1);
    chosen_[level] = {};
}

void HierarchyScreen::showParentsAs(bool lists) {
    for (int level = 0; level < h_.depth(); ++level) {
        combos_[level]->setVisible(lists);
        copies_[level]->setVisible(!lists);
    }
}

void HierarchyScreen::clearPanel() {
    CatalogScreen::clearPanel();
    for (int level = 0; level < h_.depth(); ++level) {
        if (combos_[level]) combos_[level]->setCurrentIndex(-1);
        if (copies_[level]) copies_[level]->clear();
        chosen_[level] = {};
    }
    editKey_.clear();
}

void HierarchyScreen::beginAdd() {
    setPanelTitle(QString::fromUtf8(captions(h_.depth()).addTitle));
    showParentsAs(true);
    fillCombo(0, units_);
    // Lower lists stay empty until the parent above them is chosen, and the number stays 0 until
    // the last parent is.
    for (int level = 1; level < h_.depth(); ++level) fillCombo(level, {});
    setCodeEditable(false);
    setCodeValue(0);
    combos_[0]->setFocus();
}

void HierarchyScreen::choose(int level, int index) {
    if (mode() != Mode::Add || level < 0 || level >= h_.depth()) return;
    if (index < 0 || index >= static_cast<int>(entries_[level].size())) return;
    // Needed when choose is called directly and not by the combo's signal.
    if (combos_[level]->currentIndex() != index) combos_[level]->setCurrentIndex(index);
    const Place& p = entries_[level][index];
    chosen_[level] = {true, p.numbers.back(), combos_[level]->itemText(index)};
    std::vector<long long> numbers;
    // Numbers of the chosen parents from the unit down to this level: choosing building 4 of city
    // 2 in unit 1 gives {1, 2, 4}.
    for (int i = 0; i <= level; ++i) numbers.push_back(chosen_[i].number);
    guarded([&] {
        if (level + 1 < h_.depth()) {
            // The next list: the children of this choice, as the table holds them now.
            fillCombo(level + 1, Hierarchy::choices(*parents_[level + 1], level + 1, numbers));
            // Lists further down belonged to the former choice. In the office editor a new unit
            // refills the cities and empties the buildings.
            for (int lower = level + 2; lower < h_.depth(); ++lower) fillCombo(lower, {});
        } else {
            // A parent whose numbers are used up is refused at once, before
            // the name is typed.
            const long long proposed = h_.propose(*own_, numbers);
            if (auto refusal = newCodeRefusal(proposed, h_.maxNumber(), allCode::kPlace,
                                              text::kEntry)) {
                showNotice(*refusal);
                // The choice is undone in chosen_ as well as in the combo, so that a save finds
                // this parent missing.
                chosen_[level] = {};
                combos_[level]->setCurrentIndex(-1);
                setCodeValue(0);
                combos_[level]->setFocus();
                return;
            }
            setCodeValue(proposed);
        }
    });
}

// Returns false when the row is outside the list copy or its key is no longer in the table.
bool HierarchyScreen::beginEdit(int row) {
    setPanelTitle(QString::fromUtf8(captions(h_.depth()).editTitle));
    showParentsAs(false);
    setCodeEditable(false);
    setCodeValue(0);
    if (row < 0 || row >= static_cast<int>(list_.size())) return false;
    editKey_ = list_[row].numbers;
    const int recno = h_.find(*own_, editKey_);
    if (!recno) return false;
    loaded_ = own_->read(recno);
    // Current parent names go into this copy for display only; loaded_ keeps the record as it was
    // read, for rename.
    data::Record r = *loaded_;
    h_.currentParentNames(parentTables(), r);
    for (int level = 0; level < h_.depth(); ++level)
        copies_[level]->setText(r.str(Hierarchy::nameField(level)).trimmed());
    setCodeValue(r.num(Hierarchy::numberField(h_.depth())).toLongLong());
    nameBox()->setText(r.str(Hierarchy::nameField(h_.depth())));
    nameBox()->setFocus();
    return true;
}

SaveResult HierarchyScreen::save() {
    if (mode() == Mode::Add) return h_.add(*own_, chosen_, codeValue(), nameBox()->text(), msg());
    std::vector<QString> copies;
    for (int level = 0; level < h_.depth(); ++level) copies.push_back(copies_[level]->text());
    return h_.rename(*own_, editKey_, copies, nameBox()->text(), msg(), loaded());
}

// Brings the list copy in line with the stored record and makes that row current. The key is
// rebuilt from the record, so adding and renaming share one path: a key already listed means a
// renaming.
void HierarchyScreen::afterSave(const SaveResult& r) {
    const data::Record rec = own_->read(r.recno);
    std::vector<long long> key;
    for (int i = 0; i <= h_.depth(); ++i)
        key.push_back(rec.num(Hierarchy::numberField(i)).toLongLong());
    auto at = [&] {
        auto it = std::find_if(list_.begin(), list_.end(),
                               [&](const Place& p) { return p.numbers == key; });
        return it == list_.end() ? -1 : static_cast<int>(it - list_.begin());
    };
    int current = at();
    if (current >= 0) {
        // A renaming: the row changes in the list copy and stays current.
        list_[current].names.back() = rec.str(Hierarchy::nameField(h_.depth())).left(50);
    } else if (h_.depth() == Hierarchy::kCity) {
        // The city editor takes in every city saved meanwhile.
        list_ = h_.listRows(*own_, 50, parentTables());
        // Rereading may have shifted the rows, so the position is looked up again.
        current = at();
    } else {
        // A new building or office is put into the copy without rereading the table, with its
        // parents' names as stored in the record.
        Place p;
        p.numbers = key;
        for (int i = 0; i <= h_.depth(); ++i)
            p.names.push_back(rec.str(Hierarchy::nameField(i)).left(50));
        // Number vectors compare from the unit down, so {1, 2, 9} comes before {1, 3, 1}. The
        // search relies on list_ being in that order, and inserting at its result keeps it so.
        auto pos = std::upper_bound(list_.begin(), list_.end(), p, [](const Place& a, const Place& b) {
            return a.numbers < b.numbers;
        });
        // Taken before the insertion, which can invalidate the iterator.
        current = static_cast<int>(pos - list_.begin());
        list_.insert(pos, p);
    }
    editKey_.clear();
    showList(current);
}

void HierarchyScreen::print() {
    QStringList keys;
    for (int i = 0; i <= h_.depth(); ++i) keys << Hierarchy::numberField(i);
    // Group headings show each parent's name as its own catalog holds it
    // now, not the copy in the group's first row.
    const std::vector<data::Table*> parents = parentTables();
    // The callback copies the pointers but owns no table, so parents_ must stay open for as long
    // as it can be called.
    previewThenPrint(session(), QString::fromUtf8(captions(h_.depth()).layout), *own_, keys, this,
                     [this, parents](data::Record& r) { h_.currentParentNames(parents, r); });
}

}  // namespace catalogs
