#pragma once
// The picker: a read-only list (Grid1) of a catalog with a search box
// (Txt_busca) that narrows it by part of a name at every change, and the
// exit button "Salir". A double-click on a code cell, or Enter on any cell
// of the list, chooses that row; Enter in the search box moves the focus
// into the list, to the name column.

#include "Frame.h"
#include "PickerRules.h"

#include <memory>

class QLineEdit;
class QTableWidget;

namespace dialogs {

class Picker : public Frame {
    Q_OBJECT
public:
    // Reads the catalog `setup.table` by name from the session's folder.
    Picker(shell::Session& session, PickerSpec setup, QWidget* parent = nullptr);
    // Reads a table the caller holds open (a type list, a report's copy of
    // a catalog, the transfer screen's holders).
    Picker(shell::Session& session, PickerSpec setup, data::Table& source,
           QWidget* parent = nullptr);
    ~Picker() override;

    QTableWidget* grid() const { return grid_; }
    QLineEdit* searchBox() const { return search_; }
    // The codes listed, in list order.
    std::vector<long long> codes() const;
    // Chooses the row's code when `column` is the code column.
    void choose(int row, int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The rows for a search text (blank: the full list).
    virtual std::vector<data::Record> rowsFor(const QString& text);
    void fill(const std::vector<data::Record>& rows);
    data::Table& source() { return *source_; }
    const PickerSpec& setup() const { return spec_; }

private:
    void build();
    void rebuild();

    PickerSpec spec_;
    std::unique_ptr<data::Table> owned_;
    data::Table* source_ = nullptr;
    std::vector<data::Record> rows_;
    QTableWidget* grid_ = nullptr;
    QLineEdit* search_ = nullptr;
};

}  // namespace dialogs
