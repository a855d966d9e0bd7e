#include "Progress.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressDialog>
#include <QScreen>
#include <limits>

namespace reports {

namespace {

int showAfterMs = 500;
int paintEveryMs = 50;

QString count(int n) { return QLocale(QLocale::Spanish).toString(n); }

}  // namespace

WorkProgress::WorkProgress(QWidget* parent, const QString& title) : parent_(parent), title_(title) {
    clock_.start();
    painted_.start();
}

WorkProgress::~WorkProgress() { delete dialog_.data(); }

void WorkProgress::setDelays(int showAfter, int paintEvery) {
    showAfterMs = showAfter;
    paintEveryMs = paintEvery;
}

bool WorkProgress::step(const QString& text, int done, int total, bool withCount) {
    if (cancelled_) return false;
    if (painted_.elapsed() < paintEveryMs) return true;
    if (!dialog_ && clock_.elapsed() >= showAfterMs) {
        // Owned by the screen: a preview or printer dialog that is open now
        // goes away before the work ends, and would take the display with it.
        dialog_ = new QProgressDialog(parent_);
        dialog_->setObjectName(QStringLiteral("progreso"));
        dialog_->setWindowTitle(title_);
        dialog_->setCancelButtonText(QStringLiteral("Cancelar"));
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        // Shown by this code, not by the dialog itself on a value set.
        dialog_->setMinimumDuration(std::numeric_limits<int>::max());
        dialog_->setMinimumWidth(360);
        // Room for two lines of text from the start: a step that adds its
        // count never makes the window grow once it is on the screen (a
        // window manager may keep the first size, and the button would be
        // cut).
        auto* label = new QLabel(dialog_);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(2 * label->fontMetrics().lineSpacing() + 4);
        dialog_->setLabel(label);
        QObject::connect(dialog_, &QProgressDialog::canceled, [this] { cancelled_ = true; });
    }
    if (dialog_) {
        QString label = text;
        if (total > 0) {
            if (withCount) label += QStringLiteral("\n%1 de %2").arg(count(done), count(total));
        } else if (withCount && done > 0) {
            label += QStringLiteral("\n%1").arg(count(done));
        }
        if (label != dialog_->labelText()) dialog_->setLabelText(label);
        if (!dialog_->isVisible()) {
            // Its whole size before it is first shown.
            dialog_->resize(dialog_->size().expandedTo(dialog_->sizeHint()));
            dialog_->setMinimumSize(dialog_->size());
            dialog_->show();
            place();
        }
        if (total > 0) {
            dialog_->setRange(0, total);
            dialog_->setValue(qBound(0, done, total));
        } else {
            dialog_->setRange(0, 0);
            dialog_->setValue(0);
        }
        dialog_->raise();
    }
    keepPainting(dialog_ != nullptr);
    return !cancelled_;
}

void WorkProgress::place() {
    // Under the centre of the window in front (the preview, or the screen),
    // where the wait message of the work (centred on it) leaves it in
    // sight; kept whole inside the screen.
    QWidget* over = QApplication::activeModalWidget();
    if (!over || over == dialog_) over = parent_ ? parent_->window() : nullptr;
    if (!over) return;
    const QRect g = over->frameGeometry();
    const QSize size = dialog_->frameGeometry().size();
    QPoint at(g.center().x() - size.width() / 2, g.center().y() + 70);
    if (const QScreen* screen = over->screen()) {
        const QRect room = screen->availableGeometry();
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - size.width())));
        at.setY(qBound(room.top(), at.y(), qMax(room.top(), room.bottom() - size.height())));
    }
    dialog_->move(at);
}

void WorkProgress::keepPainting(bool shown) {
    // With the dialog up, the user's clicks reach its button (the dialog
    // keeps them from the other windows); before it, only painting is done.
    QCoreApplication::processEvents(shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    painted_.restart();
}

void WorkProgress::finish() {
    if (dialog_) dialog_->hide();
    clock_.restart();
}

RowProgress WorkProgress::rows(const QString& text) {
    return [this, text](int done, int total) { return step(text, done, total); };
}

print::PageProgress WorkProgress::pages() {
    return [this](int page, int pages) {
        const QString text = pages > 0 ? QStringLiteral("Página %1 de %2").arg(count(page), count(pages))
                                       : QStringLiteral("Página %1").arg(count(page));
        const bool go = step(text, page, pages, false);
        if (pages > 0 && page >= pages) finish();
        return go;
    };
}

}  // namespace reports
