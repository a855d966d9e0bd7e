#include "Messages.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace shell {
namespace {

QMessageBox::Icon toQt(Icon icon) {
    switch (icon) {
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QPointer<QLabel>& waitLabel() {
    static QPointer<QLabel> label;
    return label;
}

// Paints a message that was just shown before the caller goes on with its
// work (which may not return to the event loop until it is done): waits
// briefly for the window to be mapped, then paints and flushes it at once.
// Neither input nor timers are handled meanwhile, so no other action of the
// program runs while the message comes up.
void paintNow(QWidget* w) {
    const auto flags = QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QCoreApplication::processEvents(flags);
        if (!w->isVisible() || !w->windowHandle() || w->windowHandle()->isExposed() || waited.elapsed() > 500)
            break;
        QThread::msleep(5);
    }
    if (w->isVisible()) w->repaint();
}

QWidget* mainWindow() {
    // A window that is closing is still active for a moment; a message
    // shown then goes with the window below, not with it.
    if (QWidget* w = QApplication::activeWindow(); w && w->window()->isVisible()) return w->window();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QMainWindow")) return w;
    return nullptr;
}

}  // namespace

void fitTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid || box.windowTitle().isEmpty()) return;
    // The title bar's font is the window manager's own, often bold: measured
    // in the program's font made bold, with room for the bar's icon and its
    // three buttons.
    QFont bold = box.font();
    bold.setBold(true);
    const int want = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + 120;
    grid->addItem(new QSpacerItem(want, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void QtMessenger::show(const QString& text, const QString& title, Icon icon) {
    QMessageBox box(toQt(icon), title, text, QMessageBox::Ok, QApplication::activeWindow());
    fitTitle(box);
    box.exec();
}

bool QtMessenger::ask(const QString& text, const QString& title, Icon icon) {
    QMessageBox box(toQt(icon), title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sí"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&No"));
    box.setDefaultButton(QMessageBox::No);
    fitTitle(box);
    return box.exec() == QMessageBox::Yes;
}

void QtMessenger::wait(const QString& text, int ms, bool noWait) {
    clearWait();
    QWidget* parent = mainWindow();
    auto* label = new QLabel(text, parent, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setMargin(10);
    label->setStyleSheet(QStringLiteral(
        "QLabel { background: #ffffe1; border: 1px solid #808080; font-weight: bold; }"));
    label->adjustSize();
    QRect area = parent ? parent->frameGeometry() : QRect(0, 0, 800, 600);
    label->move(area.center() - label->rect().center());
    label->show();
    waitLabel() = label;
    paintNow(label);
    if (ms > 0) {
        QPointer<QLabel> guard(label);
        QTimer::singleShot(ms, label, [guard] {
            if (guard) guard->close();
        });
        if (!noWait) {
            QEventLoop loop;
            QTimer::singleShot(ms, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
    }
}

void QtMessenger::clearWait() {
    if (waitLabel()) waitLabel()->close();
    waitLabel() = nullptr;
}

namespace {

// Ends a local event loop at the first key press or mouse click anywhere.
class KeyOrClick : public QObject {
public:
    explicit KeyOrClick(QEventLoop& loop) : loop_(loop) { qApp->installEventFilter(this); }
    ~KeyOrClick() override { qApp->removeEventFilter(this); }
    QString key;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            key = static_cast<QKeyEvent*>(e)->text();
            loop_.quit();
            return true;
        }
        if (e->type() == QEvent::MouseButtonPress) {
            loop_.quit();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    QEventLoop& loop_;
};

}  // namespace

QString QtMessenger::waitForKey(const QString& text, int ms, bool keep) {
    wait(text, 0, true);
    QEventLoop loop;
    KeyOrClick watch(loop);
    if (ms > 0) QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    if (!keep || ms > 0) clearWait();
    return watch.key;
}

namespace {

// Closes a message at the next key, click or move of the mouse, which goes
// on to its target.
class CloseOnInput : public QObject {
public:
    explicit CloseOnInput(QLabel* label) : QObject(label), label_(label), at_(QCursor::pos()) {
        qApp->installEventFilter(this);
    }
    ~CloseOnInput() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const bool moved = (e->type() == QEvent::MouseMove || e->type() == QEvent::Wheel) && QCursor::pos() != at_;
        if ((e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress || moved) && label_) {
            QPointer<QLabel> l = label_;
            QTimer::singleShot(0, l, [l] {
                if (l) l->close();
            });
            label_ = nullptr;
        }
        return QObject::eventFilter(o, e);
    }

private:
    QPointer<QLabel> label_;
    QPoint at_;
};

}  // namespace

void QtMessenger::transient(const QString& text) {
    wait(text, 0, true);
    if (waitLabel()) new CloseOnInput(waitLabel());
}

void QtMessenger::waiting(const QString& message, int milliseconds) {
    if (!lockBox_) {
        cancel_ = false;
        clearWait();
        auto* box = new QDialog(QApplication::activeWindow(),
                                Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        box->setObjectName(QStringLiteral("espera_bloqueo"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        box->setWindowTitle(QStringLiteral("Espere por favor"));
        auto* col = new QVBoxLayout(box);
        auto* label = new QLabel(message, box);
        label->setObjectName(QStringLiteral("mensaje"));
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        auto* cancel = new QPushButton(QStringLiteral("&Cancelar"), box);
        cancel->setObjectName(QStringLiteral("cancelar"));
        col->addWidget(label);
        col->addWidget(cancel, 0, Qt::AlignHCenter);
        QObject::connect(cancel, &QPushButton::clicked, box, [this] { cancel_ = true; });
        // The loop calls again every few tenths of a second while it waits;
        // once it stops calling, the box goes at the next turn of the event
        // loop.
        auto* idle = new QTimer(box);
        idle->setObjectName(QStringLiteral("inactivo"));
        idle->setSingleShot(true);
        QObject::connect(idle, &QTimer::timeout, box, &QWidget::close);
        box->adjustSize();
        if (QWidget* p = box->parentWidget())
            box->move(p->window()->frameGeometry().center() - box->rect().center());
        box->show();
        paintNow(box);
        lockBox_ = box;
    }
    if (auto* idle = lockBox_->findChild<QTimer*>(QStringLiteral("inactivo")))
        idle->start(std::max(1000, 3 * milliseconds));
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    if (auto* cancel = lockBox_->findChild<QPushButton*>(QStringLiteral("cancelar")))
        QObject::connect(cancel, &QPushButton::clicked, &loop, &QEventLoop::quit);
    loop.exec();
}

bool QtMessenger::cancelled() {
    if (!cancel_) return false;
    cancel_ = false;
    if (lockBox_) lockBox_->close();
    lockBox_ = nullptr;
    return true;
}

Choice QtMessenger::abortRetryIgnore(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Warning, title, text,
                    QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
                    QApplication::activeWindow());
    box.button(QMessageBox::Abort)->setText(QStringLiteral("&Anular"));
    box.button(QMessageBox::Retry)->setText(QStringLiteral("&Reintentar"));
    box.button(QMessageBox::Ignore)->setText(QStringLiteral("&Omitir"));
    box.setDefaultButton(QMessageBox::Abort);
    fitTitle(box);
    switch (box.exec()) {
    case QMessageBox::Abort: return Choice::Abort;
    case QMessageBox::Retry: return Choice::Retry;
    default: return Choice::Ignore;
    }
}

}  // namespace shell
