#pragma once
// The modal dialogs of the rate series that work on a table their caller
// holds open:
//   af_adufv / af_adtc   the UFV or exchange rate of one date (asset screens)
//   cn_gentc             one exchange rate over a range of dates (cn_tc)
//
// Use from an asset screen:
//   QString r = rates::af_adtc(session, *cnTc, fechaAlta, shownRate, this);
//   if (r == " ") shownRate = rates::exchangeRateOn(*cnTc, fechaAlta);

#include "rates/RateRules.h"
#include "shell/Session.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace rates {

// af_adufv / af_adtc: shows the date, an entry box for its value and the
// whole series; "Aceptar" stores the value, "Cancelar" leaves.
class OneDateDialog : public QDialog {
    Q_OBJECT
public:
    OneDateDialog(Series series, shell::Session& session, data::Table& table, const QDate& date,
                  const data::Decimal& value, QWidget* parent = nullptr);
    // " " after a save, "*" after "Cancelar".
    QString result() const { return result_; }

    void accept() override;   // "Aceptar"
    void reject() override;   // Esc: ignored, only the buttons lead out

private:
    void cancel();

    Series series_;
    shell::Session& session_;
    data::Table& table_;
    QDate date_;
    QString result_;
    QLineEdit* valueBox_ = nullptr;
};

// Opens the dialog modally and returns its result (also left in the
// session's cod_cta_).
QString af_adufv(shell::Session& session, data::Table& cnUfv, const QDate& date,
                 const data::Decimal& value, QWidget* parent = nullptr);
QString af_adtc(shell::Session& session, data::Table& cnTc, const QDate& date,
                const data::Decimal& value, QWidget* parent = nullptr);

// cn_gentc: writes one rate on every day of a range into the caller's CN_TC.
class RangeDialog : public QDialog {
    Q_OBJECT
public:
    RangeDialog(shell::Session& session, data::Table& cnTc, QWidget* parent = nullptr);

    // The tests made when the user leaves a date box: true when it passes,
    // else the message is shown and the box keeps the focus.
    bool leaveStart();
    bool leaveEnd();
    void save();   // "Grabar"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool showRefusal(const std::optional<shell::Notice>& n);

    shell::Session& session_;
    data::Table& table_;
    QLineEdit* start_ = nullptr;
    QLineEdit* end_ = nullptr;
    QLineEdit* rate_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool checking_ = false;
};

// A dd/mm/yyyy entry box; an incomplete date reads as the empty date.
QLineEdit* newDateBox(const QDate& value, QWidget* parent);
QDate dateOfBox(const QLineEdit* box);

}  // namespace rates
