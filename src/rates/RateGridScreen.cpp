/*
 * Edits a whole year of daily exchange rates or UFV values as a grid with days down and twelve
 * months across. The constructor opens the table and loads it into grid_, and only then builds the
 * widgets; the model reads and writes grid_, and the table gets the edits when save stores them.
 * Range generation writes to the table directly and the grid is loaded again afterwards, while a
 * text import changes just the grid. Most ways out end in finish, which drops the table before
 * closing, and closeEvent takes a missing table as leave to close without asking.
 */
#include "RateGridScreen.h"

#include "RateDialogs.h"
#include "RateScreens.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "RateReport.h"
#include "shell/Keyboard.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

namespace rates {

using data::Decimal;

namespace {

const QString kProcessing = QStringLiteral("P R O C E S A N D O  \n\nEspere por Favor     ");
const QString kCopying = QStringLiteral("COPIANDO DATOS ");

// Cell editor limited to the cell's digits: 99.99999 (rates), 9.999999 (UFV).
class CellDelegate : public QStyledItemDelegate {
public:
    CellDelegate(Series s, QObject* parent) : QStyledItemDelegate(parent), series_(s) {}
    // Supplies just the editor; the base class moves the text between it and the model through the
    // line edit's text property. So what is typed reaches YearGridModel::setData as a string. For
    // exchange rates "12.34567" can be typed and "123" cannot; a UFV takes one digit before the
    // point and six after it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* e = new QLineEdit(parent);
        const QString re = series_ == Series::ExchangeRate ? QStringLiteral("^\\d{0,2}(\\.\\d{0,5})?$")
                                                           : QStringLiteral("^\\d?(\\.\\d{0,6})?$");
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(re), e));
        e->setAlignment(Qt::AlignRight);
        return e;
    }

private:
    Series series_;
};

}  // namespace

QString monthName(int m) {
    static const char* const names[] = {"Enero", "Febrero", "Marzo", "Abril", "Mayo", "Junio", "Julio",
                                        "Agosto", "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    // Months count from 1, so 1 gives "Enero" from position 0. A number outside 1 to 12 gives an
    // empty string and does not read past the array.
    return m >= 1 && m <= 12 ? QString::fromUtf8(names[m - 1]) : QString();
}

// ---------------------------------------------------------------------------

YearGridModel::YearGridModel(YearGrid& grid, QObject* parent) : QAbstractTableModel(parent), grid_(grid) {}

int YearGridModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means the children of a cell, and a flat table has none; columnCount answers
    // 0 for the same reason.
    return parent.isValid() ? 0 : grid_.rowCount();
}

// Thirteen is the day column plus twelve months. Model column 1 is therefore grid column 0, which
// is why the other methods pass the column less one to the grid.
int YearGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 13; }

QVariant YearGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int r = index.row(), c = index.column();
    // The day column has its own answers and returns here, so the code below can take the column
    // less one as a month. Days are padded to two digits: 7 shows as "07".
    if (c == 0) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("%1").arg(grid_.row(r).dia, 2, 10, QLatin1Char('0'));
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
        if (role == Qt::BackgroundRole) return QColor(0xe8, 0xe8, 0xe8);
        return {};
    }
    const Decimal v = grid_.cell(r, c - 1);
    const int dec = cellDecimals(grid_.series());
    switch (role) {
    case Qt::DisplayRole:
        return v.isZero() ? QString() : v.toString(dec);   // a 0 shows blank
    case Qt::EditRole:
        // The editor of a zero cell opens empty too, so the user types a value without first
        // deleting a row of zeros.
        return v.isZero() ? QString() : v.toString(dec);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Cells for which the grid has no date get a grey ground.
        if (!grid_.cellDate(r, c - 1).isValid()) return QColor(0xc8, 0xc8, 0xc8);
        return {};
    default:
        return {};
    }
}

bool YearGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.column() == 0) return false;
    // A text that does not parse as a number leaves the cell as it was. A good one is rounded to
    // the decimals the series shows, so the grid holds the same value as the screen.
    std::optional<Decimal> v = Decimal::parse(value.toString());
    if (!v) return false;
    grid_.setCell(index.row(), index.column() - 1, v->rounded(cellDecimals(grid_.series())));
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags YearGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The day numbers are neither selectable nor editable, in line with setData, which refuses
    // column 0.
    if (index.column() == 0) return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant YearGridModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal) return QAbstractTableModel::headerData(section, o, role);
    if (section == 0) return QStringLiteral("Dia");
    // The grid says which month a column stands for, so the model does not count on the year
    // starting in January.
    return monthName(grid_.columnMonth(section - 1));
}

// Call this after the grid has changed as a whole. The model has no cells of its own to refresh,
// so announcing a reset is enough to make the view read again; the view loses its current cell in
// doing so.
void YearGridModel::reload() {
    beginResetModel();
    endResetModel();
}

// ---------------------------------------------------------------------------

RateGridScreen::RateGridScreen(Series series, const shell::ScreenContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window), series_(series), ctx_(ctx),
      grid_(series, ctx.session.fecha_inie, ctx.session.fecha_fine) {
    // The screen deletes itself once closed, so callers must not keep its pointer beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(series == Series::ExchangeRate ? QStringLiteral("cn_tc") : QStringLiteral("cn_ufv"));
    if (series == Series::ExchangeRate)
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    else
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);

    // The menu lock is taken before the table is opened, so it is also held when the opening
    // fails. The destructor gives it back in that case.
    menu_.take(ctx_.menuLock);
    shell::Messenger& msg = ctx_.session.msg();
    msg.wait(kProcessing, 0, true);
    try {
        table_ = data::Table::open(ctx_.session.folder, tableName(series), data::OpenMode::Shared);
        useDateOrder(*table_);
        grid_.load(*table_);
    } catch (const data::TableError& e) {
        // Leaves the object without a table and without widgets. registerScreens asks isReady
        // before showing the screen, and the other methods that can meet this state test table_
        // first.
        table_.reset();
        msg.clearWait();
        msg.show(QStringLiteral("No se puede abrir la tabla ") + tableName(series) +
                     QStringLiteral(":\n") + e.message(),
                 QStringLiteral("Archivo Inexistente"), shell::Icon::Stop);
        return;
    }
    // Built last, because the earlier year's box is filled from the loaded grid.
    buildUi();
    msg.clearWait();
}

RateGridScreen::~RateGridScreen() {
    // After a normal close both calls have already been made by closeEvent, and after finish even
    // twice, so releasing the menu lock must stand being repeated.
    table_.reset();
    menu_.release();
}

void RateGridScreen::buildUi() {
    const bool tc = series_ == Series::ExchangeRate;
    const shell::Session& s = ctx_.session;
    setWindowTitle(tc ? shell::moduleCaption()
                      : QStringLiteral("Módulo de Contabilidad") + QString(40, QLatin1Char(' ')) +
                            QStringLiteral("Usuario: ") + s.name_usu_.trimmed());

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("lbl_titulo"));
    // Plain text keeps the currency name from the session from being read as markup.
    title->setTextFormat(Qt::PlainText);
    title->setText(tc ? QStringLiteral("TIPO CAMBIO EN Bs. POR UNIDAD DE ") + s.money_.trimmed() +
                            QStringLiteral("               GESTION :   ") + dmy(s.fecha_inie) +
                            QStringLiteral("   -   ") + dmy(s.fecha_fine)
                      : QStringLiteral("UFV CORRESPONDIENTE A LA GESTION :  ") + dmy(s.fecha_inie) +
                            QStringLiteral(" - ") + dmy(s.fecha_fine));
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 2);
    title->setFont(tf);
    auto* instruction = new QLabel(tc ? QStringLiteral("Registre Tipos de Cambio  por  Fecha (Dia)")
                                      : QStringLiteral("Registre UFV's por fecha (día)"),
                                   this);
    instruction->setTextFormat(Qt::PlainText);

    model_ = new YearGridModel(grid_, this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("grdTc"));
    view_->setModel(model_);
    view_->setItemDelegate(new CellDelegate(series_, view_));
    view_->verticalHeader()->hide();
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Any way of reaching a cell opens its editor, so values can be typed one after another
    // without a double click or a key to start editing.
    view_->setEditTriggers(QAbstractItemView::AllEditTriggers);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->setDefaultSectionSize(19);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->setColumnWidth(0, 34);
    for (int c = 1; c <= 12; ++c) view_->setColumnWidth(c, 78);
    // Both scroll bars are off, so the view must have room for the full grid. The width is 34 for
    // the days plus 12 times 78 for the months plus 4 for the frame, 974 in all; the height is the
    // header plus 31 rows of 19 plus 4, or 593 below the header. Change these together with the
    // section sizes set above.
    view_->setMinimumSize(34 + 12 * 78 + 4, view_->horizontalHeader()->sizeHint().height() + 31 * 19 + 4);

    // Takes a member function without arguments, so the one helper connects each button of the
    // screen. The object names are passed in separately from the captions, which differ between
    // the two series.
    auto button = [this](const QString& caption, const QString& name, void (RateGridScreen::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("&Grabar"), QStringLiteral("cmd_grabar"), &RateGridScreen::save));
    buttons->addWidget(button(QStringLiteral("&Reporte"), QStringLiteral("cmd_reporte"), &RateGridScreen::report));
    buttons->addWidget(button(QStringLiteral("&Salir"), QStringLiteral("cmd_salir"), &RateGridScreen::leave));
    buttons->addWidget(button(QStringLiteral("Elegir &Impresora"), QStringLiteral("cmd_impresora"),
                              &RateGridScreen::choosePrinter));
    // Range generation exists for the exchange rate only, since RangeDialog writes that series.
    if (tc)
        buttons->addWidget(button(QStringLiteral("&Genera tc"), QStringLiteral("cmd_genera"),
                                  &RateGridScreen::generate));
    buttons->addStretch();

    auto pathBox = [this](const QString& name) {
        auto* b = new QLineEdit(this);
        b->setObjectName(name);
        b->setReadOnly(true);
        b->setMinimumWidth(380);
        return b;
    };
    auto* imports = new QGridLayout;
    pathBox_ = pathBox(QStringLiteral("txtruta"));
    imports->addWidget(new QLabel(tc ? QStringLiteral("  Importa T/C  ") : QStringLiteral("Importa UFV desde DBF"), this), 0, 0);
    imports->addWidget(pathBox_, 0, 1);
    imports->addWidget(button(QStringLiteral("&Examinar"), QStringLiteral("cmd_examinar"), &RateGridScreen::browseFolder), 0, 2);
    imports->addWidget(button(tc ? QStringLiteral("&Importar") : QStringLiteral("Importar desde &DBF"),
                              QStringLiteral("cmd_importar"), &RateGridScreen::importTable),
                       0, 3);
    // The text import belongs to the UFV screen. textPathBox_ is not created for the exchange
    // rate, so browseText and importText must be reached through these buttons alone.
    if (!tc) {
        textPathBox_ = pathBox(QStringLiteral("txtrutatxt"));
        imports->addWidget(new QLabel(QStringLiteral("Importa UFV desde TXT"), this), 1, 0);
        imports->addWidget(textPathBox_, 1, 1);
        imports->addWidget(button(QStringLiteral("E&Xaminar"), QStringLiteral("cmd_examinartxt"), &RateGridScreen::browseText), 1, 2);
        imports->addWidget(button(QStringLiteral("Importar desde &TXT"), QStringLiteral("cmd_importartxt"),
                                  &RateGridScreen::importText),
                           1, 3);
    }
    // The empty fifth column takes the spare width and keeps the boxes and buttons together on the
    // left.
    imports->setColumnStretch(4, 1);

    auto* top = new QVBoxLayout(this);
    top->addWidget(title);
    top->addWidget(instruction);
    top->addWidget(view_);
    if (!tc) {
        auto* prev = new QHBoxLayout;
        // The day before the year begins: a year starting on 1 January shows 31 December.
        auto* prevDate = new QLineEdit(dmy(s.fecha_inie.addDays(-1)), this);
        prevDate->setObjectName(QStringLiteral("txtfecha_ant"));
        prevDate->setReadOnly(true);
        prevDate->setMaximumWidth(100);
        prevYearBox_ = new QLineEdit(grid_.previousYear().toString(6), this);
        prevYearBox_->setObjectName(QStringLiteral("txtufv_ant"));
        prevYearBox_->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^\\d{0,2}(\\.\\d{0,6})?$")), prevYearBox_));
        prevYearBox_->setAlignment(Qt::AlignRight);
        prevYearBox_->setMaximumWidth(110);
        // Connected after the box has its first text, so filling it from the grid is not handed
        // back to the grid as an edit.
        connect(prevYearBox_, &QLineEdit::textChanged, this, &RateGridScreen::syncPreviousYear);
        prev->addWidget(new QLabel(QStringLiteral("Indice UFV de Fecha"), this));
        prev->addWidget(prevDate);
        prev->addWidget(prevYearBox_);
        prev->addStretch();
        top->addLayout(prev);
    }
    top->addLayout(buttons);
    top->addLayout(imports);
    // The earlier year's UFV stands above the buttons made before it.
    shell::tabInReadingOrder(this);

    adjustSize();
    shell::centerOver(this, ctx_.mainWindow);
    view_->setFocus();
    // Column 1 is the first month; column 0 holds the day numbers and cannot be selected.
    view_->setCurrentIndex(model_->index(0, 1));
}

void RateGridScreen::syncPreviousYear() {
    // The exchange rate screen has no such box, hence the test. The value is rounded to six
    // decimals, the same number the box is filled with.
    if (prevYearBox_) grid_.setPreviousYear(Decimal::fromString(prevYearBox_->text()).rounded(6));
}

void RateGridScreen::reloadFromTable() {
    grid_.load(*table_);
    model_->reload();
    // Changing the text fires textChanged, so syncPreviousYear hands the value just loaded back to
    // the grid, rounded to six decimals.
    if (prevYearBox_) prevYearBox_->setText(grid_.previousYear().toString(6));
}

void RateGridScreen::finish() {
    // The table goes first on purpose: close runs closeEvent, which asks about unsaved cells only
    // while table_ is set. A caller that wants the question must put it with confirmDiscard before
    // coming here.
    table_.reset();
    menu_.release();
    close();
}

// Returns true when the caller may go on, either because nothing was changed or because the user
// agreed. The earlier year's box is read first so that a change there counts as well. The cells
// are not touched here; what happens to them is up to the caller.
bool RateGridScreen::confirmDiscard(const QString& title) {
    syncPreviousYear();
    if (!grid_.isModified()) return true;
    return ctx_.session.msg().ask(
        QStringLiteral("Los datos modificados en la planilla no fueron grabados y se perderán.\n\n"
                       "DESEA CONTINUAR ?"),
        title, shell::Icon::Question);
}

void RateGridScreen::save() {
    // Without a table there is nothing to store into.
    if (!table_) return;
    syncPreviousYear();
    shell::Messenger& msg = ctx_.session.msg();
    msg.wait(kProcessing, 0, true);
    try {
        grid_.store(*table_, msg);
    } catch (const data::TableError& e) {
        msg.clearWait();
        msg.show(e.message(), tableName(series_), shell::Icon::Stop);
        // After a table error the screen stays open with the grid as typed, so the user can save
        // again.
        return;
    }
    msg.clearWait();
    if (grid_.previousYearUnstored()) {
        // The screen stays open so that a day's UFV can be typed with it.
        msg.show(kPreviousYearUnstored, tableName(series_), shell::Icon::Exclamation);
        return;
    }
    // A complete save also closes the screen, so the grid does not need to be loaded again.
    finish();
}

void RateGridScreen::report() {
    // Asked before anything is printed, because the screen closes at the end of the report and
    // takes unsaved cells with it.
    if (!confirmDiscard(QStringLiteral("Reporte"))) return;
#ifdef VOLMINAR_HAVE_PRINT
    shell::Messenger& msg = ctx_.session.msg();
    print::Report rep = print::Report::load(gridLayoutName(series_));
    if (!rep.ok()) {
        msg.show(rep.notice());
        // A layout that cannot be loaded leaves the screen open; the close below is reached only
        // when the report was attempted.
        return;
    }
    setGridReportVariables(rep, ctx_.session, series_);
    // The rows come from the grid in memory and not from the table, so cells changed but not saved
    // are in the report too.
    print::MemoryRows rows = gridReportRows(grid_);
    print::Result res = series_ == Series::ExchangeRate ? print::previewOnly(rep, rows, this)
                                                        : print::previewThenPrint(rep, rows, this);
    // A failed print is reported, but the screen closes all the same.
    if (!res.ok) msg.show(res.notice());
#else
    ctx_.session.msg().show(QStringLiteral("El reporte no está disponible en esta instalación."),
                            QStringLiteral("Reporte"), shell::Icon::Information);
#endif
    finish();
}

void RateGridScreen::leave() { finish(); }

void RateGridScreen::choosePrinter() {
#ifdef VOLMINAR_HAVE_PRINT
    print::printerSetup(this);
#else
    QPrinter printer;
    QPrintDialog dlg(&printer, this);
    dlg.exec();
#endif
}

void RateGridScreen::generate() {
    // The dialog writes into the table this screen has open, and the reload below replaces the
    // grid, so unsaved cells must be given up first.
    if (!table_ || !confirmDiscard(QStringLiteral("Genera tc"))) return;
    {
        RangeDialog dlg(ctx_.session, *table_, this);
        // The dialog's outcome is not looked at: the grid is loaded again even after "Cancelar",
        // which also drops the unsaved cells the user agreed to lose.
        dlg.exec();
    }
    reloadFromTable();
}

void RateGridScreen::browseFolder() {
    QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Seleccione la carpeta"));
    // Cancelling the folder dialog gives an empty string, which clears a path chosen earlier.
    pathBox_->setText(dir.trimmed());
}

void RateGridScreen::browseText() {
    QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Seleccione el archivo"), {},
                                                QStringLiteral("TXT (*.txt *.TXT)"));
    textPathBox_->setText(file.trimmed());
}

void RateGridScreen::importTable() {
    shell::Messenger& msg = ctx_.session.msg();
    if (!msg.ask(importQuestion(), importTitle(series_), shell::Icon::Question)) {
        pathBox_->setFocus();
        return;
    }
    msg.wait(kCopying, 0, true);
    // The table pointer itself is passed, not the table, so the import can let go of it; the test
    // below allows for its coming back empty.
    ImportResult r = importFromFolder(series_, ctx_.session.folder, pathBox_->text(), ctx_.session.fecha_inie,
                                      ctx_.session.fecha_fine, table_);
    msg.clearWait();
    msg.show(r.notice);
    // Closes after a finished import, and also after a failed one that left no table, because the
    // screen has nothing to work on then. A failure with the table still open returns the user to
    // the path box.
    if (r.status == ImportResult::Done || !table_) {
        finish();
        return;
    }
    pathBox_->setFocus();
}

void RateGridScreen::importText() {
    shell::Messenger& msg = ctx_.session.msg();
    if (!msg.ask(importQuestion(), importTitle(series_), shell::Icon::Question)) {
        textPathBox_->setFocus();
        return;
    }
    msg.wait(kCopying, 0, true);
    // The text goes into the grid and not into the table, so nothing is stored until the user
    // saves. That is why this import leaves the screen open while importTable closes it.
    ImportResult r = importTextFile(textPathBox_->text(), grid_);
    // Done whatever the status, before the message appears, so the view behind it already matches
    // the grid.
    model_->reload();
    msg.clearWait();
    msg.show(r.notice);
    if (r.status != ImportResult::Done) textPathBox_->setFocus();
    else view_->setCurrentIndex(model_->index(0, 1));
}

void RateGridScreen::closeEvent(QCloseEvent* e) {
    // A close through the window manager (or the UFV editor's close box)
    // does not throw away unsaved cells without asking, in either editor.
    shell::closeScreen(this, e, shell::ClosePolicy::Leaves, false, [this] {
        // table_ is empty when finish has already run or the table never opened, and no question
        // is put then. If the user declines, the table and the menu lock are still held and the
        // screen can go on working.
        if (table_ && !confirmDiscard(QStringLiteral("Salir"))) return false;
        table_.reset();
        menu_.release();
        return true;
    });
}

// ---------------------------------------------------------------------------

void registerScreens(shell::ScreenRegistry& registry) {
    // Makes one opening function per series. The inner lambda copies the series, because it is
    // called long after this one has returned. Each call builds a new screen.
    auto opener = [](Series s) {
        return [s](shell::ScreenContext& ctx) {
            auto* w = new RateGridScreen(s, ctx, ctx.mainWindow);
            if (!w->isReady()) {
                // The constructor has already told the user why the table did not open. Closing a
                // screen that was never shown still deletes it, through WA_DeleteOnClose.
                w->close();
                return;
            }
            shell::showScreen(w, ctx.mainWindow);
        };
    };
    registry.add(QStringLiteral("cn_tc"), opener(Series::ExchangeRate));
    registry.add(QStringLiteral("cn_ufv"), opener(Series::Ufv));
}

}  // namespace rates
