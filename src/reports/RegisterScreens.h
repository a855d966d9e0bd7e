#pragma once
// The register report screens: additions (af_ralta) and disposals (af_rbaja)
// by date range, the building report (af_rugral), the office report with its
// barcode labels (af_ofic_resp), the responsible-person report (af_rresp)
// and the asset-type report (af_tipo_bien). The screens gather the choices
// and show results; the rules are in RegisterRules.h.

#include "RegisterRules.h"
#include "assets/Barcode.h"
#include "data/Table.h"
#include "print/Print.h"
#include "shell/Screens.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QPrinter;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace reports {

// Where the barcode labels go; replaced by tests. With a printer to go to,
// `print` sends each label as its own job; without one, `choose` offers the
// print dialog once (a printer, or a PDF file that then holds every label).
struct LabelOutput {
    std::function<print::Result(const print::Report&, const print::RowSource&)> print;
    std::function<bool()> hasPrinter;
    std::function<bool(QPrinter&, QWidget*)> choose;  // false: cancelled
};
LabelOutput& labelOutput();

// The frame every register report shares: title band, options panel, the
// button row, the work table (structure of AF_REPOR) and the way out.
class RegScreen : public QWidget {
    Q_OBJECT
public:
    RegScreen(const shell::ScreenContext& ctx, const QString& screen, const QString& title, const QString& panel);
    ~RegScreen() override;

    // Makes the temporary tables and fills the lists; false (screen not
    // shown) when the year folder's tables cannot be opened.
    bool start();
    void cancel();
    data::Table& workTable() { return work_->table(); }
    const QString& lastWorkbook() const { return lastWorkbook_; }

protected:
    virtual void fill() = 0;
    // Discards the screen's own temporary tables (the way out).
    virtual void dropTables() {}
    void closeEvent(QCloseEvent* e) override;

    QComboBox* addCombo(const QString& label, const QString& name);
    QPushButton* addButton(const QString& caption, const QString& name);
    void addCancel();
    // The "Reporte ordenado por :" options in a row below the boxes, named
    // Option1… in the order given; the first is chosen. `buttons` receives
    // them.
    void addOrderBox(const std::vector<const char*>& texts, QRadioButton** buttons);
    // The 1-based number of the chosen option among `count`.
    static int chosenOrder(QRadioButton* const* buttons, int count);
    void focusOn(const QString& objectName);
    void refuse(const shell::Notice& n);
    shell::Messenger& msg() const { return *ctx_.session.messenger; }
    shell::MemoryValues diario() const;
    // (code, name) of every live row of a catalog in table order.
    std::vector<std::pair<long long, QString>> catalog(const QString& table, const QString& codeField,
                                                       const QString& nameField,
                                                       const std::function<bool(const data::Record&)>& keep = {});
    // Runs `action` with the processing message up; store failures are shown.
    bool run(const std::function<void()>& action);
    // Stores the rows into the work table and previews, then prints, the
    // layout; false when the user cancelled the print at its progress display.
    bool printRows(const reg::RegPrepared& p);
    // Writes the sheet of `rows` and opens it, with the closing message.
    void writeSheet(const SheetSpec& setup, const Rows& rows);

    shell::ScreenContext ctx_;
    QGridLayout* grid_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    int row_ = 0;
    std::unique_ptr<data::TempTable> work_;
    QString lastWorkbook_;

private:
    shell::MenuHold menu_;
    bool started_ = false, leaving_ = false;
};

// af_ralta and af_rbaja.
class RangeReportScreen : public RegScreen {
    Q_OBJECT
public:
    RangeReportScreen(const shell::ScreenContext& ctx, reg::Journal journal);
    reg::RangeSelection selection() const;
    void printReport();
    void exportSheet();

protected:
    void fill() override;
    // Leaving a date box checks it, whether or not its text is a whole date.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkFrom();
    void checkTo();
    reg::Journal journal_;
    QComboBox *units_, *categories_, *currency_;
    QLineEdit *from_, *to_;
    QRadioButton* order_[4];
    bool checking_ = false;
};

// af_rugral.
class BuildingReportScreen : public RegScreen {
    Q_OBJECT
public:
    explicit BuildingReportScreen(const shell::ScreenContext& ctx);
    reg::BuildingSelection selection() const;
    void printReport();

protected:
    void fill() override;

private:
    QComboBox *months_, *units_, *cities_, *buildings_, *categories_, *currency_;
    QRadioButton* order_[3];
};

// af_ofic_resp.
class OfficeReportScreen : public RegScreen {
    Q_OBJECT
public:
    explicit OfficeReportScreen(const shell::ScreenContext& ctx);
    reg::OfficeSelection selection() const;
    void printReport();
    void exportSheet();
    void printLabels();

protected:
    void fill() override;

private:
    QComboBox *units_, *cities_, *buildings_, *offices_;
    assets::BarcodePicture barcodes_;
    bool ordered_ = false;   // the work table holds the category-and-type order
};

// af_rresp.
class RespReportScreen : public RegScreen {
    Q_OBJECT
public:
    explicit RespReportScreen(const shell::ScreenContext& ctx);
    reg::RespSelection selection() const;
    void printReport();
    void exportSheet();
    void searchType();
    void searchPerson();
    // The picks as the pickers would return them (tests).
    void pickType(const QString& result);
    void pickPerson(const QString& result);

protected:
    void fill() override;

private:
    void categoryChosen();
    void dropTables() override { types_.reset(); }
    QComboBox *units_, *categories_;
    QLineEdit *typeName_, *personName_;
    QPushButton *typeButton_, *personButton_;
    long long type_ = 0, person_ = 0;
    std::unique_ptr<data::TempTable> types_;
};

// af_tipo_bien.
class TypeReportScreen : public RegScreen {
    Q_OBJECT
public:
    explicit TypeReportScreen(const shell::ScreenContext& ctx);
    reg::TypeSelection selection() const;
    void printReport();
    enum Pick { Category, Type, City, Building, Office, Division, Project, Person };
    // Opens the picker of a search button (or takes `result` as its answer).
    void search(Pick which, const QString* result = nullptr);

protected:
    void fill() override;

private:
    void unitChosen();
    void dropTables() override {
        types_.reset();
        cities_.reset();
        buildings_.reset();
        offices_.reset();
    }
    void clearPick(Pick which);
    void setPick(Pick which, long long code, const QString& name);
    QComboBox* units_;
    QLineEdit* names_[8];
    QPushButton* buttons_[8];
    long long codes_[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::unique_ptr<data::TempTable> types_, cities_, buildings_, offices_;
};

// Registers the six screens; called from registerScreens.
void registerRegisterReports(shell::ScreenRegistry& registry);

}  // namespace reports
