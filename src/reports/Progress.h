#pragma once
// The progress display of a report's long work (the fill of the work table,
// the pages of an output, the rows of a workbook). Nothing shows for work
// that ends within half a second; past that a window-modal dialog gives the
// step ("Preparando datos…", "Página n") with a count and a "Cancelar"
// button. While the work goes on, the program's windows keep repainting.

#include "ReportRules.h"
#include "print/Rows.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace reports {

class WorkProgress {
public:
    WorkProgress(QWidget* parent, const QString& title);
    ~WorkProgress();
    WorkProgress(const WorkProgress&) = delete;
    WorkProgress& operator=(const WorkProgress&) = delete;

    // Where the work is: the step's text and `done` of `total` (total 0 when
    // unknown). False once the user has cancelled.
    bool step(const QString& text, int done, int total, bool withCount = true);
    bool cancelled() const { return cancelled_; }
    // Ends a step: the display goes, and the next step shows only when it
    // takes half a second again.
    void finish();

    // The callbacks of the rules and of the report writer.
    RowProgress rows(const QString& text = preparingText());
    print::PageProgress pages();

    static QString preparingText() { return QStringLiteral("Preparando datos…"); }

private:
    void keepPainting(bool force);

    QPointer<QWidget> parent_;
    QString title_;
    QProgressDialog* dialog_ = nullptr;
    QElapsedTimer clock_, painted_;
    bool cancelled_ = false;
};

}  // namespace reports
