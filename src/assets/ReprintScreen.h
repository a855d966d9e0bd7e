#pragma once
// af_doc_baja, "Impresión del Documento de Baja ": every row of the disposal
// register with its value figures, ordered by any column, and the disposal
// document of the chosen row printed again.

#include "DisposalRules.h"
#include "print/Print.h"
#include "shell/Screens.h"

#include <QWidget>
#include <functional>
#include <memory>

class QTableWidget;
class QPushButton;

namespace assets {

class ReprintScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReprintScreen(const shell::ScreenContext& ctx, QWidget* parent = nullptr);
    ~ReprintScreen() override;

    // Locks the menu, opens the tables and fills the list; false (after
    // the message) when a table cannot be opened.
    bool start();

    using Printer = std::function<print::Result(const QString& layout, const print::RowSource& rows,
                                                const print::Variables& vars, print::Output out)>;
    void setPrinter(Printer p) { printer_ = std::move(p); }

    void order(int column);   // a click on a column header
    void printCurrent();      // Aceptar, or a double-click on a code
    void cancel();            // Cancelar: closes at once
    void escape();            // Esc: closes after a question
    int currentOrder() const { return order_; }
    QTableWidget* list() const { return grid_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void fillGrid();
    void closeAll();

    const shell::ScreenContext ctx_;
    Printer printer_;
    std::unique_ptr<data::Table> bajas_, codig_, distr_, finan_, divi_, ubica_, respo_, rubro_, srubro_, ugral_,
        nucleo_;
    std::unique_ptr<data::TempTable> list_;   // In_Arch_Tmpx
    std::vector<int> rows_;                   // list rows in the grid's order
    int order_ = 0;
    QTableWidget* grid_ = nullptr;
    shell::MenuHold menu_;
    bool started_ = false, closed_ = false;
};

}  // namespace assets
