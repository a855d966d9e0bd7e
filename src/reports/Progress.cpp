#include "Progress.h"

#include <QApplication>
#include <QLocale>
#include <QProgressDialog>

namespace reports {

namespace {

constexpr int kShowAfterMs = 500;
constexpr int kPaintEveryMs = 50;

QString count(int n) { return QLocale(QLocale::Spanish).toString(n); }

}  // namespace

WorkProgress::WorkProgress(QWidget* parent, const QString& title) : parent_(parent), title_(title) {
    clock_.start();
    painted_.start();
}

WorkProgress::~WorkProgress() { delete dialog_; }

bool WorkProgress::step(const QString& text, int done, int total, bool withCount) {
    if (cancelled_) return false;
    if (painted_.elapsed() < kPaintEveryMs) return true;
    if (!dialog_ && clock_.elapsed() >= kShowAfterMs) {
        QWidget* over = QApplication::activeModalWidget();
        if (!over) over = parent_;
        dialog_ = new QProgressDialog(over);
        dialog_->setObjectName(QStringLiteral("progreso"));
        dialog_->setWindowTitle(title_);
        dialog_->setCancelButtonText(QStringLiteral("Cancelar"));
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumDuration(0);
        dialog_->setMinimumWidth(360);
        QObject::connect(dialog_, &QProgressDialog::canceled, [this] { cancelled_ = true; });
    }
    if (dialog_) {
        QString label = text;
        if (total > 0) {
            if (withCount) label += QStringLiteral("\n%1 de %2").arg(count(done), count(total));
            dialog_->setRange(0, total);
            dialog_->setValue(qBound(0, done, total));
        } else {
            if (withCount && done > 0) label += QStringLiteral("\n%1").arg(count(done));
            dialog_->setRange(0, 0);
            dialog_->setValue(0);
        }
        dialog_->setLabelText(label);
        if (!dialog_->isVisible()) {
            dialog_->show();
            // Under the centre of the window, where the wait message of the
            // work (centred on it) leaves it in sight.
            if (QWidget* win = dialog_->parentWidget() ? dialog_->parentWidget()->window() : nullptr) {
                const QRect g = win->frameGeometry();
                dialog_->move(g.center().x() - dialog_->frameGeometry().width() / 2, g.center().y() + 70);
            }
        }
    }
    keepPainting(dialog_ != nullptr);
    return !cancelled_;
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
