#pragma once
// af_trans, "Transferencia de Activos Fijos ": the transfer screen. The
// user chooses the unit (once), the date, the origin, destination and
// authoriser through the pickers, lists the assets the origin holder has
// at the origin office ("Mostrar Activos"), ticks the ones to move and
// presses "Transferir"; the transfer is written, its document offered and
// the screen closes.
//
// af_reptrans, "Reporte de Transferencias": the same screen in reprint
// mode: "Buscar Nº Transf. " loads a recorded transfer of the unit and
// "Reporte" prints its document again; the pickers stay disabled and
// nothing is written.

#include "TransferRules.h"
#include "print/Print.h"
#include "shell/Screens.h"

#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace transfers {

// The modal dialogs the screen opens; replaced by a script in tests.
class TransferDialogs {
public:
    virtual ~TransferDialogs() = default;
    virtual QString city(long long unit, QWidget* parent) = 0;                       // af_bnucleo
    virtual QString building(long long unit, long long city, QWidget* parent) = 0;   // af_bugral
    virtual QString office(long long unit, long long city, long long building, QWidget* parent) = 0;  // af_bubica
    // af_brespo: with swBperso 2 the rows of `holders`, else all staff.
    virtual QString person(int swBperso, data::Table* holders, QWidget* parent) = 0;
    virtual QString staff(QWidget* parent) = 0;                                       // af_btrespo
    // af_bno_trans: the chosen number as text ("*": none) and its year.
    virtual QString number(data::Table& list, int& year, QWidget* parent) = 0;
};

class TransferScreen : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Transfer, Reprint };
    TransferScreen(const shell::ScreenContext& ctx, Mode mode, QWidget* parent = nullptr);
    ~TransferScreen() override;

    // Builds the controls, opens the tables and shows the start state.
    // False (after the message) when a table cannot be opened.
    bool start();

    void setDialogs(std::unique_ptr<TransferDialogs> d) { dialogs_ = std::move(d); }
    using Printer = std::function<print::Result(const QString& layout, const print::RowSource& rows,
                                                const print::Variables& vars)>;
    void setPrinter(Printer p) { printer_ = std::move(p); }

    // --- operations (the buttons) -----------------------------------------
    void chooseUnit(int index);
    bool leaveDate();             // false: the date was refused
    void pickCity(bool destination);
    void pickBuilding(bool destination);
    void pickOffice(bool destination);
    void pickHolder(bool destination);
    void pickStaff();             // Image4
    void pickAuthoriser();
    void showAssets();            // Mostrar Activos
    void setTick(int row, bool on);
    void transfer();              // Transferir
    void findNumber();            // Buscar Nº Transf.
    void report();                // Reporte
    void cancel();                // Cancelar / Esc

    // --- state, for tests ---------------------------------------------------
    TransferInput input() const;
    const Header& header() const { return header_; }
    data::Table& documentTable() { return doc_->table(); }
    data::Table& transferList() { return list_->table(); }
    data::Table& holders(bool destination) { return (destination ? holdersD_ : holdersO_)->table(); }
    struct PickerContext {
        long long unit = 0, city = 0, building = 0, office = 0, respo = 0;
        int swBperso = 0;
    };
    const PickerContext& pickerContext() const { return pc_; }
    bool isClosed() const { return leaving_; }
    shell::Session& session() { return ctx_.session; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct SideBoxes {
        QLineEdit *cityNo, *cityName, *buildingNo, *buildingName, *officeNo, *officeName, *holderNo,
            *holderName, *cargo;
        QPushButton *city, *building, *office, *holder;
    };
    void build();
    QWidget* buildSide(bool destination);
    bool openTables();
    void closeTables();
    void leave();                // closes without a question
    void printDocument();        // the question, the print, then the closing
    void refreshGrid();
    void showNotice(const shell::Notice& n);
    void focusControl(const QString& name);
    void setPickersEnabled(bool on);
    Side side(bool destination) const;
    void setPlace(QLineEdit* no, QLineEdit* name, const Place& p);
    void showHeader(const Header& h);
    SideBoxes& boxes(bool destination) { return destination ? dest_ : origin_; }
    const SideBoxes& boxes(bool destination) const { return destination ? dest_ : origin_; }
    QDate dateValue() const;
    long long unitCode() const;
    QString unitName() const;

    const shell::ScreenContext ctx_;
    const Mode mode_;
    std::unique_ptr<TransferDialogs> dialogs_;
    Printer printer_;

    std::unique_ptr<data::Table> items_, itemm_, trans_, distr_, rubro_, nucleo_, ugral_, ubica_, respo_, codig_,
        ctrlm_;
    std::unique_ptr<data::TempTable> doc_;       // af_transx_ (alias af_transy_)
    std::unique_ptr<data::TempTable> list_;      // AF_TransfZ_
    std::unique_ptr<data::TempTable> holdersO_;  // Nom_Respo_OrigenX_
    std::unique_ptr<data::TempTable> holdersD_;  // Nom_Respo_DestinoX_

    PickerContext pc_;
    Header header_;
    Side listedOrigin_;          // the origin "Mostrar Activos" listed
    bool loaded_ = false;        // the reprint holds a looked-up transfer
    shell::MenuHold menu_;
    bool started_ = false, leaving_ = false, checking_ = false, ticksLocked_ = false, filling_ = false;

    QLabel* title_ = nullptr;
    QComboBox* unitBox_ = nullptr;
    QLineEdit *number_ = nullptr, *date_ = nullptr;
    QLineEdit *authNo_ = nullptr, *authName_ = nullptr, *authCargo_ = nullptr;
    QPushButton* authButton_ = nullptr;
    SideBoxes origin_{}, dest_{};
    QToolButton* staffButton_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton *showButton_ = nullptr, *okButton_ = nullptr, *cancelButton_ = nullptr, *reportButton_ = nullptr,
                *findButton_ = nullptr;
};

}  // namespace transfers
