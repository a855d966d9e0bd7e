#pragma once
// The modal dialogs the inventory screen opens: the location and person
// pickers, the calendar, the inventory-number picker af_bnumero_if, the
// count sheet's preview and print, and the printer setup. The screen talks
// to them through this interface, so tests can script them.

#include "data/Table.h"
#include "print/Print.h"
#include "shell/Session.h"

#include <QDate>
#include <QString>

class QWidget;

namespace inventory {

enum class Level { Unit, City, Building, Office };

class InventoryDialogs {
public:
    virtual ~InventoryDialogs() = default;
    // A location picker under its parents; the chosen code or "*".
    virtual QString pickPlace(Level level, long long unit, long long city, long long building,
                              QWidget* parent) = 0;
    // The responsible-person picker (counter and authoriser); code or "*".
    virtual QString pickPerson(QWidget* parent) = 0;
    // The calendar at (left, top): true and `chosen` set when a day was chosen.
    virtual bool calendar(int left, int top, QDate& chosen, QWidget* parent) = 0;
    // The inventory-number picker over the number list; number or "*".
    virtual QString pickNumber(data::Table& numberList, QWidget* parent) = 0;
    // The count sheet: preview, then the printer dialog.
    virtual print::Result printSheet(const print::Report& report, const print::RowSource& rows,
                                     QWidget* parent) = 0;
    virtual void printerSetup(QWidget* parent) = 0;
};

// The program's own dialogs.
class QtInventoryDialogs : public InventoryDialogs {
public:
    explicit QtInventoryDialogs(shell::Session& s) : s_(s) {}
    QString pickPlace(Level level, long long unit, long long city, long long building,
                      QWidget* parent) override;
    QString pickPerson(QWidget* parent) override;
    bool calendar(int left, int top, QDate& chosen, QWidget* parent) override;
    QString pickNumber(data::Table& numberList, QWidget* parent) override;
    print::Result printSheet(const print::Report& report, const print::RowSource& rows,
                             QWidget* parent) override;
    void printerSetup(QWidget* parent) override;

private:
    shell::Session& s_;
};

// af_bnumero_if "Número de Inventariacíon de Activos Fijos": the stored
// inventories of the number list with date, counter and authoriser,
// narrowed by the counter's name. Returns the chosen number or "*".
QString af_bnumero_if(shell::Session& session, data::Table& numberList, QWidget* parent = nullptr);

}  // namespace inventory
