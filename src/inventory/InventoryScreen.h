#pragma once
// af_ifisico, "INVENTARIO FISICO DE ACTIVO FIJOS": the physical inventory of
// one office. The header (number, date, counter, authoriser and the office
// down unit > city > building > office), "Conteo de Activos" (every asset
// of the office, missing), the reading of asset codes (counted, or surplus
// when the list lacks them), "Guardar" (the numbered inventory into
// AF_IFISICO), the reload of a stored inventory in edit mode, the count
// sheet and the printer setup.

#include "InventoryDialogs.h"
#include "InventoryRules.h"
#include "shell/Screens.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace inventory {

// The working list as the grid shows it: code, category name, description
// and the three flags (0 shown blank); counted rows light blue.
class WorkingListModel : public QAbstractTableModel {
public:
    explicit WorkingListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void reload(data::Table* working);
    // The row showing record `recno`, or -1.
    int rowOf(int recno) const;
    int recnoAt(int row) const { return row >= 0 && row < rowCount() ? rows_[static_cast<std::size_t>(row)].recno : 0; }
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(rows_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 6; }
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

private:
    struct Row {
        int recno = 0;
        QString cells[3];
        long long flags[3] = {0, 0, 0};
    };
    std::vector<Row> rows_;
};

class InventoryScreen : public QWidget {
    Q_OBJECT
public:
    enum class State { Opening, Add, Edit, Saved };

    explicit InventoryScreen(const shell::ScreenContext& ctx, QWidget* parent = nullptr);
    ~InventoryScreen() override;

    // Opens the tables, builds the number list, proposes the number and
    // enters the opening state; false (after the message) when a table
    // cannot be opened.
    bool start();
    void setDialogs(std::unique_ptr<InventoryDialogs> d) { dialogs_ = std::move(d); }

    // --- the buttons ------------------------------------------------------------
    void add();          // Adicionar
    void edit();         // Editar
    void count();        // Conteo de Activos
    void save();         // Guardar
    void exit();         // Salir
    void print();        // Visualizar
    void printerSetup(); // Elegir ImP.
    void reopen();       // the inventory search button
    void readCode();     // Aceptar of the code panel
    void cancelCode();   // Cancelar of the code panel
    void pickDate();     // the calendar button
    bool leaveDate();    // the date box left: false keeps the focus there
    void pickPlace(Level level);
    void pickPerson(bool authoriser);

    // --- what the screen holds --------------------------------------------------
    State state() const { return state_; }
    int mode() const { return mode_; }            // SW_OP_IFAF
    Header header() const;
    void setHeader(const Header& h);              // the boxes (tests and the reload)
    data::Table& workingList() { return working_->table(); }
    data::Table& printTable() { return printTable_->table(); }
    data::Table& numberList() { return numberList_->table(); }
    QString workingListName() const;
    // Dialog context (No_Distr_U, No_Nucleo_U, No_Ugral_U, No_Ubica_U).
    long long contextUnit() const { return noDistrU_; }
    long long contextCity() const { return noNucleoU_; }
    long long contextBuilding() const { return noUgralU_; }
    long long contextOffice() const { return noUbicaU_; }
    WorkingListModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    bool openTables();
    void closeTables();
    void applyState(State s);
    void clearHeaderChoices();
    void showChoice(QLineEdit* box, const Choice& c);
    void showNotice(const shell::Notice& n);
    void focusControl(const QString& objectName);
    void gridColor(int currentRecno = 0);
    // After a wait message: the screen takes the keyboard again.
    void takeKeyboardBack();
    Period period() const;
    Catalogs catalogs();

    const shell::ScreenContext ctx_;
    std::unique_ptr<InventoryDialogs> dialogs_;
    State state_ = State::Opening;
    int mode_ = 0;
    long long noDistrU_ = 0, noNucleoU_ = 0, noUgralU_ = 0, noUbicaU_ = 0;
    Replaced reloaded_;        // the inventory the list was reloaded from
    bool placeFixed_ = false;  // the list holds a count of the header's place
    Choice counter_, authoriser_, unit_, city_, building_, office_;
    shell::MenuHold menu_;
    bool started_ = false, leaving_ = false, checking_ = false;

    std::unique_ptr<data::Table> items_, reg_, ctrlm_, distr_, nucleo_, ugral_, ubica_, respo_, rubro_,
        srubro_, codig_;
    std::unique_ptr<data::TempTable> working_, printTable_, numberList_;

    QLabel* title_ = nullptr;
    QLineEdit *number_ = nullptr, *date_ = nullptr, *counterName_ = nullptr, *authoriserName_ = nullptr,
              *unitName_ = nullptr, *cityName_ = nullptr, *buildingName_ = nullptr, *officeName_ = nullptr,
              *code_ = nullptr;
    QPushButton *addButton_ = nullptr, *editButton_ = nullptr, *delButton_ = nullptr, *saveButton_ = nullptr,
                *viewButton_ = nullptr, *setupButton_ = nullptr, *exitButton_ = nullptr, *countButton_ = nullptr,
                *searchButton_ = nullptr, *dateButton_ = nullptr, *counterButton_ = nullptr,
                *authoriserButton_ = nullptr, *unitButton_ = nullptr, *cityButton_ = nullptr,
                *buildingButton_ = nullptr, *officeButton_ = nullptr, *acceptButton_ = nullptr,
                *cancelButton_ = nullptr;
    QTableView* grid_ = nullptr;
    WorkingListModel* model_ = nullptr;
};

}  // namespace inventory
