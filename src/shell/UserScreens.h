#pragma once
// The screens of the users: the new-user screen cn_llave, the rights editor
// af_usuar and the about box cn_acerc; and the rules of the rights editor.

#include "data/Table.h"
#include "shell/Screens.h"
#include "shell/Users.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <memory>
#include <optional>

namespace shell {

// New user (menu "Utilidades", "Nuevo usuario").
class NewUserScreen : public QWidget {
    Q_OBJECT
public:
    explicit NewUserScreen(ScreenContext& ctx, QWidget* parent = nullptr);
    ~NewUserScreen() override;

    QLineEdit* nameBox() const { return nombre_; }
    QLineEdit* passwordBox() const { return clave_; }
    QLineEdit* confirmationBox() const { return confirma_; }
    QPushButton* okButton() const { return aceptar_; }
    QPushButton* cancelButton() const { return cancelar_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void accept();
    void leave();

    ScreenContext& ctx_;
    std::unique_ptr<data::Table> usuario_;
    QLineEdit* nombre_ = nullptr;
    QLineEdit* clave_ = nullptr;
    QLineEdit* confirma_ = nullptr;
    QPushButton* aceptar_ = nullptr;
    QPushButton* cancelar_ = nullptr;
    bool closing_ = false;
    MenuHold menu_;
};

namespace rights {

// One user as the editor's list holds it.
struct UserEntry {
    QString name;     // trimmed
    QString rights;   // trimmed
    int number = 0;
};
std::vector<UserEntry> listUsers(data::Table& usuario);

// A line of the working copy of the option list.
struct WorkRow {
    OptionRow option;
    int tick = 0;     // UNO_CERO
};
// The working copy for a rights string: tick i from character i (0 beyond
// its end, and for any character that is not a digit).
std::vector<WorkRow> workingCopy(const std::vector<OptionRow>& options, const QString& rights);
// "Aplicar Activo Fijo": every fixed-asset row (module 3) takes `on`.
void applyFixedAssets(std::vector<WorkRow>& rows, bool on);
// The rights string of the ticks: "1" for a tick, "0" otherwise.
QString rightsString(const std::vector<WorkRow>& rows);

// What a write of the editor found under the lock.
enum class Written { Done, Gone, Changed };

// Stores `rights` as CLAVE1 of the rows of the chosen user (trimmed name
// equal letter case counting, and the same number), under the table lock.
// Gone: no such row any more (deleted, or the name given to another user
// meanwhile); Changed: its rights string is no longer the one the editor
// loaded. In both cases nothing is written.
Written storeRights(data::Table& usuario, const UserEntry& chosen, const QString& rights,
                    data::LockWait& wait);
// Marks the chosen user's rows deleted (same name and number); Gone when
// there is no such row any more.
Written deleteUser(data::Table& usuario, const UserEntry& chosen, data::LockWait& wait);
// The message for a write that found the user gone or changed.
Notice writeRefusal(Written w, const QString& name);

}  // namespace rights

// The rights editor (menu "Utilidades", "Acceso a usuario ").
class RightsEditor : public QWidget {
    Q_OBJECT
public:
    explicit RightsEditor(ScreenContext& ctx, QWidget* parent = nullptr);
    ~RightsEditor() override;

    QListWidget* userList() const { return list_; }
    QLineEdit* nameBox() const { return nombre_; }
    QLineEdit* numberBox() const { return numero_; }
    QTableWidget* grid() const { return grid_; }
    QCheckBox* selectAll() const { return todos_; }
    QPushButton* applyButton() const { return aplicar_; }
    QPushButton* deleteButton() const { return elimina_; }
    QPushButton* saveButton() const { return grabar_; }
    QPushButton* cancelButton() const { return cancelar_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void choose(int row);
    void fillGrid();
    void readTicks();
    void apply();
    void save();
    void remove();
    void leave();
    void reloadUsers();
    // No user chosen: the name, number, rights grid and buttons emptied.
    void clearChoice();

    ScreenContext& ctx_;
    std::unique_ptr<data::Table> usuario_, cnOpcio_;
    std::vector<rights::UserEntry> users_;
    std::vector<rights::WorkRow> work_;
    std::optional<rights::UserEntry> chosen_;

    QListWidget* list_ = nullptr;
    QLineEdit* nombre_ = nullptr;
    QLineEdit* numero_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QCheckBox* todos_ = nullptr;
    QPushButton* aplicar_ = nullptr;
    QPushButton* elimina_ = nullptr;
    QPushButton* grabar_ = nullptr;
    QPushButton* cancelar_ = nullptr;
    bool closing_ = false;
    MenuHold menu_;
};

// The about box: modeless, without a title bar; changes nothing.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(const Session& s, QWidget* parent = nullptr);
    QPushButton* okButton() const { return aceptar_; }

private:
    QPushButton* aceptar_ = nullptr;
};

// Registers cn_llave, af_usuar and cn_acerc.
void registerScreens(ScreenRegistry& registry);

}  // namespace shell
