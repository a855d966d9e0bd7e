/*
 * Puts modal dialogs behind the screen's interface and brings their answers back as a code, a flag
 * or a print result. The place, person, calendar and number dialogs run on the session held by
 * reference, and the calendar hands its day over through that session. The number picker is
 * assembled here from a column description and the caller's list; its answer is returned and also
 * left in the session.
 */
#include "InventoryDialogs.h"

#include "dialogs/Dialogs.h"
#include "dialogs/Picker.h"
#include "shell/Calendar.h"
#include "shell/Procs.h"
#include "shell/Look.h"

#include <QHeaderView>
#include <QTableWidget>

namespace inventory {

QString QtInventoryDialogs::pickPlace(Level level, long long unit, long long city, long long building,
                                      QWidget* parent) {
    switch (level) {
    case Level::Unit: return dialogs::af_bdistr_if(s_, parent);
    case Level::City: return dialogs::af_bnucleo_if(s_, unit, parent);
    case Level::Building: return dialogs::af_bugral_if(s_, unit, city, parent);
    case Level::Office: return dialogs::af_bubica_if(s_, unit, city, building, parent);
    }
    // Reached only by a value outside the four levels, which counts as a cancelled pick.
    return dialogs::kCancelled;
}

QString QtInventoryDialogs::pickPerson(QWidget* parent) { return dialogs::af_brespo_if(s_, parent); }

bool QtInventoryDialogs::calendar(int left, int top, QDate& chosen, QWidget* parent) {
    shell::CalendarDialog cal(s_, left, top, parent);
    // A non-empty answer from run() means no day was taken, and `chosen` keeps its old value.
    // Otherwise the day is read from the session field fe_calen_.
    if (!cal.run().isEmpty()) return false;
    chosen = s_.fe_calen_;
    return true;
}

QString QtInventoryDialogs::pickNumber(data::Table& numberList, QWidget* parent) {
    return af_bnumero_if(s_, numberList, parent);
}

print::Result QtInventoryDialogs::printSheet(const print::Report& report, const print::RowSource& rows,
                                             QWidget* parent) {
    return print::previewThenPrint(report, rows, parent);
}

void QtInventoryDialogs::printerSetup(QWidget* parent) {
    // Whatever the dialog runs into is not shown; the prints go on as before.
    try {
        print::printerSetup(parent);
    } catch (...) {
    }
}

QString af_bnumero_if(shell::Session& s, data::Table& numberList, QWidget* parent) {
    dialogs::PickerSpec setup;
    setup.name = QStringLiteral("af_bnumero_if");
    setup.caption = shell::productModuleCaption();
    setup.title = QStringLiteral("Número de Inventariacíon de Activos Fijos");
    setup.columns = {{QStringLiteral("Número"), QStringLiteral("NO_IFISICO"), QStringLiteral("99999")},
                    {QStringLiteral("Fecha"), QStringLiteral("FE_IFISICO"), {}},
                    {QStringLiteral("Nombre inventariador(a)"), QStringLiteral("NM_IFRESPO"), {}},
                    {QStringLiteral("Autorizado por"), QStringLiteral("NM_IFRESPA"), {}}};
    setup.nameField = QStringLiteral("NM_IFRESPO");
    s.cod_cta_ = QString(10, u' ');
    QString result = dialogs::kCancelled;
    const bool ran = shell::reportFailures(s.msg(), [&] {
        dialogs::Picker picker(s, setup, numberList, parent);
        // The date column as wide as a date; the names share the rest.
        QHeaderView* header = picker.grid()->horizontalHeader();
        // Positions follow the order of setup.columns: 1 is the date, 2 and 3 are the names.
        // Reordering the columns means changing these too.
        header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
        header->setSectionResizeMode(2, QHeaderView::Stretch);
        header->setSectionResizeMode(3, QHeaderView::Stretch);
        result = picker.run();
    });
    // A failed run is answered like a cancelled one, so callers have a single value to test.
    if (!ran) result = dialogs::kCancelled;
    s.cod_cta_ = result;
    return result;
}

}  // namespace inventory
