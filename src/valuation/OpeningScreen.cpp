/*
 * Collects the choice between a first opening and a carry-over and passes it to the functions of
 * Opening.h. The constructor settles the fiscal dates and previous year before it builds the
 * widgets, since their texts depend on them. The carry-over folder lives in two forms, the text on
 * display and the path on disk, and accept weighs both. A completed opening and a cancel both end
 * in finish, while a refused or failed attempt leaves the window up for another try.
 */
#include "OpeningScreen.h"
#include "ValuationScreens.h"

#include "Opening.h"
#include "ScreenRules.h"
#include "rates/RateRules.h"
#include "shell/Procs.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace valuation {

namespace {

// The folder that holds the installation root: three levels above the
// year folder (year, company, root).
QString rootParentOf(const shell::Session& s) {
    // With the root known, one step up is enough; otherwise the path is counted back from the year
    // folder, so /data/root/company/2024 gives /data. The stored path starts with DIR1, hence the
    // folder above the root.
    if (!s.rootFolder.isEmpty()) return QDir::cleanPath(s.rootFolder + QStringLiteral("/.."));
    return QDir::cleanPath(s.folder + QStringLiteral("/../../.."));
}

}  // namespace

OpeningScreen::OpeningScreen(const shell::ScreenContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Window), ctx_(ctx) {
    // The object is deleted once a close is accepted, so nobody may keep using a plain pointer to
    // it after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("af_inic"));
    // Only the title is asked for, without a system menu or close button, so the user leaves
    // through Aceptar or Cancelar.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    menu_.take(ctx_.menuLock);

    shell::Session& s = ctx_.session;
    FiscalYearRow fy;
    shell::reportFailures(s.msg(), [&] { fy = readFiscalYear(s.folder); });
    if (fy.found) {
        // The fiscal-year bounds are read again from the year folder.
        s.fecha_inie = fy.start;
        s.fecha_fine = fy.end;
    }
    // Without a fiscal-year row the dates already in the session stand in.
    fiscalStart_ = fy.found ? fy.start : s.fecha_inie;
    fiscalEnd_ = fy.found ? fy.end : s.fecha_fine;
    bool ok = false;
    const int y = fy.sdir2.toInt(&ok);
    // "2024" gives "2023"; a year that is not a number leaves the text empty.
    previousYear_ = ok ? QString::number(y - 1) : QString();
    // Must come before the path is filled in below, because path_ is null until the widgets exist.
    buildUi();
    if (fy.found) {
        path_->setText(previousYearPathText(fy.dir1, fy.sdir1, fy.sdir2));
        sourceDisk_ = shell::storedPathOnDisk(rootParentOf(s), path_->text());
    }
    // Called directly because checking a radio button from code does not emit idClicked, and the
    // enabled states would otherwise not match the choice.
    chooseKind(1);
    // The screen keeps the size its contents ask for (no resize handle).
    if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
    // The final size has to be known before the window is centred.
    adjustSize();
    shell::centerOver(this, ctx_.mainWindow);
}

// Covers destruction without a close. The hold may already have been released by finish or
// closeEvent, so release must tolerate being repeated.
OpeningScreen::~OpeningScreen() {
    menu_.release();
}

// Runs once, after fiscalStart_ and fiscalEnd_ are set, as the period and last-day texts are
// computed here and not refreshed later.
void OpeningScreen::buildUi() {
    setWindowTitle(shell::moduleCaption());
    auto label = [this](const QString& text, const char* name) {
        // Labels begin as children of the window; adding one to a group box's layout moves it into
        // that box.
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    auto* title = label(QStringLiteral("APERTURA DE ACTIVOS FIJOS"), "lbl_titulo");
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPointSize(tf.pointSize() + 3);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);

    auto* notice = new QGroupBox(QStringLiteral("Importante"), this);
    notice->setObjectName(QStringLiteral("grp_importante"));
    auto* nl = new QVBoxLayout(notice);
    auto* noticeText = label(QStringLiteral("Para Inicializar el Activo Fijo, debe realizar desde el COMPUTADOR "
                                            "PRINCIPAL. Si está trabajando en RED de computadoras deben abandonar "
                                            "los demas usuarios"),
                             "lbl_importante");
    noticeText->setWordWrap(true);
    QPalette np = noticeText->palette();
    np.setColor(QPalette::WindowText, QColor(0x8b, 0, 0));
    noticeText->setPalette(np);
    nl->addWidget(noticeText);

    auto* period = label(QStringLiteral("PERIODO  :  ") + rates::dmy(fiscalStart_) + QStringLiteral("  -  ") +
                             rates::dmy(fiscalEnd_),
                         "lbl_periodo");
    QFont pf = period->font();
    pf.setBold(true);
    period->setFont(pf);

    auto* kind = new QGroupBox(QStringLiteral("Tipo de Apertura"), this);
    kind->setObjectName(QStringLiteral("opg_tipo"));
    auto* kl = new QVBoxLayout(kind);
    const QString text1 = QStringLiteral("Apertura Inicial (por primera vez)");
    const QString text2 = QStringLiteral("Apertura de la Gestión (solo si existe la Gestión Anterior)");
    opt1_ = new QRadioButton(text1, kind);
    opt1_->setObjectName(QStringLiteral("opt_tipo_1"));
    opt2_ = new QRadioButton(text2, kind);
    opt2_->setObjectName(QStringLiteral("opt_tipo_2"));
    auto* group = new QButtonGroup(this);
    // The ids are the option numbers that chooseKind receives.
    group->addButton(opt1_, 1);
    group->addButton(opt2_, 2);
    kl->addWidget(opt1_);
    kl->addWidget(opt2_);
    connect(group, &QButtonGroup::idClicked, this, &OpeningScreen::chooseKind);

    // Option 1: the month of the first asset.
    auto* first = new QGroupBox(this);
    auto* fl = new QGridLayout(first);
    head1_ = label(text1, "lbl_tit_1");
    QFont hf = head1_->font();
    hf.setBold(true);
    head1_->setFont(hf);
    month_ = new QComboBox(this);
    month_->setObjectName(QStringLiteral("cbo_mes"));
    // The month number travels as item data, so accept does not depend on the position in the
    // list.
    for (int m = 1; m <= 12; ++m) month_->addItem(monthCaption(m), m);
    // Indexes start at 0, so March, month 3, is index 2.
    month_->setCurrentIndex(QDate::currentDate().month() - 1);
    auto* n1 = label(QStringLiteral("Para Inicializar el Activo Fijo por primera vez, debe seleccionar el mes de  "
                                    "incorpración del primer Activo Fijo."),
                     "lbl_nota_1");
    n1->setWordWrap(true);
    auto* n2 = label(QStringLiteral("No importa el periodo  de apertura ó cierre (comercial, Industrial, "
                                    "Agropecuaria ó Minera)"),
                     "lbl_nota_2");
    n2->setWordWrap(true);
    fl->addWidget(head1_, 0, 0, 1, 2);
    fl->addWidget(label(QStringLiteral("Mes Inicio :"), "lbl_mes"), 1, 0);
    fl->addWidget(month_, 1, 1);
    fl->addWidget(n1, 2, 0, 1, 2);
    fl->addWidget(n2, 3, 0, 1, 2);
    fl->setColumnStretch(1, 1);

    // Option 2: the previous fiscal year's folder.
    auto* second = new QGroupBox(this);
    auto* sl = new QGridLayout(second);
    head2_ = label(text2, "lbl_tit_2");
    head2_->setFont(hf);
    // The previous year ends the day before this one starts: a start on 1 April gives 31 March. An
    // invalid start is passed on as a null date.
    lastDay_ = new QLineEdit(rates::dmy(fiscalStart_.isValid() ? fiscalStart_.addDays(-1) : QDate()), this);
    lastDay_->setObjectName(QStringLiteral("txt_fecha_ant"));
    lastDay_->setReadOnly(true);
    lastDay_->setMaximumWidth(110);
    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("txt_ruta"));
    // Not editable, so that the text changes only together with sourceDisk_.
    path_->setReadOnly(true);
    path_->setMinimumWidth(320);
    browse_ = new QPushButton(QStringLiteral("&Examinar"), this);
    browse_->setObjectName(QStringLiteral("cmd_examinar"));
    browse_->setAutoDefault(false);
    connect(browse_, &QPushButton::clicked, this, &OpeningScreen::browse);
    sl->addWidget(head2_, 0, 0, 1, 3);
    sl->addWidget(label(QStringLiteral("Fecha Final (Gest. Ant.) :"), "lbl_fecha_ant"), 1, 0);
    sl->addWidget(lastDay_, 1, 1, 1, 2, Qt::AlignLeft);
    sl->addWidget(label(QStringLiteral("Ubicacion Gestion Anterior :"), "lbl_ruta"), 2, 0);
    sl->addWidget(path_, 2, 1);
    sl->addWidget(browse_, 2, 2);
    sl->setColumnStretch(1, 1);

    QHBoxLayout* buttons = acceptCancelRow(this, ok_, cancel_);
    connect(ok_, &QPushButton::clicked, this, &OpeningScreen::accept);
    connect(cancel_, &QPushButton::clicked, this, &OpeningScreen::cancel);

    auto* top = new QVBoxLayout(this);
    top->addWidget(title);
    top->addWidget(notice);
    top->addWidget(period);
    top->addWidget(kind);
    top->addWidget(first);
    top->addWidget(second);
    top->addLayout(buttons);
    setMinimumWidth(620);
}

void OpeningScreen::chooseKind(int option) {
    // Any value other than 2 counts as the first opening.
    const bool first = option != 2;
    (first ? opt1_ : opt2_)->setChecked(true);
    // Disabling keeps the selected month, which accept also passes to the carry-over.
    month_->setEnabled(first);
    head1_->setEnabled(first);
    browse_->setEnabled(!first);
    head2_->setEnabled(!first);
}

void OpeningScreen::browse() {
    const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Ubicacion Gestion Anterior"),
                                                          sourceDisk_);
    // A cancelled dialog returns an empty string, and the earlier folder stays.
    if (dir.isEmpty()) return;
    setSourceFolder(dir);
}

void OpeningScreen::setSourceFolder(const QString& dir) {
    // cleanPath drops a trailing slash; the display line adds one back, so the text ends in a
    // separator like the proposed path.
    sourceDisk_ = QDir::cleanPath(dir);
    path_->setText(QDir::toNativeSeparators(sourceDisk_ + QLatin1Char('/')));
}

void OpeningScreen::accept() {
    shell::Session& s = ctx_.session;
    shell::Messenger& msg = s.msg();
    // 0 stands for no month chosen, as firstOpening expects.
    const int month = month_->currentIndex() >= 0 ? month_->currentData().toInt() : 0;
    // Set only by the last statement of the block, so an exception on the way leaves it false and
    // the window open.
    bool done = false;
    shell::reportFailures(msg, [&] {
        OpeningOutcome out;
        if (!opt2_->isChecked()) {
            out = firstOpening(s.folder, month);
            // firstOpening only returns its notice, so it is shown here; carryOver is given the
            // messenger and talks to the user itself.
            msg.show(out.notice);
        } else {
            CarryOverInput in;
            in.month = month;
            in.fiscalStart = fiscalStart_;
            in.fiscalEnd = fiscalEnd_;
            // An empty text means no source, whatever sourceDisk_ holds.
            in.sourceFolder = path_->text().trimmed().isEmpty() ? QString() : sourceDisk_;
            in.previousYear = previousYear_;
            // When a path is shown but has no disk form, the shown text itself is handed over
            // instead of an empty folder.
            if (!path_->text().trimmed().isEmpty() && sourceDisk_.isEmpty()) in.sourceFolder = path_->text();
            out = carryOver(s.folder, in, msg);
        }
        done = out.status == OpeningOutcome::Status::Done;
    });
    if (done) finish();
}

void OpeningScreen::cancel() { finish(); }

void OpeningScreen::finish() {
    menu_.release();
    close();
}

void OpeningScreen::closeEvent(QCloseEvent* e) {
    // Gives the menu back on closes that do not come through finish; after finish this release is
    // a harmless repeat.
    shell::closeScreen(this, e, shell::ClosePolicy::Leaves, false, [this] {
        menu_.release();
        return true;
    });
}

}  // namespace valuation
