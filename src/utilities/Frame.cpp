/*
 * Shared window helpers for the maintenance screens: window setup, title band, centring, folder
 * selection and the conversion of table errors into messages. The folder dialog is reached through
 * a replaceable function object, so callers do not depend on the dialog itself.
 */
#include "Frame.h"

#include "data/Table.h"
#include "shell/Look.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QWidget>

namespace utilities {

void setupWindow(QWidget* w, const QString& screen) {
    w->setObjectName(screen);
    // CustomizeWindowHint switches off the default title bar buttons, leaving just the title.
    w->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // Closing destroys the widget, so it must be created with new and not used after it has
    // closed.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowTitle(shell::moduleCaption());
    w->setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: #ececec; }"));
}

QLabel* titleBand(QWidget* parent, const QString& text) {
    QLabel* l = shell::centredHeaderBand(parent, text, 40);
    l->setFixedHeight(40);
    l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return l;
}

// Uses the current size, so call it once the size is settled: a 200 x 100 window over a centre of
// (500, 400) moves to (400, 350). With neither parent nor screen it stays where it is.
void centre(QWidget* w) {
    QRect area;
    if (QWidget* p = w->parentWidget()) area = p->window()->geometry();
    else if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
    if (area.isValid()) w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

namespace {

QString chooseWithDialog(QWidget* parent, const QString& start, const QString& text, const QString& caption) {
    QFileDialog dlg(parent, caption, start);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's own dialog is needed because the explanatory text below is inserted into its grid
    // layout, which a native dialog does not offer.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("Buscar en:"));
    dlg.setLabelText(QFileDialog::FileName, QStringLiteral("Carpeta:"));
    dlg.setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
    dlg.setLabelText(QFileDialog::Accept, QStringLiteral("Seleccionar"));
    dlg.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    if (!text.isEmpty()) {
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
            auto* l = new QLabel(text, &dlg);
            l->setWordWrap(true);
            // The row count is the index of the first free row, so the text lands below the
            // existing controls and spans all columns.
            grid->addWidget(l, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    QString path = QDir::toNativeSeparators(dlg.selectedFiles().front());
    // A drive root already ends with the separator and must not get a second one.
    if (!path.endsWith(QDir::separator())) path += QDir::separator();
    return path;
}

}  // namespace

// Returns a reference to the single shared object, so assigning to it changes the chooser for
// every later call.
FolderChooser& folderChooser() {
    static FolderChooser f = chooseWithDialog;
    return f;
}

// Catches table errors alone; other exceptions pass through. What f did before failing is not
// undone here.
bool guarded(shell::Messenger& msg, const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (const data::TableError& e) {
        msg.show(e.message(), QStringLiteral("Error"), shell::Icon::Stop);
    }
    return false;
}

}  // namespace utilities
