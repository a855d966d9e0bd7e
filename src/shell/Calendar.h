#pragma once
// The calendar date picker cn_caled: a modal month sheet for the years 1901
// to 2100. The caller places it, opens it and reads the result:
//
//   shell::CalendarDialog cal(session, left, top, this);
//   if (cal.run().isEmpty()) dateBox->setDate(session.fe_calen_);
//
// run() returns "" when a day was chosen (the date in fe_calen_) and "*"
// for "Salir" (fe_calen_ unchanged); sw_calen_ holds the same value.

#include "shell/Session.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <array>

namespace shell {

// Weekday of a date, 1 = Sunday to 7 = Saturday.
int weekdaySundayFirst(const QDate& d);
// Button (1..42) of day `day` in the sheet of month `month` of `year`;
// 0 when the month has no such day.
int calendarButton(int year, int month, int day);

class CalendarDialog : public QDialog {
    Q_OBJECT
public:
    CalendarDialog(Session& s, int left, int top, QWidget* parent = nullptr);

    // Opens the dialog modally; "" (a date chosen) or "*".
    QString run();

    QComboBox* monthList() const { return month_; }
    QSpinBox* yearSpinner() const { return year_; }
    // Day button 1..42.
    QPushButton* dayButton(int n) const { return days_.at(static_cast<std::size_t>(n - 1)); }
    QPushButton* exitButton() const { return salir_; }

    void showMonth();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void choose(int button);

    Session& s_;
    QComboBox* month_ = nullptr;
    QSpinBox* year_ = nullptr;
    std::array<QPushButton*, 42> days_{};
    QPushButton* salir_ = nullptr;
    bool done_ = false;
};

}  // namespace shell
