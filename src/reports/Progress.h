#pragma once
// The progress display of a report's long work (the fill of the work table,
// the pages of an output, the rows of a workbook). Nothing shows for work
// that ends within half a second; past that a window-modal dialog gives the
// step ("Preparando datos…", "Página n") with a count and a "Cancelar"
// button. While the work goes on, the program's windows keep repainting.
// The dialog belongs to the screen doing the work (never to a preview or
// printer dialog that may close under it) and is held through a guarded
// pointer, so that whatever deletes it first, it is deleted once.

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

    // How long the work goes before the display shows, and how often it
    // repaints the windows (milliseconds). Tests set both to 0 so that
    // small work shows its display too.
    static void setDelays(int showAfterMs, int paintEveryMs);

private:
    void keepPainting(bool force);
    void place();

    QPointer<QWidget> parent_;
    QString title_;
    QPointer<QProgressDialog> dialog_;
    QElapsedTimer clock_, painted_;
    bool cancelled_ = false;
};

}  // namespace reports
