#pragma once
// A report printed through the real preview and printer dialogs, driven the
// way a user drives them: the preview's own printer button, the printer
// dialog that follows a closed preview, or the preview turned to landscape
// and closed before that dialog. The printer dialog is sent to a PDF file.
// While it lives the progress display shows for any work, so that the
// display is up while the dialogs open and close over it.

#include "reports/Progress.h"
#include "reports/ReportScreen.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <vector>

namespace rt {

enum class PrintWay { PreviewButton, DialogAfterPreview, AfterLandscape };

inline const char* wayName(PrintWay w) {
    switch (w) {
    case PrintWay::PreviewButton: return "from the preview's button";
    case PrintWay::DialogAfterPreview: return "from the dialog after the preview";
    case PrintWay::AfterLandscape: return "from the dialog after a turn to landscape";
    }
    return "";
}

class PreviewPrint {
public:
    PreviewPrint(PrintWay way, const QString& pdf) : way_(way), pdf_(pdf), saved_(reports::reportOutputs()) {
        QFile::remove(pdf_);
        reports::reportOutputs().print = [](const print::Report& r, const print::RowSource& rows, QWidget* parent) {
            return print::previewThenPrint(r, rows, parent);
        };
        reports::WorkProgress::setDelays(0, 0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(5);
    }
    ~PreviewPrint() {
        timer_.stop();
        reports::WorkProgress::setDelays(500, 50);
        reports::reportOutputs().print = saved_.print;
    }

    int previews() const { return previews_; }
    int printDialogs() const { return dialogs_; }
    bool progressShown() const { return progressShown_; }

    // The text of the PDF written (empty when none was).
    QString printedText() const {
        if (!QFile::exists(pdf_)) return {};
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf_, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

private:
    void tick() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("progreso") && w->isVisible()) progressShown_ = true;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || done(w)) continue;
            if (auto* dlg = qobject_cast<QPrintDialog*>(w)) {
                handled_.emplace_back(dlg);
                ++dialogs_;
                toPdf(dlg);
                QMetaObject::invokeMethod(dlg, &QDialog::accept, Qt::QueuedConnection);
                return;
            }
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(w);
            if (!preview || !preview->isVisible() || done(preview)) continue;
            handled_.emplace_back(preview);
            ++previews_;
            switch (way_) {
            case PrintWay::PreviewButton:
                QMetaObject::invokeMethod(preview, "_q_print", Qt::QueuedConnection);
                break;
            case PrintWay::AfterLandscape: {
                const QString landscape = QCoreApplication::translate("QPrintPreviewDialog", "Landscape");
                bool turned = false;
                for (QAction* a : preview->findChildren<QAction*>())
                    if (a->text() == landscape) {
                        a->trigger();
                        turned = true;
                    }
                EXPECT_TRUE(turned) << "no landscape action in the preview";
                QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
                break;
            }
            case PrintWay::DialogAfterPreview:
                QMetaObject::invokeMethod(preview, &QDialog::reject, Qt::QueuedConnection);
                break;
            }
            return;
        }
    }

    // The printer dialog's own choice of a PDF file, with the file's name.
    void toPdf(QPrintDialog* dlg) {
        if (auto* printers = dlg->findChild<QComboBox*>(QStringLiteral("printers"))) {
            for (int i = printers->count() - 1; i >= 0; --i)
                if (printers->itemText(i).contains(QStringLiteral("PDF"))) {
                    printers->setCurrentIndex(i);
                    break;
                }
        }
        auto* file = dlg->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_TRUE(file) << "the printer dialog has no file box";
        file->setText(pdf_);
    }

    bool done(QWidget* w) const {
        for (const QPointer<QWidget>& h : handled_)
            if (h == w) return true;
        return false;
    }

    PrintWay way_;
    QString pdf_;
    reports::ReportOutputs saved_;
    QTimer timer_;
    std::vector<QPointer<QWidget>> handled_;
    int previews_ = 0, dialogs_ = 0;
    bool progressShown_ = false;
};

}  // namespace rt
