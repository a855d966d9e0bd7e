#pragma once
// One screen class for the six valuation report screens (af_rdepto,
// af_rrdepto, af_rrubr, af_rrrub, af_partida, af_rproyfinan): the month,
// unit, category, division and project lists, the order option and the
// buttons "Aceptar" (preview, then the printer dialog), "Exportar a XLS"
// and "Cancelar"; the category report also writes the form 605 file. The
// screen only gathers the choices and shows results: the rules are in
// ReportRules.h, SideFiles.h and Sheet.h.

#include "ReportRules.h"
#include "data/Table.h"
#include "print/Print.h"
#include "shell/Screens.h"

#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace reports {

// What differs between the six screens.
struct ScreenSpec {
    ReportId id;
    QString screen;        // "af_rrubr", ...
    QString title;         // the title label
    QString panel;         // the options panel's caption
    bool detail = true;    // detail screen (order option, unit list in table order)
    bool categoryList = false, divisionList = false, projectList = false;
    bool allUnitsBox = false, allProjectsBox = false;
    bool sheet = true;     // "Exportar a XLS"
    bool form605 = false;  // "FORM. 605" and its folder panel
    QString printButton = QStringLiteral("CMD_Aceptar");
};
const ScreenSpec& screenSpec(ReportId id);
const std::vector<ReportId>& allReports();

// Where the outputs go; replaced by tests.
struct ReportOutputs {
    // The layout over the prepared rows: preview, then the printer dialog.
    std::function<print::Result(const print::Report&, const print::RowSource&, QWidget*)> print;
    // Opens a written workbook in the desktop's spreadsheet program; false
    // when there is none.
    std::function<bool(const QString& path)> openWorkbook;
    // The folder dialog of the form 605 file; empty when cancelled.
    std::function<QString(QWidget*, const QString& title, const QString& start)> chooseFolder;
    // Where workbooks are written.
    QString workbookFolder;
};
ReportOutputs& reportOutputs();

// The workbook flow of the report screens: the wait message, the workbook
// folder, a file named `fileStem` (the report's name) and the time that
// `write` fills (never an existing file), then
// the file opened for the user and the message naming it. Every failure is
// shown. Returns the path written (empty when nothing was); an exception of
// `write` (a cancel) goes to the caller with the wait message cleared.
QString writeAndOpenWorkbook(shell::Messenger& msg, const QString& fileStem,
                             const std::function<bool(const QString& path, QString* error)>& write);
// Its two halves: the file written (the wait message, the folder, the name,
// the failure shown; the path, or empty), then the file opened for the user
// with the message naming it.
QString writeWorkbookFile(shell::Messenger& msg, const QString& fileStem,
                          const std::function<bool(const QString& path, QString* error)>& write);
void openWrittenWorkbook(shell::Messenger& msg, const QString& path);
// A report's progress callback that takes the wait message away once the
// progress display shows the count: one display at a time.
RowProgress oneDisplay(shell::Messenger& msg, RowProgress inner);

class ReportScreen : public QWidget {
    Q_OBJECT
public:
    ReportScreen(const shell::ScreenContext& ctx, const ScreenSpec& setup);
    ~ReportScreen() override;

    // Makes the temporary tables and fills the lists; false (screen not
    // shown) when the year folder's tables cannot be opened.
    bool start();

    // The buttons.
    void printReport();
    void exportSheet();
    void writeForm605File();
    void cancel();

    // What the controls hold now.
    Selection selection() const;
    // The work table (after a run: the printed rows, or the side-file rows).
    data::Table& workTable() { return work_->table(); }
    // The last workbook written.
    const QString& lastWorkbook() const { return lastWorkbook_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void fillLists();
    void focusOn(const QString& objectName);
    void refuse(const shell::Notice& n);
    void writeSideFiles(const Prepared& p, data::Table& printed);
    shell::Messenger& msg() const { return *ctx_.session.messenger; }

    shell::ScreenContext ctx_;
    ScreenSpec spec_;
    shell::MenuHold menu_;
    bool started_ = false, leaving_ = false;
    std::unique_ptr<data::TempTable> work_, totals_;
    QString lastWorkbook_;

    QComboBox *units_ = nullptr, *second_ = nullptr, *projects_ = nullptr, *months_ = nullptr,
              *currency_ = nullptr;
    QRadioButton* order_[3] = {nullptr, nullptr, nullptr};
    QCheckBox *allUnits_ = nullptr, *allProjects_ = nullptr, *chkExcel_ = nullptr, *newRev_ = nullptr;
    QPushButton *print_ = nullptr, *sheet_ = nullptr, *exit_ = nullptr, *form605_ = nullptr, *browse_ = nullptr;
    QLabel* folderLabel_ = nullptr;
    QLineEdit* folder_ = nullptr;
};

// Registers the six screens under their names.
// The frame every report screen shares: no margins, a title band in the
// module's colour (object name `titleName`) and a body in the body colour.
// Returns the body and its layout.
struct ReportFrame {
    QWidget* body;
    QVBoxLayout* layout;
};
ReportFrame buildReportFrame(QWidget* screen, const shell::Session& s, const QString& title,
                             const QString& titleName);

void registerScreens(shell::ScreenRegistry& registry);

}  // namespace reports
