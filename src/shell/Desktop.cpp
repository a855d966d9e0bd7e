/*
 * Sets up how windows, typing and folder choice behave, mostly through event filters and window
 * flags laid over ordinary Qt widgets. ownWindow() works out a window's new flags and parent,
 * attaches a StayUp filter that undoes minimising, and re-parents only when something changes.
 * UpperCaseTyping filters key presses for the whole application and sends them again in capitals,
 * unless applies() or the property set by keepTypedCase() excludes the box. The translator is kept
 * as a named child of the application, so installing it needs a running application object.
 */
#include "Desktop.h"

#include <QAbstractPrintDialog>
#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QTextEdit>
#include <QPointer>
#include <QTimer>
#include <QTranslator>

namespace shell {

namespace {
const char* const kTranslatorName = "qtbase_es";
const char* const kKeepCase = "keepTypedCase";
}  // namespace

bool installSpanishTranslation() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // The object name marks an earlier success: a second call finds the translator and returns
    // true without installing another.
    if (app->findChild<QTranslator*>(QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly))
        return true;
    auto* t = new QTranslator(app);
    t->setObjectName(QLatin1String(kTranslatorName));
    if (!t->load(QLatin1String(kTranslatorName), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A translator that failed to load must not stay under the application, or the next call
        // would find it by name and report success.
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    return true;
}

// --- window ownership ------------------------------------------------------------

Qt::WindowFlags ownedWindowFlags(bool closeBox) {
    // CustomizeWindowHint switches off the default decorations, so only the hints named here
    // appear and the minimise and maximise buttons are not asked for.
    Qt::WindowFlags f = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox) f |= Qt::WindowCloseButtonHint;
    return f;
}

namespace {

// Window managers that offer a minimise button whatever the window asks
// (openbox does): a window owned by the main window that gets minimised
// comes straight back, above its owner.
class StayUp : public QObject {
public:
    explicit StayUp(QWidget* w) : QObject(w), w_(w) {
        setObjectName(QStringLiteral("stayUp"));
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::WindowStateChange && w_->isMinimized()) {
            QPointer<QWidget> w = w_;
            // The restore waits for the event loop, because changing the state inside the
            // state-change event would nest one change in another. By then the window may be gone
            // or already restored, hence the checks inside.
            QTimer::singleShot(0, w_, [w] {
                if (!w || !w->isMinimized()) return;
                // Only the minimised bit is cleared, so a window that was maximised before comes
                // back maximised.
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                w->show();
                w->raise();
                w->activateWindow();
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget* w_;
};

void keepUp(QWidget* w) {
    // ownWindow() may be called repeatedly for one window; the name lookup keeps it to a single
    // filter.
    if (!w->findChild<StayUp*>(QStringLiteral("stayUp"), Qt::FindDirectChildrenOnly)) new StayUp(w);
}

}  // namespace

void centerOver(QWidget* w, const QWidget* over) {
    // Over an owner at (100,100) of 800 by 600 the centre is (499,399), so a 400 by 200 window
    // moves to (299,299).
    if (w && over) w->move(over->geometry().center() - QPoint(w->width() / 2, w->height() / 2));
}

void ownWindow(QWidget* w, QWidget* owner) {
    if (!w || !owner || w == owner || !w->isWindow()) return;
    const Qt::WindowType type = w->windowType();
    // Popups, tooltips and splash screens depend on their own window type, so they are not turned
    // into dialogs.
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return;
    const Qt::WindowFlags f = w->windowFlags();

    Qt::WindowFlags want;
    if (f.testFlag(Qt::FramelessWindowHint)) {
        // A frameless window keeps its hints, and only the plain Window type changes to Dialog.
        want = (f & ~Qt::WindowType_Mask) | (type == Qt::Window ? Qt::Dialog : type);
    } else {
        // Without CustomizeWindowHint the window had the default decorations, which include a
        // close box; with it, only an explicit flag counts.
        const bool closeBox = !f.testFlag(Qt::CustomizeWindowHint) || f.testFlag(Qt::WindowCloseButtonHint);
        want = ownedWindowFlags(closeBox);
        if (!f.testFlag(Qt::CustomizeWindowHint) || f.testFlag(Qt::WindowSystemMenuHint))
            want |= Qt::WindowSystemMenuHint;
    }

    // A window whose parent chain reaches the owner (a dialog of a screen)
    // keeps its parent.
    QWidget* parent = w->parentWidget();
    bool owned = false;
    for (QWidget* p = parent; p; p = p->parentWidget())
        if (p == owner) owned = true;
    if (!owned) parent = owner;
    keepUp(w);
    // The parent and flags are compared first because setParent() hides the window, which would
    // make an unchanged one flicker.
    if (parent == w->parentWidget() && f == want) return;

    // Position, modality and visibility are read before setParent() disturbs them. Showing comes
    // last, so the window reappears already in its place.
    const bool visible = w->isVisible();
    const QPoint pos = w->pos();
    const Qt::WindowModality modality = w->windowModality();
    w->setParent(parent, want);
    w->setWindowModality(modality);
    w->move(pos);
    if (visible) w->show();
}

// --- typing in capitals ----------------------------------------------------------

UpperCaseTyping::UpperCaseTyping(QObject* parent) : QObject(parent) {
    if (qApp) qApp->installEventFilter(this);
}

UpperCaseTyping::~UpperCaseTyping() {
    // This object can outlive the application, in which case there is no filter left to remove.
    if (qApp) qApp->removeEventFilter(this);
}

bool UpperCaseTyping::applies(const QWidget* box) {
    if (!box) return false;
    if (auto* le = qobject_cast<const QLineEdit*>(box)) {
        if (le->echoMode() != QLineEdit::Normal) return false;
    } else if (!qobject_cast<const QPlainTextEdit*>(box) && !qobject_cast<const QTextEdit*>(box)) {
        return false;
    }
    // The walk starts at the box and climbs its parents, so a mark on a container covers the boxes
    // inside it.
    for (const QWidget* w = box; w; w = w->parentWidget()) {
        if (w->property(kKeepCase).toBool()) return false;
        if (qobject_cast<const QFileDialog*>(w) || qobject_cast<const QAbstractPrintDialog*>(w) ||
            qobject_cast<const QPageSetupDialog*>(w) || qobject_cast<const QPrintPreviewDialog*>(w) ||
            qobject_cast<const QColorDialog*>(w) || qobject_cast<const QFontDialog*>(w))
            return false;
    }
    return true;
}

bool UpperCaseTyping::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* k = static_cast<QKeyEvent*>(event);
        const QString text = k->text();
        const QString upper = text.toUpper();
        // The test for a difference also ends the recursion: the event sent below passes through
        // this filter again, but its text is already upper case and goes on to the box. Ctrl, Alt
        // and Meta combinations are left alone so that shortcuts keep working.
        if (upper != text && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            applies(static_cast<QWidget*>(watched))) {
            QKeyEvent capital(k->type(), k->key(), k->modifiers(), k->nativeScanCode(),
                              k->nativeVirtualKey(), k->nativeModifiers(), upper, k->isAutoRepeat(),
                              static_cast<quint16>(k->count()));
            // The capital is delivered before this returns, and true then stops the original key
            // press; otherwise the letter would be typed twice.
            QCoreApplication::sendEvent(watched, &capital);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void keepTypedCase(QWidget* box) {
    if (box) box->setProperty(kKeepCase, true);
}

// --- folder dialog ---------------------------------------------------------------

QString chooseFolder(QWidget* parent, const QString& title, const QString& start, const QString& prompt) {
    QFileDialog dlg(parent, title, start);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    // Qt's own dialog, so that it reads Spanish and shows the prompt.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!prompt.isEmpty()) {
        // The prompt depends on Qt's dialog using a grid layout; with another layout it is left
        // out and the dialog still works.
        if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
            auto* l = new QLabel(prompt, &dlg);
            l->setObjectName(QStringLiteral("prompt"));
            l->setWordWrap(true);
            grid->addWidget(l, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return QDir::toNativeSeparators(dlg.selectedFiles().front());
}

}  // namespace shell
