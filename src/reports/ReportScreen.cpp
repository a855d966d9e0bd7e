/*
 * Builds and runs the valuation report screens from one table of specs that decides which lists,
 * boxes and buttons a screen has. registerScreens() files a factory per spec; opening a screen
 * constructs it, and start() must then succeed before it is shown, because it makes the two
 * temporary tables and fills the lists. A button reads the controls into a Selection, has it
 * checked, prepares rows under a progress display and hands them to the printer, a workbook or the
 * form 605 file. Outputs go through the shared reportOutputs() object, so they can be swapped at
 * run time. Leaving goes through cancel(), which drops the tables and the menu hold before
 * closing.
 */
#include "ReportScreen.h"
#include "shell/Desktop.h"

#include "Progress.h"
#include "RegisterScreens.h"
#include "Sheet.h"
#include "SideFiles.h"
#include "shell/Procs.h"
#include "shell/Look.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace reports {

namespace {

// UTF-8 names in calendar order; the position is the month number less one, so "Marzo" at index 2
// is month 3. Reordering them would change the month that selection() reports.
const char* const kMonths[12] = {"Enero", "Febrero", "Marzo",     "Abril",   "Mayo",      "Junio",
                                 "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};


// A spec sets only what differs from the defaults in ScreenSpec: a detail screen with "Exportar a
// XLS", no extra lists and no form 605. At most one of categoryList and divisionList may be set,
// since build() keeps both combos in second_.
std::vector<ScreenSpec> makeSpecs() {
    std::vector<ScreenSpec> v;
    {
        ScreenSpec s{ReportId::Division, "af_rdepto", "REPORTE POR DIVISION ( ó Departamemnto)",
                     "Opciones para Reporte por Division (o Departamento)"};
        s.divisionList = true;
        v.push_back(s);
    }
    {
        ScreenSpec s{ReportId::DivisionSummary, "af_rrdepto", "REPORTE RESUMEN DE DIVISION (ó Departamento)",
                     "Opciones para Reporte por Division (o Departamento)"};
        // Turning detail off does more than hide the order option: the units are sorted by code,
        // the rows are printed from totals_ instead of work_, and the screen closes itself after a
        // completed print.
        s.detail = false;
        s.allUnitsBox = true;
        v.push_back(s);
    }
    {
        ScreenSpec s{ReportId::Category, "af_rrubr", "REPORTE POR RUBROS CONTABLES",
                     "Opciones para Reporte por Rubros Contables"};
        s.categoryList = true;
        // Brings both the folder panel and the "FORM. 605" button; writeForm605File() reads its
        // folder from that panel.
        s.form605 = true;
        // Object name given to the "Aceptar" button here in place of the default CMD_Aceptar; the
        // caption and the action stay the same.
        s.printButton = "CMD_NO_EXCEL";
        v.push_back(s);
    }
    {
        ScreenSpec s{ReportId::CategorySummary, "af_rrrub", "REPORTE RESUMEN DE RUBROS CONTABLES",
                     "Opciones para Reporte por Rubros Contables"};
        s.detail = false;
        s.projectList = true;
        s.allUnitsBox = true;
        s.allProjectsBox = true;
        v.push_back(s);
    }
    {
        ScreenSpec s{ReportId::SpendingGroup, "af_partida", "Resumen de Activos por Patida por objeto de Gasto",
                     "Opciones para Reporte por Rubros Contables"};
        s.detail = false;
        s.allUnitsBox = true;
        // Leaves out the "Exportar a XLS" button, the only control connected to exportSheet().
        s.sheet = false;
        v.push_back(s);
    }
    {
        ScreenSpec s{ReportId::Project, "af_rproyfinan", "REPORTE POR PROYECTO (FINANCIADOR) ",
                     "Opciones para Reporte "};
        s.categoryList = true;
        s.projectList = true;
        s.printButton = "CMD_NO_EXCEL";
        v.push_back(s);
    }
    return v;
}

// Built on first use and kept until the program ends. The factories in registerScreens() hold
// references to its elements, so the vector must not be changed or rebuilt.
const std::vector<ScreenSpec>& specs() {
    static const std::vector<ScreenSpec> v = makeSpecs();
    return v;
}

// The item role that marks a list's ">>TODOS<<" row.
constexpr int kAllRole = Qt::UserRole + 1;

// A null box (a list this screen lacks) and a box with nothing picked both give an untouched
// Choice, so selection() can pass any combo without testing it first.
Choice choiceOf(const QComboBox* box) {
    Choice c;
    if (!box || box->currentIndex() < 0) return c;
    c.chosen = true;
    c.all = box->currentData(kAllRole).toBool();
    c.code = c.all ? kAll : box->currentData().toLongLong();
    c.name = box->currentText();
    return c;
}

// (code, name) of every live row of a catalog in table order.
std::vector<std::pair<long long, QString>> catalogRows(const QString& folder, const QString& table,
                                                      const QString& codeField, const QString& nameField) {
    std::vector<std::pair<long long, QString>> out;
    auto t = data::Table::open(folder, table);
    t->forEach([&](int, const data::Record& r) {
        out.emplace_back(r.num(codeField).toLongLong(), r.str(nameField));
        return true;
    });
    return out;
}

}  // namespace

// The flag is shared because a std::function may be copied, and the copies must agree on whether
// the wait message is already gone. The messenger is held by reference and has to outlive the
// callback.
RowProgress oneDisplay(shell::Messenger& msg, RowProgress inner) {
    auto cleared = std::make_shared<bool>(false);
    return [&msg, inner = std::move(inner), cleared](int done, int total) {
        // Runs first, as this call may be the one that brings up the dialog looked for below.
        const bool go = inner(done, total);
        // The progress dialog is window-modal over the application while it
        // shows: the wait message under it goes.
        const QWidget* top = QApplication::activeModalWidget();
        // The dialog is recognised by its object name; under another name the wait message would
        // stay up beneath it.
        const bool shown = top && top->isVisible() && top->objectName() == QLatin1String("progreso");
        // Acts only when the dialog goes from hidden to shown. Over calls that find it hidden,
        // shown, shown, the message is cleared once, on the second; if the dialog hides and
        // returns, it is cleared again.
        if (shown && !*cleared) msg.clearWait();
        *cleared = shown;
        return go;
    };
}

const ScreenSpec& screenSpec(ReportId id) {
    for (const auto& s : specs())
        if (s.id == id) return s;
    // An id without a spec falls back to the first entry, the Division screen, so the caller gets
    // a valid reference in any case.
    return specs().front();
}

// Hands out the one shared, changeable object; replacing a member affects the screens already open
// as well. The default workbook folder is worked out once, on the first call. The initialisers
// follow the member order of ReportOutputs.
ReportOutputs& reportOutputs() {
    static ReportOutputs o{
        [](const print::Report& r, const print::RowSource& rows, QWidget* parent) {
            return print::previewThenPrint(r, rows, parent);
        },
        [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); },
        [](QWidget* parent, const QString& title, const QString& start) {
            return shell::chooseFolder(parent, title, start,
                                       QStringLiteral("Seleccione la Carpeta para la exportacion en FORMATO EXCEL "
                                                      "Para el FORULARIO 605 Ver. 4 (SOFTWARE FACILITO)"));
        },
        userWorkbookFolder(),
    };
    return o;
}

// The window flags replace the default decorations with a bare title bar, so leaving is meant to
// go through the "Cancelar" button. The spec is copied into the screen. The object is not usable
// until start() has returned true.
ReportScreen::ReportScreen(const shell::ScreenContext& ctx, const ScreenSpec& setup)
    : QWidget(ctx.mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint), ctx_(ctx), spec_(setup) {
    setObjectName(setup.screen);
    // Once shown, the screen is freed by its own closing; nobody else may delete it after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(shell::moduleCaption());
    build();
}

ReportScreen::~ReportScreen() = default;

// The screen must not have a layout yet, as this installs one. The title band keeps its height and
// the body takes the remaining space.
ReportFrame buildReportFrame(QWidget* screen, const shell::Session& s, const QString& title,
                             const QString& titleName) {
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* label = new QLabel(title, screen);
    label->setObjectName(titleName);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(40);
    label->setStyleSheet(shell::headerBandStyle(s.af_backcolor_, 13));
    outer->addWidget(label);

    auto* body = new QWidget(screen);
    body->setObjectName("cuerpo");
    // A child widget does not paint its palette's window colour unless this is set; the body
    // colour below depends on it.
    body->setAutoFillBackground(true);
    QPalette pal = body->palette();
    pal.setColor(QPalette::Window, s.af_backcuerpo_);
    body->setPalette(pal);
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(14, 10, 14, 10);
    outer->addWidget(body, 1);
    return {body, bl};
}

// Creates only the controls the spec asks for; the others stay null, which is why later code tests
// the pointers before use. Lists other than the currency are left empty for fillLists().
void ReportScreen::build() {
    const shell::Session& s = ctx_.session;
    auto [body, bl] = buildReportFrame(this, s, spec_.title, QStringLiteral("LBL_TITULO"));

    auto* panel = new QGroupBox(spec_.panel, body);
    panel->setObjectName("Opciones");
    auto* g = new QGridLayout(panel);
    g->setColumnStretch(1, 1);
    int row = 0;
    // Adds a labelled combo on the next grid row and moves the shared counter on. For
    // CategorySummary the rows become: projects 0, all-projects box 1, units 2, all-units box 3,
    // month 4, currency 5. The object names matter, since focusOn() finds controls by them.
    auto addCombo = [&](const QString& label, const QString& name) {
        auto* l = new QLabel(label, panel);
        auto* c = new QComboBox(panel);
        c->setObjectName(name);
        c->setMinimumWidth(340);
        l->setBuddy(c);
        g->addWidget(l, row, 0, Qt::AlignRight);
        g->addWidget(c, row, 1);
        ++row;
        return c;
    };
    if (spec_.projectList) {
        projects_ = addCombo(QStringLiteral("Proyecto (Financiador)  :"), focus::kProject);
        if (spec_.allProjectsBox) {
            allProjects_ = new QCheckBox(QStringLiteral("Todos los Financiadores"), panel);
            allProjects_->setObjectName("CHK_FINANCIADORES");
            g->addWidget(allProjects_, row++, 1);
        }
    }
    units_ = addCombo(spec_.detail ? QStringLiteral("Unidad  :") : QStringLiteral("Unidad  Ejecutora :"),
                      focus::kUnit);
    if (spec_.allUnitsBox) {
        allUnits_ = new QCheckBox(QStringLiteral("Todas las Unidades"), panel);
        allUnits_->setObjectName("CHK_UNIDADES");
        g->addWidget(allUnits_, row++, 1);
    }
    // The category and division lists share one pointer, and selection() reports either as its
    // second choice; the spec tells which one it is.
    if (spec_.categoryList) second_ = addCombo(QStringLiteral("Rubro Contable  :"), focus::kCategory);
    if (spec_.divisionList) second_ = addCombo(QStringLiteral("Division (o Departamento)  :"), focus::kDivision);
    months_ = addCombo(QStringLiteral("Reporte del Mes:"), focus::kMonth);
    months_->setMinimumWidth(160);
    currency_ = addCombo(QStringLiteral("Moneda :"), "cmbmoneda");
    currency_->addItems({QStringLiteral("Bs."), QStringLiteral("$us")});
    currency_->setCurrentIndex(0);
    // The user cannot change the currency, so selection() reports the entry chosen here, "Bs.".
    currency_->setEnabled(false);
    currency_->setToolTip(QStringLiteral("Tipo de moneda Bs, $us (ó ambos, para ajustes)"));
    if (spec_.detail) {
        auto* box = new QGroupBox(QStringLiteral("Reporte ordenado por :"), panel);
        box->setObjectName("Op");
        auto* h = new QHBoxLayout(box);
        auto* group = new QButtonGroup(box);
        const char* texts[3] = {"Fecha de Alta", "Código", "Alfabético"};
        // Button i stands for order i + 1: "Fecha de Alta" is 1, "Código" 2 and "Alfabético" 3.
        // selection() relies on the same numbering.
        for (int i = 0; i < 3; ++i) {
            order_[i] = new QRadioButton(QString::fromUtf8(texts[i]), box);
            order_[i]->setObjectName(QStringLiteral("Option%1").arg(i + 1));
            group->addButton(order_[i], i + 1);
            h->addWidget(order_[i]);
        }
        h->addStretch(1);
        g->addWidget(box, row++, 0, 1, 2);
        newRev_ = new QCheckBox(QStringLiteral("Agrupados (Gestion anterior y Gestion Actual)"), panel);
        newRev_->setObjectName("Chk_new_rev");
        newRev_->setEnabled(false);
        newRev_->hide();
    }
    bl->addWidget(panel);

    if (spec_.form605) {
        auto* xp = new QGroupBox(QStringLiteral("Opciones para Reporte en Formato EXCEL"), body);
        xp->setObjectName("PanelExcel");
        auto* xg = new QGridLayout(xp);
        chkExcel_ = new QCheckBox(QStringLiteral("Reporte en Formato  EXCEL"), xp);
        chkExcel_->setObjectName("CHK_EXCEL");
        browse_ = new QPushButton(QStringLiteral("&Examinar"), xp);
        browse_->setObjectName("cmd_examinar");
        browse_->setEnabled(false);
        folderLabel_ = new QLabel(QStringLiteral("Carpeta seleccionada ---> "), xp);
        folderLabel_->setObjectName("lbl_seleccion");
        folderLabel_->hide();
        folder_ = new QLineEdit(xp);
        folder_->setObjectName("txt_rutae_");
        shell::keepTypedCase(folder_);   // a folder path
        folder_->hide();
        folder_->setEnabled(false);
        xg->addWidget(chkExcel_, 0, 0);
        xg->addWidget(browse_, 0, 1, Qt::AlignLeft);
        xg->addWidget(folderLabel_, 1, 0);
        xg->addWidget(folder_, 1, 1);
        xg->setColumnStretch(1, 1);
        bl->addWidget(xp);
        // Ticking and unticking both empty the path, so a folder picked earlier cannot linger
        // after the option is switched off. The clicked signal fires for the user's clicks, not
        // for setChecked() from code.
        connect(chkExcel_, &QCheckBox::clicked, this, [this](bool on) {
            folder_->clear();
            folder_->setVisible(on);
            folder_->setEnabled(on);
            browse_->setEnabled(on);
            browse_->setVisible(on);
            folderLabel_->hide();
        });
        // Starts in the EXCEL subfolder of the session's folder when that exists, otherwise in the
        // folder itself. A cancelled dialog also drops an earlier choice, but the box stays ticked
        // and the button enabled for another try.
        connect(browse_, &QPushButton::clicked, this, [this] {
            const QString start = QDir(ctx_.session.folder).filePath(QStringLiteral("EXCEL"));
            const QString chosen = reportOutputs().chooseFolder(
                this, QStringLiteral("EXPORTA A FORMATO EXCEL (FORMULARIO 605 Ver. 4)"),
                QFileInfo(start).isDir() ? start : ctx_.session.folder);
            if (chosen.trimmed().isEmpty()) {
                folder_->clear();
                folder_->hide();
                folderLabel_->hide();
                return;
            }
            folder_->setText(chosen.trimmed());
            folderLabel_->show();
            folder_->show();
            folder_->setEnabled(true);
            browse_->show();
            browse_->setEnabled(true);
        });
    }

    auto* buttons = new QHBoxLayout;
    print_ = new QPushButton(QStringLiteral("&Aceptar"), body);
    print_->setObjectName(spec_.printButton);
    buttons->addWidget(print_);
    if (spec_.form605) {
        form605_ = new QPushButton(QStringLiteral("&FORM. 605"), body);
        form605_->setObjectName("CMD_EXCEL");
        buttons->addWidget(form605_);
        connect(form605_, &QPushButton::clicked, this, &ReportScreen::writeForm605File);
    }
    if (spec_.sheet) {
        sheet_ = new QPushButton(QStringLiteral("&Exportar a XLS"), body);
        sheet_->setObjectName("CMD_ExpXLS");
        buttons->addWidget(sheet_);
        connect(sheet_, &QPushButton::clicked, this, &ReportScreen::exportSheet);
    }
    exit_ = new QPushButton(QStringLiteral("&Cancelar"), body);
    // closeEvent() refers to this button by name; the two must be changed together.
    exit_->setObjectName("CMD_Salir");
    buttons->addStretch(1);
    buttons->addWidget(exit_);
    bl->addLayout(buttons);
    connect(print_, &QPushButton::clicked, this, &ReportScreen::printReport);
    connect(exit_, &QPushButton::clicked, this, &ReportScreen::cancel);
}

// Call once, before showing the screen. work_ and totals_ exist from here until cancel(), and
// workTable() may be called only in between, as it dereferences work_ unchecked.
bool ReportScreen::start() {
    menu_.take(ctx_.menuLock);
    started_ = true;
    const bool ok = shell::reportFailures(msg(), [this] {
        const QString& folder = ctx_.session.folder;
        // The work tables copy the template's structure.
        auto repor = data::Table::open(folder, QStringLiteral("AF_REPOR"));
        // A copy, because the template table is let go before the two temporary tables are created
        // from its definition.
        data::TableDef def = repor->def();
        repor.reset();
        work_ = std::make_unique<data::TempTable>(folder, def);
        totals_ = std::make_unique<data::TempTable>(folder, def);
        fillLists();
    });
    if (!ok) {
        // Undoes whatever was reached, including a first table made before the second failed, so
        // the menu hold is returned and the caller can simply delete the screen.
        work_.reset();
        totals_.reset();
        menu_.release();
        started_ = false;
        return false;
    }
    if (ctx_.mainWindow) {
        // The screen keeps the size its contents ask for (no resize handle).
        if (layout()) layout()->setSizeConstraint(QLayout::SetFixedSize);
        adjustSize();
        shell::centerOver(this, ctx_.mainWindow);
    }
    return true;
}

// Runs once on empty combos; a second call would append the rows again.
void ReportScreen::fillLists() {
    const QString& folder = ctx_.session.folder;
    auto units = catalogRows(folder, "AF_DISTR", "NO_DISTR", "NOM_DISTR");
    // Units with codes 3, 1, 2 in the table are listed as 1, 2, 3 on summary screens and stay 3,
    // 1, 2 on detail screens. Equal codes keep their table order.
    if (!spec_.detail)
        std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [code, name] : units) units_->addItem(name, code);
    // A combo selects its first item as soon as one is added. Resetting to -1 leaves the unit
    // unchosen until the user picks one, so a missing choice can be told from the first unit.
    units_->setCurrentIndex(-1);
    if (second_) {
        auto rows = spec_.divisionList ? catalogRows(folder, "AF_DIVI", "NO_DIVI", "NOM_DIVI")
                                       : catalogRows(folder, "AF_RUBRO", "NO_RUBRO", "NOM_RUBRO");
        for (const auto& [code, name] : rows) second_->addItem(name, code);
        second_->addItem(QStringLiteral(">>TODOS<<"), kAll);
        // The row was just appended, so its index is count() - 1; choiceOf() looks for this mark.
        second_->setItemData(second_->count() - 1, true, kAllRole);
        second_->setCurrentIndex(-1);
    }
    if (projects_) {
        for (const auto& [code, name] : catalogRows(folder, "AF_FINAN", "NO_FINAN", "NOM_FINAN"))
            projects_->addItem(name, code);
        projects_->setCurrentIndex(-1);
    }
    for (int m = 0; m < 12; ++m) months_->addItem(QString::fromUtf8(kMonths[m]), m + 1);
    // Unlike the other lists, the month starts on a real entry, January.
    months_->setCurrentIndex(0);
    if (order_[0]) order_[0]->setChecked(true);
}

// A snapshot: the button handlers take it once and use it throughout, so a run does not depend on
// what the controls hold later. Summary screens have no order buttons and keep Selection's default
// order.
Selection ReportScreen::selection() const {
    Selection s;
    // Index 0 is January, so index 6 gives month 7.
    s.month = months_->currentIndex() + 1;
    s.unit = choiceOf(units_);
    s.second = choiceOf(second_);
    s.project = choiceOf(projects_);
    s.allUnits = allUnits_ && allUnits_->isChecked();
    s.allProjects = allProjects_ && allProjects_->isChecked();
    for (int i = 0; i < 3; ++i)
        if (order_[i] && order_[i]->isChecked()) s.order = i + 1;
    s.currency = currency_->currentText();
    return s;
}

// An empty name, an unknown one, or a control that is hidden or disabled leaves the focus where it
// is.
void ReportScreen::focusOn(const QString& objectName) {
    if (objectName.isEmpty()) return;
    if (auto* w = findChild<QWidget*>(objectName); w && w->isVisible() && w->isEnabled()) w->setFocus();
}

// The wait message goes before the notice appears, and the focus moves last, to the control the
// notice names.
void ReportScreen::refuse(const shell::Notice& n) {
    msg().clearWait();
    msg().show(n);
    focusOn(n.focus);
}

// A return inside the lambda leaves only the lambda; the lines after it still run, which is why
// closing is decided through a flag that starts false. A refusal or a cancel therefore keeps the
// screen open with its choices.
void ReportScreen::printReport() {
    const Selection sel = selection();
    if (auto n = checkSelection(spec_.id, sel)) {
        refuse(*n);
        return;
    }
    bool close = false;
    if (!shell::reportFailures(msg(), [&] {
        const QString& folder = ctx_.session.folder;
        msg().wait(processingText(), 0, true);
        WorkProgress progress(this, spec_.title.trimmed());
        // Both tables have the same structure. This one is filled by the preparation, read by the
        // printer and then passed to the side files.
        data::Table& shown = spec_.detail ? work_->table() : totals_->table();
        Prepared p;
        try {
            p = prepareInto(spec_.id, folder, sel, true, shown, shell::reportHeader(ctx_.session),
                            oneDisplay(msg(), progress.rows()));
        } catch (const Cancelled&) {
            msg().clearWait();
            return;
        }
        progress.finish();
        msg().clearWait();
        if (p.refusal) {
            refuse(*p.refusal);
            return;
        }
        print::Report report = print::Report::load(p.layout);
        // A layout that does not load, or a print that fails without being cancelled, is told and
        // the side files are still written; only a cancelled print skips them.
        if (!report.ok()) {
            msg().show(report.notice());
        } else {
            report.setVariables(p.vars);
            report.setProgress(progress.pages());
            print::TableRows rows(shown);
            const print::Result r = reportOutputs().print(report, rows, this);
            progress.finish();
            if (r.cancelled) return;  // a cancelled report writes nothing more
            if (!r.ok) msg().show(r.notice());
        }
        writeSideFiles(p, shown);
        // Last statement on purpose: reached only when nothing was refused, cancelled or thrown.
        close = !spec_.detail;
    }))
        msg().clearWait();
    // Done outside the lambda because cancel() destroys the tables that the lambda's row source
    // and reference point to.
    if (close) cancel();
}

// Runs after printing, since the Division case overwrites the printed table. Reports without a
// case here write no side files.
void ReportScreen::writeSideFiles(const Prepared& p, data::Table& printed) {
    const QString& folder = ctx_.session.folder;
    const QString& root = ctx_.session.rootFolder;
    // A file that cannot be written is told; the others are still written.
    auto told = [&](const SideFileResult& r) {
        if (!r.ok) msg().show(r.notice());
    };
    switch (spec_.id) {
    case ReportId::Division: {
        std::vector<DeprecRow> listing;
        told(ExportDeprecListing(printed, p.header.kind, root, &listing));
        // On this screen the printed table and work_ are the same, so the listing's rows take the
        // place of the printed ones. An empty listing leaves the printed rows there.
        if (!listing.empty()) {
            Rows rows;
            for (const auto& d : listing) rows.push_back(d.row);
            store(work_->table(), rows);
        }
        told(ExportAssetRegister(folder, root));
        break;
    }
    case ReportId::DivisionSummary:
        told(ExportSummaryTotals(readRows(printed), QStringLiteral("NOM_DIVI"), root));
        break;
    case ReportId::CategorySummary:
        told(ExportSummaryTotals(readRows(printed), QStringLiteral("NOM_RUBRO"), root));
        break;
    default:
        break;
    }
}

// Uses neither temporary table. The workbook is written inside the callback of prepareEach(),
// while the row walk is available, and opened only after that call has returned.
void ReportScreen::exportSheet() {
    const Selection sel = selection();
    if (auto n = checkSelection(spec_.id, sel)) {
        refuse(*n);
        return;
    }
    if (!shell::reportFailures(msg(), [&] {
        const QString& folder = ctx_.session.folder;
        msg().wait(processingText(), 0, true);
        WorkProgress progress(this, spec_.title.trimmed());
        // The rows go from the register to the workbook as they come.
        bool writing = false;
        // One callback serves both phases: the flag is captured by reference, so setting it when
        // writing starts changes the caption from then on.
        const RowProgress told = oneDisplay(msg(), [&](int done, int total) {
            return progress.step(writing ? QStringLiteral("Generando el libro…") : WorkProgress::preparingText(), done,
                                 total);
        });
        Prepared p;
        // Carries the file name out of the callback. It stays empty when the run was refused or
        // the write failed.
        QString path;
        try {
            p = prepareEach(
                spec_.id, folder, sel, false,
                [&](const Prepared& run, const RowWalk& rows) {
                    // Ends the preparation's display and message first, because
                    // writeWorkbookFile() puts up a wait message of its own.
                    progress.finish();
                    msg().clearWait();
                    const SheetSpec setup = sheetSpecFor(spec_.id, run, sel);
                    path = writeWorkbookFile(msg(), workbookStem(spec_.id, run.header), [&](const QString& file, QString* error) {
                        writing = true;
                        const bool written = writeWorkbook(setup, rows, file, error);
                        progress.finish();
                        return written;
                    });
                },
                {}, told);
        } catch (const Cancelled&) {
            msg().clearWait();
            return;
        }
        progress.finish();
        if (p.refusal) {
            msg().clearWait();
            refuse(*p.refusal);
            return;
        }
        // The failure has already been shown by writeWorkbookFile(), so nothing is added here.
        if (path.isEmpty()) return;
        // Opened once AF_ITEMM is released.
        openWrittenWorkbook(msg(), path);
        // Recorded even when no program could open the file, since the workbook itself exists.
        lastWorkbook_ = path;
    }))
        msg().clearWait();
}

QString writeWorkbookFile(shell::Messenger& msg, const QString& fileStem,
                          const std::function<bool(const QString& path, QString* error)>& write) {
    shell::waitWindowsCentrado(msg, QStringLiteral("Espere un momento ...\n\nGENERANDO EL ARCHIVO EN FORMATO EXCEL"),
                               QStringLiteral("NOWAIT"));
    const QString dir = reportOutputs().workbookFolder;
    QString error;
    if (!prepareWorkbookFolder(dir, &error)) {
        msg.clearWait();
        msg.show(error, QString::fromLatin1(kNoSpreadsheetTitle), shell::Icon::Stop);
        return {};
    }
    // Named for the report and the moment; a name taken already (two
    // workbooks in one millisecond) moves on to the next one.
    QDateTime at = QDateTime::currentDateTime();
    QString path;
    // exists() follows links and is false for one whose target is missing, hence the separate link
    // test. At 14:07:09.123 the name ends in 140709123; if that is taken, 140709124 is tried next.
    do {
        path = QDir(dir).filePath(fileStem + "_" + at.toString(QStringLiteral("yyyyMMdd_hhmmsszzz")) + ".xlsx");
        at = at.addMSecs(1);
    } while (QFileInfo::exists(path) || QFileInfo(path).isSymLink());
    bool written = false;
    try {
        written = write(path, &error);
    } catch (...) {
        msg.clearWait();
        throw;
    }
    msg.clearWait();
    if (!written) {
        msg.show(QStringLiteral("No se pudo grabar el libro %1\n%2").arg(path, error),
                 QString::fromLatin1(kNoSpreadsheetTitle), shell::Icon::Stop);
        return {};
    }
    return path;
}

// Failing to open is only told: the written file stays in place. The wait message is cleared
// before either notice.
void openWrittenWorkbook(shell::Messenger& msg, const QString& path) {
    msg.wait(QStringLiteral("Abriendo aplicación Excel."), 0, true);
    const bool opened = reportOutputs().openWorkbook(path);
    msg.clearWait();
    if (!opened) {
        msg.show(noSpreadsheetText(), QString::fromLatin1(kNoSpreadsheetTitle), shell::Icon::Stop);
        return;
    }
    msg.show(sheetClosingText(path), QString::fromLatin1(kSheetClosingTitle), shell::Icon::Information);
}

// For callers with nothing to release between writing and opening; exportSheet() calls the halves
// itself for that reason. The path is returned even if opening failed.
QString writeAndOpenWorkbook(shell::Messenger& msg, const QString& fileStem,
                             const std::function<bool(const QString& path, QString* error)>& write) {
    const QString path = writeWorkbookFile(msg, fileStem, write);
    if (!path.isEmpty()) openWrittenWorkbook(msg, path);
    return path;
}

// The folder comes from the panel's text, which is empty until one is chosen or typed, and goes
// through checkForm605Folder() before use.
void ReportScreen::writeForm605File() {
    const Selection sel = selection();
    if (auto n = checkSelection(spec_.id, sel)) {
        refuse(*n);
        return;
    }
    if (!shell::reportFailures(msg(), [&] {
        const QString& folder = ctx_.session.folder;
        const QString folderText = folder_ ? folder_->text() : QString();
        // Counted first: an empty selection, a missing folder and a selection
        // the format cannot hold are refused at once, before any work; an
        // earlier file is replaced only when agreed.
        const int count = countMonth(folder, filterFor(spec_.id, sel));
        if (count == 0) {
            refuse(noRowsNotice(spec_.id));
            return;
        }
        if (auto n = checkForm605Folder(folderText)) {
            refuse(*n);
            return;
        }
        // One row is needed beyond the data, so at most kMaxRows - 1 records fit: with a limit of
        // 100, 99 would pass and 100 would be refused.
        if (count + 1 > Excel2Sheet::kMaxRows) {
            msg().show({QStringLiteral("No se pudo grabar el archivo\n") + form605Path(folderText) + "\n" +
                            Excel2Sheet::tooManyRowsText(count),
                        QString::fromLatin1(kForm605Title), shell::Icon::Stop, {}});
            return;
        }
        // No question comes back when there is nothing to ask; otherwise anything but agreement
        // ends the run with the file untouched.
        if (auto q = form605ReplaceQuestion(folderText);
            q && !msg().ask(*q, QString::fromLatin1(kForm605Title), shell::Icon::Question))
            return;
        msg().wait(processingText(), 0, true);
        WorkProgress progress(this, spec_.title.trimmed());
        Prepared p;
        try {
            p = prepareInto(spec_.id, folder, sel, true, work_->table(), shell::reportHeader(ctx_.session),
                            oneDisplay(msg(), progress.rows()));
        } catch (const Cancelled&) {
            msg().clearWait();
            return;
        }
        progress.finish();
        msg().clearWait();
        if (p.refusal) {
            refuse(*p.refusal);
            return;
        }
        // Works on a copy of the prepared rows. Each record counts as one unit valued at its
        // residual: RESIDUAL 250.50 gives CANTIDAD 1, VALOR_BS 250.50 and IMPBAJA_BS 0.
        Rows rows = readRows(work_->table());
        for (data::Record& r : rows) {
            r.set("CODIGO", r.str("CNO_CODIGO").trimmed());
            r.set("DETALLE", r.str("DESCRIP").trimmed());
            r.set("CANTIDAD", 1);
            r.set("VALOR_BS", r.num("RESIDUAL"));
            r.set("IMPBAJA_BS", 0);
        }
        // Puts the completed rows back so that workTable() shows what went into the file; the
        // writer itself takes them from memory.
        store(work_->table(), rows);
        msg().show(writeForm605(rows, folderText));
    }))
        msg().clearWait();
}

// Also the way out after a summary print. No member that needs the tables may be called
// afterwards, and the screen may be freed once control returns to the event loop.
void ReportScreen::cancel() {
    work_.reset();
    totals_.reset();
    menu_.release();
    started_ = false;
    // Must be set before close(), whose closeEvent() passes it on to tell this exit from a close
    // that came another way.
    leaving_ = true;
    close();
}

void ReportScreen::closeEvent(QCloseEvent* e) {
    shell::closeScreen(this, e, shell::ClosePolicy::Asks, leaving_, shell::pressButton(this, "CMD_Salir"));
}

// Call once at start-up. The clean-up looks in the folder reportOutputs() holds at this moment, so
// a replacement has to be set beforehand.
void registerScreens(shell::ScreenRegistry& registry) {
    // The workbooks of earlier runs that are no longer open go at start-up.
    removeOldWorkbooks(reportOutputs().workbookFolder);
    removeOldFreshFolders();
    for (const ScreenSpec& setup : specs()) {
        // The reference outlives the loop because the spec sits in the static vector of specs().
        registry.add(setup.screen, [&setup](shell::ScreenContext& ctx) {
            auto* screen = new ReportScreen(ctx, setup);
            // A screen that did not start was never shown or closed, so delete-on-close cannot
            // free it and it is deleted here.
            if (screen->start()) shell::showScreen(screen, ctx.mainWindow);
            else delete screen;
        });
    }
    registerRegisterReports(registry);
}

}  // namespace reports
