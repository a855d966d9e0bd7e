/*
 * Builds a grid of line and position boxes for four documents and ties each box to a settings
 * field by a name put together from a prefix, a suffix and a number. start opens the table,
 * remembers the loaded texts and fills the boxes; accept sends the texts back together with the
 * remembered ones, so that unchanged lines are not written. Both accept and cancel leave through
 * finish, which sets the flag that closeEvent passes on.
 */
#include "FooterScreen.h"
#include "shell/FieldBoxes.h"

#include "CatalogRules.h"
#include "shell/Look.h"
#include "shell/Desktop.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace catalogs {

// The window flags ask for a title bar without the system buttons. The table is not touched here:
// start must be called before accept, which dereferences codig_.
FooterScreen::FooterScreen(const shell::ScreenContext& ctx)
    : QWidget(ctx.mainWindow, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      ctx_(ctx) {
    setObjectName("af_piepag");
    // Qt deletes the screen once a close is accepted, so it must be created with new and not used
    // after finish.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(shell::moduleCaption());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->addWidget(shell::centredHeaderBand(this, QStringLiteral("PIE DE PAGINA"), 36));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 4, 10, 0);
    outer->addLayout(body, 1);

    const struct {
        const char* title;
        const char* suffix;
    } groups[] = {{"Documento de Alta de Activo Fijo", "SF"},
                  {"Documento de Baja de Activo Fijo", "RC"},
                  {"Acta de Recepción", "NI"},
                  {"Transferencia de Bienes", "TR"}};
    const char* const ordinals[] = {"1er.", "2do.", "3er.", "4to."};
    const QStringList& fields = footerFields();
    for (int g = 0; g < 4; ++g) {
        auto* box = new QGroupBox(this);
        auto* v = new QVBoxLayout(box);
        auto* title = new QLabel(QString::fromUtf8(groups[g].title), box);
        title->setObjectName(QStringLiteral("LBL_Tit%1").arg(g + 1));
        title->setStyleSheet("QLabel { font-weight: bold; color: #1f3f73; }");
        v->addWidget(title);
        auto* grid = new QGridLayout;
        v->addLayout(grid);
        // The suffix and the row number make the names: group 0 with row 2 gives the fields
        // NOMPPSF3 and TNOMPPSF3 and the boxes txtnomppSF3 and txtTnomppSF3.
        for (int row = 0; row < 4; ++row) {
            const QString n = QString::number(row + 1);
            const QString suffix = QString::fromLatin1(groups[g].suffix);
            const QString lineField = "NOMPP" + suffix + n;
            const QString posField = "TNOMPP" + suffix + n;
            auto make = [&](const QString& field, const QString& objectName) {
                auto* e = new QLineEdit(box);
                e->setObjectName(objectName);
                e->setMinimumWidth(260);
                // The grid has 4 x 4 x 2 = 32 places but the table has 19 footer fields. The other
                // 13, such as NOMPPNI3, get a disabled box that is left out of boxes_ and so is
                // neither loaded nor stored.
                if (fields.contains(field)) {
                    shell::limitToField(e, QStringLiteral("AF_CODIG"), field);
                    boxes_[field] = e;
                }
                else e->setEnabled(false);
                return e;
            };
            grid->addWidget(new QLabel(QStringLiteral("%1  Pie Pagina").arg(ordinals[row]), box), row, 0);
            grid->addWidget(make(lineField, "txtnompp" + suffix + n), row, 1);
            grid->addWidget(new QLabel(QStringLiteral("%1  Cargo").arg(ordinals[row]), box), row, 2);
            grid->addWidget(make(posField, "txtTnompp" + suffix + n), row, 3);
        }
        body->addWidget(box);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&Aceptar"), this);
    ok->setObjectName("Cmd_Ok");
    auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName("Cmd_nOk");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    body->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &FooterScreen::accept);
    connect(cancel, &QPushButton::clicked, this, &FooterScreen::cancel);
}

FooterScreen::~FooterScreen() = default;

// Returns false after showing the message when the table cannot be opened or read. The texts in
// loaded_ are the reference that storeFooter later compares against, so they must not be altered
// while the screen is open.
bool FooterScreen::start() {
    menu_.take(ctx_.menuLock);
    try {
        codig_ = data::Table::open(ctx_.session.folder, kSettingsTable);
        loaded_ = loadFooter(*codig_);
        for (const auto& [field, value] : loaded_)
            if (auto it = boxes_.find(field); it != boxes_.end()) it->second->setText(value);
    } catch (const data::TableError& e) {
        ctx_.session.msg().show(e.message(), QStringLiteral("Error"), shell::Icon::Stop);
        return false;
    }
    // Sized before centring, so that the position is worked out from the final size.
    adjustSize();
    if (ctx_.mainWindow)
        shell::centerOver(this, ctx_.mainWindow);
    return true;
}

// Searches by object name, such as txtnomppSF1, and returns null when no box has it.
QLineEdit* FooterScreen::box(const QString& objectName) const {
    return findChild<QLineEdit*>(objectName);
}

void FooterScreen::accept() {
    FieldTexts texts;
    // at() throws for a field without a box, so a name added to footerFields also needs a place in
    // the constructor's grid.
    for (const QString& f : footerFields()) texts.push_back({f, boxes_.at(f)->text()});
    try {
        if (!storeFooter(*codig_, texts, ctx_.session.msg(), &loaded_)) {
            // The settings row comes with the year folder; without it the
            // lines have nowhere to go, and the screen keeps what was typed.
            ctx_.session.msg().show(kNoSettingsRow, QStringLiteral("Registro de Pie de Pagina "),
                                    shell::Icon::Stop);
            return;
        }
    } catch (const data::TableError& e) {
        ctx_.session.msg().show(e.message(), QStringLiteral("Error"), shell::Icon::Stop);
        return;
    }
    finish();
}

void FooterScreen::cancel() {
    if (!ctx_.session.msg().ask(QStringLiteral("Desea Salir "),
                                QStringLiteral("Registro de Pie de Pagina "), shell::Icon::Question))
        return;
    finish();
}

// The order matters: close() runs closeEvent before it returns, so leaving_ must already be true
// by then. The table and the menu hold are given up first because closing also schedules the
// screen's deletion.
void FooterScreen::finish() {
    codig_.reset();
    menu_.release();
    leaving_ = true;
    close();
}

void FooterScreen::closeEvent(QCloseEvent* e) {
    // Cmd_nOk is the cancel button's object name from the constructor; renaming it there means
    // changing it here too.
    shell::closeScreen(this, e, shell::ClosePolicy::Asks, leaving_, shell::pressButton(this, "Cmd_nOk"));
}

}  // namespace catalogs
