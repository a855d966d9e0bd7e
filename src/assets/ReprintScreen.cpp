/*
 * Lists the disposal register in a grid and prints the document of the chosen row again. start()
 * opens the tables and has a temporary list filled from the register; fillGrid() shows that list
 * in the order given by order_. Each cell carries its record number in the temporary list, and
 * printCurrent() follows it to REG_ROW and so to the register, whatever the order on screen. The
 * tables are let go on cancelling, on closing or at the latest in the destructor, and closed_
 * tells that this has been done.
 */
#include "ReprintScreen.h"

#include "Documents.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace assets {

using data::Table;
using shell::Icon;

namespace {

// Writes an amount with two decimals and commas between thousands: 1234567.891 with 9 digits
// allowed becomes "1,234,567.89". intDigits counts the digits before the point, without commas or
// sign.
QString masked(const data::Decimal& d, int intDigits) {
    const QString plain = data::round2(d).toString(2);
    const bool neg = plain.startsWith(u'-');
    // The sign is set aside while grouping. Left in, "-123456" would count as seven characters and
    // come out as "-,123,456".
    QString digits = neg ? plain.mid(1) : plain;
    const int point = digits.indexOf(u'.');
    QString whole = digits.left(point);
    // An amount too wide gives a lone star, not a shortened figure that could be read as a real
    // one: with 7 digits allowed, 12345678.00 shows "*".
    if (whole.size() > intDigits) return QStringLiteral("*");
    // Working from the right keeps the positions still to come valid after each insertion.
    // Stopping above 0 avoids a leading comma: "123456" gets one at 3 and the loop ends.
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u',');
    return (neg ? QStringLiteral("-") : QString()) + whole + digits.mid(point);
}

// Column headers whose captions wrap onto several lines inside their width.
class WrappingHeader : public QHeaderView {
public:
    explicit WrappingHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

protected:
    // The style draws the empty section, with its frame and background, and the caption is then
    // painted over it with word wrap. The text in the option is cleared first, or the caption
    // would appear twice.
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        const QString caption = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.section = logicalIndex;
        opt.text.clear();
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
        // Font, pen and clip are changed below; save and restore keep them from reaching the next
        // section drawn with the same painter.
        painter->save();
        QFont f = painter->font();
        f.setBold(true);
        // A font sized in pixels reports -1 as its point size, so it is left as it is.
        if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() - 1.5);
        painter->setFont(f);
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->setClipRect(rect);
        painter->drawText(rect.adjusted(3, 2, -3, -2), Qt::AlignCenter | Qt::TextWordWrap, caption);
        painter->restore();
    }
};

}  // namespace

// Qt::Window makes this a window of its own although it has a parent. The hints ask for a title
// bar without the usual buttons, so the ways out offered are Cancelar and Esc. With
// WA_DeleteOnClose the object is deleted after an accepted close and must not be used from then
// on.
ReprintScreen::ReprintScreen(const shell::ScreenContext& ctx, QWidget* parent)
    : QWidget(parent ? parent : ctx.mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      ctx_(ctx) {
    setObjectName("af_doc_baja");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(shell::moduleCaption());
}

// Covers a screen destroyed without passing through cancel() or a close. started_ is false when
// start() was never called, and there is then nothing to let go.
ReprintScreen::~ReprintScreen() {
    if (started_ && !closed_) closeAll();
}

void ReprintScreen::build() {
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("REPORTE DEL DOCUMENTO DE BAJA"), this);
    title->setObjectName("LBL_TIT_FORM");
    title->setMinimumHeight(34);
    title->setIndent(12);
    title->setStyleSheet(shell::headerBandStyle(ctx_.session.af_backcolor_, 12));
    v->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("Presione Doble Click en el Código, para ver el documento de Baja"), this);
    hint->setIndent(12);
    hint->setMinimumHeight(26);
    v->addWidget(hint);

    grid_ = new QTableWidget(0, 8, this);
    grid_->setObjectName("Grid1");
    grid_->setHorizontalHeader(new WrappingHeader(grid_));
    grid_->setWordWrap(false);
    grid_->setHorizontalHeaderLabels({QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIPCIÓN"),
                                      QStringLiteral("VALOR INICIAL ACTUALIZADO (Bs)"),
                                      QStringLiteral("DEP.  ACUM. ACTUALIZADO (Bs)"),
                                      QStringLiteral("  VALOR     RESIDUAL   (Bs)"),
                                      QStringLiteral("VIDA UTIL RESTANTE (Mes)"), QStringLiteral("RUBRO CONTABLE"),
                                      QStringLiteral("TIPO DE BIEN")});
    // The designed widths, widened where a word of a heading would not fit.
    const int widths[] = {100, 370, 90, 90, 70, 52, 80, 80};
    // The same bold font, 1.5 points smaller, that WrappingHeader paints with. The two must change
    // together, or the widths are measured for other letters than those drawn.
    QFont headFont = grid_->horizontalHeader()->font();
    headFont.setBold(true);
    if (headFont.pointSizeF() > 0) headFont.setPointSizeF(headFont.pointSizeF() - 1.5);
    const QFontMetrics fm(headFont);
    for (int c = 0; c < 8; ++c) {
        int w = widths[c];
        const QString caption = grid_->horizontalHeaderItem(c)->text();
        // Wrapping breaks only between words, so the longest word sets the least width. If
        // "RESTANTE" measures 60 pixels, its column goes from 52 to 72; the 12 extra leave room
        // for the margins of the painted caption.
        for (const QString& word : caption.split(u' ', Qt::SkipEmptyParts))
            w = std::max(w, fm.horizontalAdvance(word) + 12);
        grid_->setColumnWidth(c, w);
    }
    grid_->horizontalHeader()->setMinimumHeight(66);
    grid_->horizontalHeader()->setSectionsClickable(true);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 4);
    body->addWidget(grid_);
    v->addLayout(body, 1);

    auto* foot = new QWidget(this);
    // The #pie selector keeps the background on the footer itself; a rule without it would pass
    // down to the two buttons.
    foot->setStyleSheet(QStringLiteral("QWidget#pie { background: %1; }").arg(ctx_.session.af_backpiecab_.name()));
    foot->setObjectName("pie");
    auto* row = new QHBoxLayout(foot);
    auto* ok = new QPushButton(QStringLiteral("&Aceptar"), foot);
    ok->setObjectName("cmd_ok");
    ok->setToolTip(QStringLiteral("Impresión del Documento de Baja"));
    auto* out = new QPushButton(QStringLiteral("&Cancelar"), foot);
    out->setObjectName("cmd_cancel");
    out->setToolTip(QStringLiteral("Salir "));
    for (QPushButton* b : {ok, out}) b->setMinimumWidth(100);
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(out);
    v->addWidget(foot);

    connect(ok, &QPushButton::clicked, this, &ReprintScreen::printCurrent);
    connect(out, &QPushButton::clicked, this, &ReprintScreen::cancel);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &ReprintScreen::order);
    // A double-click prints only on the code column; elsewhere it just leaves the row selected.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int column) {
        if (column == 0) printCurrent();
    });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &ReprintScreen::escape);
    resize(1080, 560);
}

// Once the menu is held, each failure has to give it back, as the catch below does. The grid is
// built before the tables are opened because fillGrid() writes into it.
bool ReprintScreen::start() {
    menu_.take(ctx_.menuLock);
    started_ = true;
    build();
    const QString& f = ctx_.session.folder;
    try {
        list_ = std::make_unique<data::TempTable>(f, reprintListDef());
        // The register is opened without a test for its existence: a failure here ends the start.
        // A catalog that does not exist stays a null pointer, and the rules receive it as such;
        // one that exists but fails to open ends the start too.
        bajas_ = Table::open(f, kBajas);
        auto openIf = [&f](const char* name) {
            const QString n = QString::fromLatin1(name);
            return Table::exists(f, n) ? Table::open(f, n) : nullptr;
        };
        distr_ = openIf("AF_DISTR");
        finan_ = openIf("AF_FINAN");
        divi_ = openIf("AF_DIVI");
        ubica_ = openIf("AF_UBICA");
        respo_ = openIf("AF_RESPO");
        rubro_ = openIf("AF_RUBRO");
        srubro_ = openIf("AF_SRUBRO");
        ugral_ = openIf("AF_UGRAL");
        nucleo_ = openIf("AF_NUCLEO");
        codig_ = openIf("AF_CODIG");
        fillReprintList(*bajas_, rubro_.get(), srubro_.get(), list_->table());
    } catch (const data::TableError& e) {
        ctx_.session.msg().show(e.message(), QStringLiteral("Error"), Icon::Stop);
        // Some tables may be open and others not; closeAll() copes with both. closed_ then tells
        // the destructor that nothing is left to do.
        closeAll();
        closed_ = true;
        menu_.release();
        return false;
    }
    order_ = 0;
    fillGrid();
    if (grid_->rowCount() > 0) grid_->setCurrentCell(0, 0);
    shell::centerOver(this, ctx_.mainWindow);
    return true;
}

void ReprintScreen::fillGrid() {
    Table& list = list_->table();
    // Order n uses tag n, so the tags must follow the columns of the grid. at() throws on a number
    // outside the list, which order() prevents by its range test.
    rows_ = list.ordered(reprintListTags().at(order_));
    grid_->setRowCount(static_cast<int>(rows_.size()));
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const data::Record r = list.read(rows_[static_cast<std::size_t>(i)]);
        const QString cells[] = {r.str("CNO_CODIGO"),
                                 r.str("DESCRIP"),
                                 masked(r.num("VALORINI"), 9),
                                 masked(r.num("DEPACUM"), 9),
                                 masked(r.num("VALOR_R"), 7),
                                 QString::number(r.num("VIDRESTM").toLongLong()),
                                 r.str("NOM_RUBRO"),
                                 r.str("NOM_SRUBRO")};
        for (int c = 0; c < 8; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 2 && c <= 5) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The grid row changes with the order, the record number in the temporary list does
            // not. printCurrent() relies on it to know the row.
            item->setData(Qt::UserRole, rows_[static_cast<std::size_t>(i)]);
            if (c == 1 || c >= 6) item->setToolTip(cells[c]);
            grid_->setItem(i, c, item);
        }
    }
    // The category and type names shown whole, within reason.
    for (int c : {6, 7}) {
        // The present width is the lower limit and 420 the upper one: from 80, a content of 150
        // gives 150 and one of 600 gives 420, with the tooltip holding the whole name.
        const int designed = grid_->columnWidth(c);
        grid_->resizeColumnToContents(c);
        grid_->setColumnWidth(c, std::clamp(grid_->columnWidth(c), designed, 420));
    }
}

void ReprintScreen::order(int column) {
    if (column < 0 || column >= 8) return;
    // Set before fillGrid(), which reads it to choose the tag. The refill puts other rows in the
    // same places, so the selection goes back to the top.
    order_ = column;
    fillGrid();
    if (grid_->rowCount() > 0) {
        grid_->setCurrentCell(0, 0);
        grid_->scrollToTop();
    }
}

void ReprintScreen::printCurrent() {
    shell::Messenger& m = ctx_.session.msg();
    // The waiting message stays up until clearWait(), so each way out below has to call it.
    m.wait(QStringLiteral("ESPERE .. Por Favor "), 0, true);
    const int row = grid_->currentRow();
    // 0 stands for no row. The number and the empty code still go to reprintDocument(), and a
    // notice from it ends the print.
    const int recno = row >= 0 && grid_->item(row, 0) ? grid_->item(row, 0)->data(Qt::UserRole).toInt() : 0;
    const QString code = row >= 0 && grid_->item(row, 0) ? grid_->item(row, 0)->text() : QString();
    // recno counts rows of the temporary list, not of the register; REG_ROW carries over from one
    // to the other.
    const int registerRow =
        recno > 0 ? static_cast<int>(list_->table().read(recno).num(QStringLiteral("REG_ROW")).toLongLong()) : 0;
    // Filled by position with pointers of one type: two tables swapped here would compile and
    // print under the wrong headings.
    const CatalogTables c{distr_.get(), nucleo_.get(), ugral_.get(), ubica_.get(), rubro_.get(),
                          srubro_.get(), finan_.get(), divi_.get(), respo_.get()};
    std::variant<DisposalDocument, shell::Notice> doc = shell::Notice{};
    try {
        doc = reprintDocument(*bajas_, code, c, registerRow);
    } catch (const data::TableError& e) {
        m.clearWait();
        m.show(e.message(), QStringLiteral("Error"), Icon::Stop);
        return;
    }
    if (auto* n = std::get_if<shell::Notice>(&doc)) {
        m.show(*n);
        m.clearWait();
        return;
    }
    m.clearWait();
    print::Variables vars = headerVariables(ctx_.session);
    vars.merge(disposalVariables(std::get<DisposalDocument>(doc), codig_.get()));
    print::MemoryRows none;
    std::unique_ptr<print::TableRows> rows;
    // The rows come from AF_CODIG when it is open; otherwise the empty source lets the layout
    // print from its variables alone. Both are locals of this method because the reference must
    // stay valid through the print call.
    if (codig_) rows = std::make_unique<print::TableRows>(*codig_);
    // The cast gives both branches a common type, so the reference binds to the chosen object
    // itself.
    const print::RowSource& source = rows ? static_cast<const print::RowSource&>(*rows) : none;
    // A printer given through setPrinter() takes the place of the real one and gets the same
    // layout, rows and variables.
    if (printer_) printer_(kDocBajaLayout, source, vars, print::Output::PreviewThenPrint);
    else print::printLayout(kDocBajaLayout, source, vars, print::Output::PreviewThenPrint, m, this);

    // Back in code order on the printed row.
    order_ = 0;
    fillGrid();
    // The printed row is found again by its record number, since its place differs between orders:
    // the fifth by value may be the fortieth by code.
    for (int i = 0; i < grid_->rowCount(); ++i)
        if (grid_->item(i, 0)->data(Qt::UserRole).toInt() == recno) {
            grid_->setCurrentCell(i, 0);
            break;
        }
}

// Resetting an empty pointer does nothing, so this can run after a partial opening or a second
// time. closed_ and the menu are left to the caller.
void ReprintScreen::closeAll() {
    list_.reset();
    for (auto* t : {&bajas_, &codig_, &distr_, &finan_, &divi_, &ubica_, &respo_, &rubro_, &srubro_, &ugral_, &nucleo_})
        t->reset();
}

void ReprintScreen::cancel() {
    if (closed_) return;
    closeAll();
    // Set before close(), whose event arrives in closeEvent() and has to find the work done.
    closed_ = true;
    menu_.release();
    close();
}

void ReprintScreen::escape() {
    if (!ctx_.session.msg().ask(QStringLiteral("Desea Salir "), QStringLiteral("Editar Productos "))) {
        grid_->setFocus();
        return;
    }
    cancel();
}

void ReprintScreen::closeEvent(QCloseEvent* e) {
    // For a close that did not come through cancel(), the function given here lets go of the
    // tables and the menu in the same way; closed_ tells closeScreen() whether that has already
    // happened.
    shell::closeScreen(this, e, shell::ClosePolicy::Leaves, closed_, [this] {
        closeAll();
        closed_ = true;
        menu_.release();
        return true;
    });
}

}  // namespace assets
