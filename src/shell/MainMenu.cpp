/*
 * Builds the menu bar from two fixed tables and keeps it in step with the user's rights and with
 * the screens that hold it. The constructor turns the tables into popups and actions and records
 * them by name and number; a chosen screen goes through openScreen(), which hands over to the
 * registry. Two separate controls decide what can be chosen: refresh() greys single bars from what
 * is registered and allowed, while input() and output() lock and unlock two of the top pads.
 * reachable() brings both together.
 */
#include "MainMenu.h"

#include "data/Table.h"

#include <QApplication>
#include <QIcon>
#include <exception>

namespace shell {

namespace {

// The prompt is read as UTF-8 because it can carry accented letters; the other texts are plain
// names. `screen` names what a choice opens, `opens` the popup that unfolds, and a bar in the
// table fills at most one of them.
MenuBarDef bar(const char* popup, int n, const char* prompt, const char* picture,
               const char* screen, const char* opens = "") {
    return MenuBarDef{QString::fromLatin1(popup), n, QString::fromUtf8(prompt),
                      QString::fromLatin1(picture), QString::fromLatin1(screen),
                      QString::fromLatin1(opens)};
}

MenuBarDef sep(const char* popup, int n) { return bar(popup, n, "", "", ""); }

}  // namespace

// For "padactivos" the last text names a popup of menuDefinition(), for the other two a screen.
// The constructor tells them apart by the pad's name, and input(), output() and locked() use these
// names too, so a renamed pad must be changed there as well.
const std::vector<PadDef>& padDefinition() {
    static const std::vector<PadDef> pads = {
        {QStringLiteral("padactivos"), QStringLiteral(" &ACTIVOS FIJOS"), QStringLiteral("activos")},
        {QStringLiteral("acerca_de"), QStringLiteral(" Acerca de &KELDORA..."), QStringLiteral("cn_acerc")},
        {QStringLiteral("padsalir"), QStringLiteral(" SA&LIR"), QStringLiteral("af_backs")},
    };
    return pads;
}

// Popup and number together are the key under which setBarAllowed(), action() and reachable() find
// a bar, so the pair must be unique, and a shifted number changes which bar a caller addresses. In
// "af_abcaf" the transfer is 5 because the separator holds 4. A name may serve both as popup and
// as screen, as "af_ubica" does, since the two are looked up in different places.
const std::vector<MenuBarDef>& menuDefinition() {
    static const std::vector<MenuBarDef> defs = {
        bar("activos", 1, "Activos Fijos", "Business_24.BMP", "", "af_abcaf"),
        sep("activos", 2),
        bar("activos", 3, "Rubros Contables y Tipos de bien", "RContables24.BMP", "", "af_rubros"),
        sep("activos", 4),
        bar("activos", 5, "Ubicación(Oficina) y Responsable", "Ubicacion24.BMP", "", "af_ubica"),
        sep("activos", 6),
        bar("activos", 7, "Actualización y/o Depreciación", "QOR_PROS_MEN.BMP", "", "af_deprecia"),
        sep("activos", 8),
        bar("activos", 9, "Reporte", "Reportes.bmp", "", "af_reporte"),
        sep("activos", 10),
        bar("activos", 11, "Administración de Tablas", "Adm_Tablas15.BMP", "", "af_tablas"),
        sep("activos", 12),
        bar("activos", 13, "Utilidades", "QOR_CONFIGURA.BMP", "", "utilidad"),
        sep("activos", 14),
        bar("activos", 15, "Otros ", "QOR_OTROS.BMP", "", "af_otros"),

        bar("af_abcaf", 1, "Alta de Activos Fijos ", "application_add.BMP", "af_altas"),
        bar("af_abcaf", 2, "Modificaciones de datos de Activos Fijos ", "application_Edit.BMP", "af_cambios"),
        bar("af_abcaf", 3, "Baja de Activos Fijos ", "application_Delete.BMP", "af_bajas"),
        sep("af_abcaf", 4),
        bar("af_abcaf", 5, "Transferencia de Activos Fijos ", "Trans22.BMP", "af_trans"),
        sep("af_abcaf", 6),
        bar("af_abcaf", 7, "Inventariación de Activos Fijos ", "HojaLapiz_16.BMP", "af_ifisico"),

        bar("af_rubros", 1, "Rubros Contables ", "Rubros17.BMP", "af_rubro"),
        sep("af_rubros", 2),
        bar("af_rubros", 3, "Tipo de Bien", "Pantalla24.BMP", "af_srubro"),

        bar("af_ubica", 1, "Ubicación (Oficina)", "Ubicacion18.BMP", "af_ubica"),
        sep("af_ubica", 2),
        bar("af_ubica", 3, "Responsable", "Qor_Responsable.BMP", "af_respo"),

        bar("af_deprecia", 1, "Actualización y Depreciación ", "Deprecia18.BMP", "af_proc"),
        sep("af_deprecia", 2),
        bar("af_deprecia", 3, "Cierre mensual (Actualización y Depreciación)", "Calendario16.BMP", "af_cierr"),
        sep("af_deprecia", 4),
        bar("af_deprecia", 5, "Selección del tipo de indice(UFV,TC) para la Actualización ", "Bara18.BMP", ""),

        bar("af_reporte", 1, "Reporte por Division (o Departamento)", "QOR_act_represuru.BMP", "af_rdepto"),
        bar("af_reporte", 2, "Reporte Resumen por Division (o Departamento)", "QOR_act_reprubro.BMP", "af_rrdepto"),
        sep("af_reporte", 3),
        bar("af_reporte", 4, "Reporte por Rubros Contables", "QOR_act_represuru.BMP", "af_rrubr"),
        bar("af_reporte", 5, "Reporte Resumen por Rubros Contables", "QOR_act_reprubro.BMP", "af_rrrub"),
        sep("af_reporte", 6),
        bar("af_reporte", 7, "Reporte de Altas", "QOR_act_repalta.BMP", "af_ralta"),
        bar("af_reporte", 8, "Reporte de Bajas", "QOR_act_repbaja.BMP", "af_rbaja"),
        bar("af_reporte", 9, "Reporte de Transferencias", "QOR_Reporte.BMP", "af_reptrans"),
        sep("af_reporte", 10),
        bar("af_reporte", 11, "Grupo de Gasto (Partida)", "QOR_act_repgasto.BMP", "af_partida"),
        sep("af_reporte", 12),
        bar("af_reporte", 13, "Edificio ", "QOR_act_repedif.BMP", "af_rugral"),
        sep("af_reporte", 14),
        bar("af_reporte", 15, "Oficina ", "QOR_act_repofi.BMP", "af_ofic_resp"),
        sep("af_reporte", 16),
        bar("af_reporte", 17, "Responsable ", "QOR_act_reporteresp.BMP", "af_rresp"),
        sep("af_reporte", 18),
        bar("af_reporte", 19, "Tipo de Bien ", "Pantalla24.BMP", "af_tipo_bien"),
        sep("af_reporte", 20),
        bar("af_reporte", 21, "Impresión del Documento de Baja ", "QOR_act_docbaja.BMP", "af_doc_baja"),
        sep("af_reporte", 22),
        bar("af_reporte", 23, "Reporte por Proyecto(Financiador)  ", "QOR_LISTS.BMP", "af_rproyfinan"),

        bar("af_tablas", 1, "Proyecto ", "Qor_Proyecto.BMP", "af_finan"),
        sep("af_tablas", 2),
        bar("af_tablas", 3, "Division o Departamento ", "Qor_Division.BMP", "af_divi"),
        sep("af_tablas", 4),
        bar("af_tablas", 5, "Unidad ", "Qor_Unidad.BMP", "af_distr"),
        sep("af_tablas", 6),
        bar("af_tablas", 7, "Ciudad", "Qor_Ciudad.BMP", "af_nucleo"),
        bar("af_tablas", 8, "Edificio ", "QOR_act_repedif.BMP", "af_ugral"),
        bar("af_tablas", 9, "Oficina ", "QOR_Oficina.BMP", "af_ubica"),
        sep("af_tablas", 10),
        bar("af_tablas", 11, "Tipo de Cambio ", "QOR_dolar.BMP", "cn_tc"),
        bar("af_tablas", 12, "Indice UFV ", "QOR_UFV.BMP", "cn_ufv"),
        sep("af_tablas", 13),
        bar("af_tablas", 14, "Pie de Pagina ", "QOR_act_pie.BMP", "af_piepag"),

        bar("utilidad", 1, "Nuevo usuario", "QOR_NEW_USUARIO.BMP", "cn_llave"),
        bar("utilidad", 2, "Acceso a usuario ", "QOR_ACCESOU.BMP", "af_usuar"),
        sep("utilidad", 3),
        bar("utilidad", 4, "Respaldo de la Información (BACKUP)", "QOR_RESPALDO.BMP", "af_backn"),
        bar("utilidad", 5, "Importa Datos,(Versión anterior o Backup)", "qor_importa_24.BMP", "af_ddos"),
        sep("utilidad", 6),
        bar("utilidad", 7, "Edita datos de la empresa ", "QOR_COMPANY.BMP", "cn_empre"),

        bar("af_otros", 1, "Mantenimiento de Indices", "QOR_MAN_INDICE.BMP", "af_index"),
        sep("af_otros", 2),
        bar("af_otros", 3, "Inicializa Activos Fijos (INICIO GESTION) ", "Editar_24.BMP", "af_inic"),
    };
    return defs;
}

// The actions hold a reference to `registry`, which must therefore outlive this object. What is
// registered is asked once, here, so a screen registered later does not enable its bar.
MainMenu::MainMenu(QMenuBar* menuBar, ScreenContext& ctx, const ScreenRegistry& registry,
                   QObject* parent)
    : QObject(parent), bar_(menuBar), ctx_(ctx) {
    menuBar->clear();
    menuBar->setVisible(true);
    menuBar->setNativeMenuBar(false);

    // Popups first, so that the bars of "activos" can carry their sub-popups.
    for (const MenuBarDef& d : menuDefinition()) {
        // Each popup is created at its first bar and found again for the others. Keys are in lower
        // case, so the spelling in the table does not matter. The menu bar is the parent and
        // deletes the popups.
        const QString key = d.popup.toLower();
        if (!popups_.count(key)) {
            auto* m = new QMenu(menuBar);
            m->setObjectName(key);
            m->setToolTipsVisible(false);
            popups_[key] = m;
        }
    }
    for (const MenuBarDef& d : menuDefinition()) {
        QMenu* m = popups_[d.popup.toLower()];
        BarState state;
        if (d.separator()) {
            state.action = m->addSeparator();
            state.registered = false;
        } else {
            QString picture = ctx_.session.picture(d.picture);
            QAction* a = picture.isEmpty() ? m->addAction(d.prompt)
                                           : m->addAction(QIcon(picture), d.prompt);
            a->setIconVisibleInMenu(true);
            a->setObjectName(d.popup.toLower() + QLatin1Char('_') + QString::number(d.bar));
            if (!d.opens.isEmpty()) {
                // operator[] would add a null pointer for an unknown name, and the next line would
                // use it, so each popup named in `opens` must have at least one bar of its own in
                // the table.
                QMenu* sub = popups_[d.opens.toLower()];
                sub->setTitle(d.prompt);
                a->setMenu(sub);
                state.registered = true;
            } else if (d.screen.isEmpty()) {
                state.registered = true;  // a bar without an action: choosing it does nothing
            } else {
                // A screen that is not registered keeps its bar grey whatever the rights say; the
                // connection is made all the same.
                state.registered = registry.has(d.screen);
                const QString screen = d.screen;
                connect(a, &QAction::triggered, this, [this, screen, &registry] {
                    openScreen(registry, screen);
                });
            }
            state.action = a;
        }
        bars_[{d.popup.toLower(), d.bar}] = state;
    }
    for (auto& [k, b] : bars_) refresh(b);

    for (const PadDef& p : padDefinition()) {
        QAction* a = nullptr;
        if (p.name == QLatin1String("padactivos")) {
            QMenu* m = popups_[p.opens];
            m->setTitle(p.prompt);
            // The action returned stands for the whole popup, so disabling this one pad shuts off
            // the way to all the bars below it.
            a = menuBar->addMenu(m);
        } else {
            a = menuBar->addAction(p.prompt);
            const QString screen = p.opens;
            if (p.name == QLatin1String("padsalir") && !registry.has(screen)) {
                // Until the exit screen is there, the exit pad ends the run itself.
                connect(a, &QAction::triggered, this, [this] {
                    if (ctx_.quit) ctx_.quit();
                });
            } else {
                a->setEnabled(registry.has(screen));
                connect(a, &QAction::triggered, this, [this, screen, &registry] {
                    openScreen(registry, screen);
                });
            }
        }
        a->setObjectName(p.name);
        pads_[p.name] = a;
    }
}

MainMenu::~MainMenu() = default;

// Returns early only when the open came through and the menu is either free or held while a screen
// can be seen. The other ways, an exception or a lock without a screen, meet at the end, where the
// lock is lifted before the message is shown.
void MainMenu::openScreen(const ScreenRegistry& registry, const QString& screen) {
    // A screen that cannot open (a missing table) says why and leaves the
    // menu usable.
    QString error;
    try {
        registry.open(screen, ctx_);
        // A screen that took the menu must be on the screen: otherwise
        // nothing could give the menu back.
        if (!locked() || anyScreenShown()) return;
        error = screenNotOpenedText();
    } catch (const data::TableError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // input() leaves the pad of "cn_acerc" enabled, so that screen can be chosen while another one
    // holds the menu; unlocking after its failure would free the menu under the other screen.
    if (ctx_.menuLock && screen != QLatin1String("cn_acerc")) ctx_.menuLock->output();
    if (ctx_.session.messenger) ctx_.session.msg().show(error, QStringLiteral("Error"), Icon::Stop);
}

bool MainMenu::anyScreenShown() const {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != ctx_.mainWindow && w->isVisible() && !w->isMinimized()) return true;
    return false;
}

// Both conditions must hold: a bar with a registered screen but no right to it stays grey.
// Separators are left alone.
void MainMenu::refresh(BarState& b) {
    if (!b.action || b.action->isSeparator()) return;
    b.action->setEnabled(b.registered && b.allowed);
}

// The lock is not counted: after two calls a single output() unlocks. The pad "acerca_de" is left
// as it is.
void MainMenu::input() {
    if (QAction* a = pad(QStringLiteral("padsalir"))) a->setEnabled(false);
    if (QAction* a = pad(QStringLiteral("padactivos"))) a->setEnabled(false);
}

void MainMenu::output() {
    if (QAction* a = pad(QStringLiteral("padsalir"))) a->setEnabled(true);
    if (QAction* a = pad(QStringLiteral("padactivos"))) a->setEnabled(true);
}

// The pad's own state is the record of the lock, so there is no second flag to keep in step.
// Without the pad, as after clear(), the menu counts as unlocked.
bool MainMenu::locked() const {
    QAction* a = pad(QStringLiteral("padactivos"));
    return a && !a->isEnabled();
}

// False means that there is no such bar or that it is a separator. The right is kept even for a
// bar whose screen is not registered; that bar stays grey and the answer is still true. Blanks
// around the popup's name and its letter case do not matter.
bool MainMenu::setBarAllowed(const QString& popup, int bar, bool allowed) {
    auto it = bars_.find({popup.trimmed().toLower(), bar});
    if (it == bars_.end() || !it->second.action || it->second.action->isSeparator()) return false;
    it->second.allowed = allowed;
    refresh(it->second);
    return true;
}

QAction* MainMenu::action(const QString& popup, int bar) const {
    auto it = bars_.find({popup.toLower(), bar});
    return it == bars_.end() ? nullptr : it->second.action;
}

QMenu* MainMenu::popup(const QString& name) const {
    auto it = popups_.find(name.toLower());
    return it == popups_.end() ? nullptr : it->second;
}

QAction* MainMenu::pad(const QString& name) const {
    auto it = pads_.find(name);
    return it == pads_.end() ? nullptr : it->second;
}

// Disabling a bar that opens a popup does not disable the actions inside it, so that bar is looked
// up as well. For "af_abcaf" 5 it is "activos" 1. One step up is enough because the bars that open
// a popup all belong to "activos", whose own bars match no `opens` and end at the last line.
bool MainMenu::reachable(const QString& popup, int bar) const {
    QAction* a = action(popup, bar);
    if (!a || a->isSeparator() || !a->isEnabled() || locked()) return false;
    // Every popup on the way from the fixed-asset menu must be enabled too.
    for (const MenuBarDef& d : menuDefinition()) {
        if (d.opens.compare(popup, Qt::CaseInsensitive) == 0) {
            QAction* parent = action(d.popup, d.bar);
            return parent && parent->isEnabled();
        }
    }
    return true;
}

// The maps are emptied with the bar so that lookups find nothing rather than an action no longer
// shown. Afterwards action(), popup() and pad() return null, and setBarAllowed() returns false.
void MainMenu::clear() {
    if (bar_) bar_->clear();
    pads_.clear();
    bars_.clear();
    popups_.clear();
}

}  // namespace shell
