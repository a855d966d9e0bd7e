/*
 * Shows the accounting categories in a list, edits them in the panel of the shared catalog frame,
 * and opens a window with the depreciation annex. The rate is not typed: leaving the life box
 * computes it into rateValue_, which is what gets saved, while the rate box merely displays it.
 * The depreciate box is checked against life and rate both when clicked and when the user moves
 * away from it. Saving first asks for confirmation if registered assets are affected, then hands
 * the values to saveCategory, which does the remaining checks and the write.
 */
#include "CategoryScreen.h"
#include "shell/FieldBoxes.h"

#include "shell/Startup.h"

#include "CatalogPrint.h"
#include "shell/Desktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace catalogs {

// ---------------------------------------------------------------------------
// Annex window

static QString findPicture(const QString& name) {
    // Folders are tried in the order they are added, and the first file that matches wins: those
    // relative to the working directory, then those beside the program, then the source tree.
    QStringList places;
    const QString cwd = QDir::currentPath();
    places << cwd + "/../../bmp" << cwd + "/../../BMP";  // the installation root
    const QString app = QCoreApplication::applicationDirPath();
    places << app + "/bmp" << app + "/../install/bmp" << app + "/install/bmp";
    if (const char* src = std::getenv("VOLMINAR_SOURCE_DIR"))
        places << QString::fromLocal8Bit(src) + "/install/bmp";
    places << QStringLiteral(CATALOGS_SOURCE_DIR "/install/bmp");
    for (const QString& dir : places) {
        QDir d(dir);
        if (!d.exists()) continue;
        // File names are compared without regard to case because the pictures may be stored as
        // ANEXO22.JPG on a file system that tells the two apart.
        for (const QString& f : d.entryList(QDir::Files))
            if (f.compare(name, Qt::CaseInsensitive) == 0) return d.filePath(f);
    }
    // An empty path means not found. The window then keeps its default icon and shows a line of
    // text in place of the picture.
    return {};
}

QString Anexo22Window::picturePath() { return findPicture(QStringLiteral("anexo22.jpg")); }

Anexo22Window::Anexo22Window(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::CustomizeWindowHint) {
    setObjectName("af_anexo22");
    setWindowTitle(QStringLiteral("ANEXO 22"));
    setModal(true);
    const QString icon = findPicture(QStringLiteral("icono.ico"));
    if (!icon.isEmpty()) setWindowIcon(QIcon(icon));

    auto* scroll = new QScrollArea(this);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Created without a parent because setWidget below hands it over to the scroll area, which
    // deletes it.
    auto* content = new QWidget;
    auto* v = new QVBoxLayout(content);
    auto* heading = new QLabel(QStringLiteral("Depreciacion de activos fijos en Bolivia"), content);
    heading->setStyleSheet("QLabel { font-size: 15pt; font-weight: bold; color: #1f3f73; }");
    v->addWidget(heading);
    for (const QString& t :
         {QStringLiteral("La depreciacion de activos fijos en Bolivia está regida por el DS. "
                         "24051 , decreto reglamentario del Impuestos a las Utilidades de las "
                         "Empresas -  IUE. "),
          QStringLiteral("El porcentaje de depreciacion de activos fijos, o la vida util en "
                         "Bolivia, se especifica en el anexo del Art. 22 del DS 24051. ")}) {
        auto* l = new QLabel(t, content);
        l->setWordWrap(true);
        v->addWidget(l);
    }
    auto* picture = new QLabel(content);
    picture->setObjectName("anexo22");
    const QPixmap pix(picturePath());
    if (!pix.isNull()) {
        picture->setPixmap(pix);
        picture->setFixedSize(pix.size());  // at its own size, not stretched
    } else {
        picture->setText(QStringLiteral("(no se encuentra anexo22.jpg)"));
    }
    v->addWidget(picture);
    v->addStretch(1);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    // The extra 60 pixels leave room for the margins and the vertical scroll bar. A picture 800
    // wide gives a window of 860; one of 1200 is held at 1000 and scrolls sideways.
    const int w = pix.isNull() ? 640 : pix.width() + 60;
    resize(std::min(w, 1000), 700);
    shell::centerOver(this, parent);
}

// ---------------------------------------------------------------------------
// Category editor

CategoryScreen::CategoryScreen(const shell::ScreenContext& ctx)
    : CatalogScreen(ctx, QStringLiteral("af_rubro"), QStringLiteral("RUBRO CONTABLE")) {
    setCodeLabel(QStringLiteral("Código :"));
    setNameLabel(QStringLiteral("Nombre :"));
    shell::limitToField(nameBox(), QStringLiteral("AF_RUBRO"), QStringLiteral("NOM_RUBRO"));

    life_ = new QLineEdit(panel());
    life_->setObjectName(category::kLifeBox);
    life_->setMaxLength(3);
    // Accepts an optional minus and up to two digits, so 99 is the largest life that can be typed.
    // A negative value is let through here and turned into 0 when the box is left.
    life_->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]{0,2}"), life_));
    life_->setMaximumWidth(60);
    // The filter catches the loss of focus; Enter leaves the focus in the box, so it needs the
    // connection below to compute the rate.
    life_->installEventFilter(this);
    connect(life_, &QLineEdit::returnPressed, this, &CategoryScreen::lifeLeft);
    rate_ = new QLineEdit(panel());
    rate_->setObjectName(category::kRateBox);
    rate_->setReadOnly(true);
    rate_->setFocusPolicy(Qt::NoFocus);
    rate_->setMaximumWidth(80);
    depreciate_ = new QCheckBox(panel());
    depreciate_->setObjectName(category::kDepreciate);
    depreciate_->installEventFilter(this);
    // Uses clicked and not toggled: setChecked from the code does not emit it, so loading a row,
    // clearing the panel or taking the mark back does not set off the rule again.
    connect(depreciate_, &QCheckBox::clicked, this, &CategoryScreen::depreciateUsed);
    revalue_ = new QCheckBox(panel());
    revalue_->setObjectName(category::kRevalue);
    prefixLabel_ = new QLabel(QStringLiteral("Prefijo :"), panel());
    prefixBox_ = new QLineEdit(panel());
    prefixBox_->setObjectName("txtprefijo_cd");
    shell::limitToField(prefixBox_, QStringLiteral("AF_RUBRO"), QStringLiteral("PREFIJO_CD"));
    prefixBox_->setEnabled(false);
    prefixNote_ = new QLabel(QStringLiteral("(Prefijo maximo 5 CARACTERES)"), panel());

    form()->addRow(QStringLiteral("Vida Util (años) :"), life_);
    form()->addRow(QStringLiteral("Coeficiente (%):"), rate_);
    form()->addRow(QStringLiteral("Deprecia:"), depreciate_);
    form()->addRow(QStringLiteral("Actualiza:"), revalue_);
    auto* prefixRow = new QWidget(panel());
    auto* ph = new QHBoxLayout(prefixRow);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->addWidget(prefixBox_);
    ph->addWidget(prefixNote_);
    form()->addRow(prefixLabel_, prefixRow);
    // Asset codes never carry a prefix: the box stays hidden.
    prefixLabel_->hide();
    prefixRow->hide();

    annex_ = new QPushButton(QStringLiteral("Anexo 22"), this);
    annex_->setObjectName("cmd_anexo22");
    // Puts the button just before the last item of the row.
    buttonRow()->insertWidget(buttonRow()->count() - 1, annex_);
    connect(annex_, &QPushButton::clicked, this, &CategoryScreen::openAnnex);
}

CategoryScreen::~CategoryScreen() = default;

void CategoryScreen::openTables() { table_ = data::Table::open(folder(), category::kTable); }
void CategoryScreen::closeTables() { table_.reset(); }

QStringList CategoryScreen::columns() const {
    return {QStringLiteral("CÓDIGO"),   QStringLiteral("NOMBRE"),   QStringLiteral("VIDA UTIL"),
            QStringLiteral("COEFICIENTE %"), QStringLiteral("DEPRECIA"), QStringLiteral("ACTUALIZA"),
            QStringLiteral("PREFIJO")};
}

// Fills codes_ and the grid from the same sorted rows. beginEdit finds the category through
// codes_[row], so both must keep the same order and length.
void CategoryScreen::fillList() {
    std::vector<Category> rows;
    table_->forEach([&](int, const data::Record& r) {
        rows.push_back(readCategory(r));
        return true;
    });
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Category& a, const Category& b) { return a.code < b.code; });
    codes_.clear();
    std::vector<QStringList> cells;
    for (const Category& c : rows) {
        codes_.push_back(c.code);
        cells.push_back({QString::number(c.code), c.name,
                         data::Decimal(c.life).toString(2), c.rate.toString(2), QString(),
                         QString(), c.prefix});
    }
    setRows(cells, {0, 2, 3});
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int col : {4, 5}) {
            // The cells exist only once setRows has run. Removing the user-checkable flag while
            // setting a check state draws a tick box that a click cannot change.
            auto* item = grid()->item(r, col);
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            item->setData(Qt::CheckStateRole,
                          (col == 4 ? rows[r].depreciate : rows[r].revalue) ? Qt::Checked
                                                                             : Qt::Unchecked);
        }
}

void CategoryScreen::clearPanel() {
    CatalogScreen::clearPanel();
    life_->clear();
    rate_->clear();
    depreciate_->setChecked(false);
    revalue_->setChecked(false);
    prefixBox_->clear();
    prefix_.clear();
    // Must be reset along with the boxes, because save takes the rate from here and not from the
    // text.
    rateValue_ = data::Decimal(0).withScale(2);
}

// Proposes the next free code and selects it, so typing replaces it. Life starts at 0, which makes
// the rate 0.00.
void CategoryScreen::beginAdd() {
    setPanelTitle(QStringLiteral("Adicionar"));
    setCodeEditable(true);
    setCodeValue(nextCategoryCode(*table_));
    life_->setText("0");
    rateValue_ = rateForLife(0);
    rate_->setText(rateValue_.toString(2));
    codeBox()->setFocus();
    codeBox()->selectAll();
}

bool CategoryScreen::beginEdit(int row) {
    setPanelTitle(QStringLiteral("Modificar"));
    setCodeEditable(false);
    // The code is zeroed before the row is looked up, so when the lookup fails the panel does not
    // keep the code of an earlier row.
    setCodeValue(0);
    if (row < 0 || row >= static_cast<int>(codes_.size())) return false;
    const int recno = findCode(*table_, "NO_RUBRO", codes_[row]);
    if (!recno) return false;
    // Keeps the row as it was read; save passes it on to detect a change made elsewhere in the
    // meantime.
    loaded_ = table_->read(recno);
    const Category c = readCategory(*loaded_);
    setCodeValue(c.code);
    nameBox()->setText(c.name);
    life_->setText(QString::number(c.life));
    rateValue_ = c.rate;  // kept unless the life box is entered
    rate_->setText(rateValue_.toString(2));
    depreciate_->setChecked(c.depreciate);
    revalue_->setChecked(c.revalue);
    prefix_ = c.prefix;
    prefixBox_->setText(c.prefix);
    nameBox()->setFocus();
    return true;
}

// Writes the normalized life back and derives the rate from it: "-5" becomes 0 with 0.00, "7"
// gives 14.29. Merely passing through the box recomputes as well, so a stored rate that differs
// from 100 / life is replaced.
void CategoryScreen::lifeLeft() {
    if (mode() == Mode::Browse) return;
    const int life = normalLife(life_->text().trimmed().toInt());
    life_->setText(QString::number(life));
    rateValue_ = rateForLife(life);
    rate_->setText(rateValue_.toString(2));
}

// Tests against rateValue_, so lifeLeft must have run for the life now in the box. On a refusal
// the message is shown and the mark removed.
void CategoryScreen::depreciateUsed() {
    if (mode() == Mode::Browse) return;
    const int life = life_->text().trimmed().toInt();
    if (auto refusal = depreciateRefusal(life, rateValue_)) {
        msg().show(*refusal);
        depreciate_->setChecked(false);
    }
}

bool CategoryScreen::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(e)->reason();
        // Focus lost for other reasons, such as another window becoming active, is ignored. The
        // message box itself takes the focus that way, and reacting to it would bring up the
        // message again.
        const bool userMove = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                              reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
        // No reason is tested for the life box, since computing the rate shows no message.
        if (o == life_) {
            lifeLeft();
        } else if (o == depreciate_ && userMove) {
            // By the time this event arrives the application already reports the widget that
            // receives the focus. Moving to cmd_nok or to the annex button must not be held up by
            // a message about the box.
            QWidget* next = QApplication::focusWidget();
            const bool leaving = next && (next->objectName() == "cmd_nok" || next == annex_);
            if (!leaving) depreciateUsed();
        }
    }
    return CatalogScreen::eventFilter(o, e);
}

// Gathers the panel into a Category. Rate and prefix come from rateValue_ and prefix_, the values
// behind the boxes, not from displayed text.
SaveResult CategoryScreen::save() {
    if (life_->hasFocus()) lifeLeft();  // "Aceptar" reached from the life box
    Category c;
    c.code = codeValue();
    c.name = nameBox()->text();
    c.life = normalLife(life_->text().trimmed().toInt());
    c.rate = rateValue_;
    c.depreciate = depreciate_->isChecked();
    c.revalue = revalue_->isChecked();
    c.prefix = prefix_;
    if (mode() == Mode::Edit) {
        // A change that reaches the assets of the category goes on only
        // when the user confirms it.
        if (const int recno = findCode(*table_, "NO_RUBRO", c.code)) {
            // Compares with the row as it is in the table now, not as it was loaded. If the row is
            // gone, the question is skipped and the outcome is left to saveCategory.
            const Category before = readCategory(table_->read(recno));
            int assets = 0, dPorItem = 0;
            // Without an AF_ITEMS table the count stays 0, and inUseQuestion then asks nothing.
            if (data::Table::exists(folder(), QStringLiteral("AF_ITEMS")))
                assets = assetsOfCategory(*data::Table::open(folder(), QStringLiteral("AF_ITEMS")),
                                          c.code);
            if (data::Table::exists(folder(), QStringLiteral("EMPRESAS")))
                dPorItem = static_cast<int>(shell::yearRow(folder()).num("D_POR_ITEM").toLongLong());
            // The question comes before saveCategory takes its lock, so the table is not held
            // while the user decides. Answering no returns an empty notice and writes nothing.
            if (auto q = inUseQuestion(before, c, assets, dPorItem);
                q && !msg().ask(*q, category::kTitle))
                return SaveResult::refused({});
        }
    }
    // A new row has no loaded record to compare with, hence the null.
    return saveCategory(*table_, c, mode() == Mode::Add, msg(),
                        mode() == Mode::Add ? nullptr : loaded());
}

// Returns the window without showing it; this screen is its parent and deletes it if the caller
// does not.
Anexo22Window* CategoryScreen::makeAnnex() { return new Anexo22Window(this); }

void CategoryScreen::openAnnex() {
    // Lives on the stack, as exec returns only after the window is closed.
    Anexo22Window w(this);
    w.exec();
}

void CategoryScreen::print() {
    previewThenPrint(session(), QStringLiteral("AF_RUBRO"), *table_, {"NO_RUBRO"}, this);
}

}  // namespace catalogs
