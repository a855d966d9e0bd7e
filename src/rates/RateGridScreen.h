#pragma once
// cn_tc and cn_ufv: a fiscal year of CN_TC or CN_UFV as one grid of 31 day
// rows by 12 month columns in fiscal-year order, with "Grabar", "Reporte",
// "Salir", "Elegir Impresora", the imports, "Genera tc" (cn_tc) and the
// previous-year UFV box (cn_ufv).

#include "rates/RateRules.h"
#include "shell/Screens.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <memory>

class QLineEdit;
class QTableView;

namespace rates {

// "Grabar" of the UFV editor when CN_UFV has no row to carry the
// previous-year value.
inline const QString kPreviousYearUnstored = QStringLiteral(
    "El Indice UFV de la gestión anterior no se registró: la tabla no tiene ningún día "
    "registrado. Registre el UFV de al menos un día y vuelva a Grabar. ");

// The grid's view of a YearGrid: column 0 the day, 1..12 the months.
class YearGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit YearGridModel(YearGrid& grid, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void reload();   // after the grid's rows were replaced

private:
    YearGrid& grid_;
};

class RateGridScreen : public QWidget {
    Q_OBJECT
public:
    // Opens the table and fills the grid; check isReady() afterwards (a
    // table that cannot be opened was reported and the screen closes).
    RateGridScreen(Series series, const shell::ScreenContext& ctx, QWidget* parent = nullptr);
    ~RateGridScreen() override;

    bool isReady() const { return table_ != nullptr; }
    YearGrid& grid() { return grid_; }
    QTableView* view() const { return view_; }

    void save();          // "Grabar"
    void report();        // "Reporte"
    void leave();         // "Salir"
    void choosePrinter(); // "Elegir Impresora"
    void generate();      // "Genera tc"
    void browseFolder();  // "Examinar"
    void importTable();   // "Importar" / "Importar desde DBF"
    void browseText();    // "EXaminar"
    void importText();    // "Importar desde TXT"

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void reloadFromTable();
    void syncPreviousYear();
    void finish();
    bool confirmDiscard(const QString& title);

    Series series_;
    shell::ScreenContext ctx_;
    std::unique_ptr<data::Table> table_;
    YearGrid grid_;
    YearGridModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QLineEdit* prevYearBox_ = nullptr;
    QLineEdit* pathBox_ = nullptr;
    QLineEdit* textPathBox_ = nullptr;
    shell::MenuHold menu_;
};

}  // namespace rates
