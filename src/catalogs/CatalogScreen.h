#pragma once
// The catalog editor frame that the nine catalog editors share: a read-only
// list, the buttons "Adicionar", "Editar", "Baja" (never enabled),
// "Visualizar" and "Salir", and an edit panel hidden until a row is added or
// edited, with "Aceptar" and "Cancelar". Members fill in the list, the panel
// and the save through the virtual functions.

#include "CatalogRules.h"
#include "shell/Screens.h"

#include <QWidget>
#include <optional>
#include <memory>

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace catalogs {

class CatalogScreen : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Browse, Add, Edit };

    CatalogScreen(const shell::ScreenContext& ctx, const QString& screenName,
                  const QString& header);
    ~CatalogScreen() override;

    // Takes the menu lock, opens the tables and builds the list. False when
    // a table cannot be opened (the message was shown, the lock released).
    bool start();

    Mode mode() const { return mode_; }
    QTableWidget* grid() const { return grid_; }
    QWidget* panel() const { return panel_; }

    // The operations, as the buttons start them.
    void add();
    void edit();
    void accept();
    void cancel();
    void visualize();
    void exit();

protected:
    shell::Session& session() const { return ctx_.session; }
    shell::Messenger& msg() const { return *ctx_.session.messenger; }
    QString folder() const { return ctx_.session.folder; }

    // --- hooks for the members -----------------------------------------
    virtual void openTables() = 0;                    // throws data::TableError
    virtual void closeTables() {}
    virtual QStringList columns() const = 0;
    virtual void fillList() = 0;                      // rows into the grid
    virtual bool editColumn(int column) const { return column == 0; }
    // A refusal of "Adicionar" before the panel opens (no code left).
    virtual std::optional<shell::Notice> addRefusal() { return std::nullopt; }
    virtual void beginAdd() = 0;                      // the panel for a new row
    virtual bool beginEdit(int row) = 0;              // false: the row was not found
    virtual SaveResult save() = 0;
    virtual void afterSave(const SaveResult& r);      // default: rebuild, first row current
    virtual void clearPanel();
    virtual void print() = 0;

    // Helpers for the members.
    void setRows(const std::vector<QStringList>& rows, const std::vector<int>& rightAligned = {});
    void setCurrentRow(int row);
    int currentRow() const;
    QFormLayout* form() const { return form_; }
    QHBoxLayout* buttonRow() const { return buttons_; }
    void setPanelTitle(const QString& t);
    void setCodeLabel(const QString& t);
    void setNameLabel(const QString& t);
    QLineEdit* codeBox() const { return code_; }
    QLineEdit* nameBox() const { return name_; }
    long long codeValue() const;
    void setCodeEditable(bool editable);
    void setCodeValue(long long code);
    void focusField(const QString& objectName);
    void showNotice(const shell::Notice& n);
    // Runs f, showing a store failure as a message; false on failure.
    bool guarded(const std::function<void()>& f);

    bool eventFilter(QObject* o, QEvent* e) override;
    // The window has no close box: only "Salir" closes it.
    void closeEvent(QCloseEvent* e) override;

    // The row as "Editar" loaded it; its save writes nothing when another
    // workstation changed it meanwhile.
    std::optional<data::Record> loaded_;
    const data::Record* loaded() const { return loaded_ ? &*loaded_ : nullptr; }

private:
    void setBrowse();
    void setPanelMode(Mode m);

    shell::ScreenContext ctx_;
    QString screenName_;
    Mode mode_ = Mode::Browse;
    shell::MenuHold menu_;
    bool leaving_ = false;

    QLabel* header_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton *add_ = nullptr, *edit_ = nullptr, *del_ = nullptr, *print_ = nullptr,
                *exit_ = nullptr, *ok_ = nullptr, *cancel_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* title_ = nullptr;
    QFormLayout* form_ = nullptr;
    QLabel *codeLabel_ = nullptr, *nameLabel_ = nullptr;
    QLineEdit *code_ = nullptr, *name_ = nullptr;
};

}  // namespace catalogs
