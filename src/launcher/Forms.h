#pragma once
// The launcher's administration forms, opened modal from the picker:
// AF_Add_Emp (new company), AF_Add_Gest (new fiscal year), AF_Mod_Emp
// (company name and NIT) and AF_Del_Emp (company deletion). They work on
// the register the picker holds open; after a change they leave sw_crea_
// at 1 and rutax at "*", so that the launcher ends.

#include "launcher/Rules.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace launcher {

struct FormContext {
    QString rootDir;        // the installation root (current folder)
    data::Table& reg;       // the root register, open shared
    shell::Messenger& msg;
    LauncherState& state;
};

// The frame the four forms share: caption, title, warnings, the six company
// entries, the year and period group and the two buttons.
class AdminFormBase : public QDialog {
    Q_OBJECT
public:
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* addressBox() const { return address_; }
    QLineEdit* phoneBox() const { return phone_; }
    QLineEdit* nitBox() const { return nit_; }
    QLineEdit* cityBox() const { return city_; }
    QLineEdit* patronalBox() const { return patronal_; }
    QComboBox* periodList() const { return period_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    AdminFormBase(FormContext ctx, const QString& title, const QStringList& warnings, bool yearGroup,
                  QWidget* parent);
    // Puts the year entry (spinner or list) into the year group.
    void setYearWidget(QWidget* w);
    CompanyEntries entries() const;
    void setEntries(const CompanyData& d);
    void clearEntries();
    // Every entry, list and button enabled or disabled.
    void setAllEnabled(bool on);
    // Shows a refusal and moves the focus to the field it names.
    void refuse(const shell::Notice& n);
    void focusField(const QString& objectName);
    // Closes with sw_crea_ 0.
    void cancel();
    // Closes after a change: sw_crea_ 1, rutax "*".
    void changed();
    void reject() override { cancel(); }
    virtual void aceptar() = 0;

    FormContext ctx_;
    QString code_;

private:
    QLineEdit* name_;
    QLineEdit* address_;
    QLineEdit* phone_;
    QLineEdit* nit_;
    QLineEdit* city_;
    QLineEdit* patronal_;
    QComboBox* period_ = nullptr;
    QWidget* yearHolder_ = nullptr;
    QPushButton* ok_;
    QPushButton* cancel_;
};

// AF_Add_Emp: a company with its first fiscal year.
class NewCompanyForm : public AdminFormBase {
    Q_OBJECT
public:
    NewCompanyForm(FormContext ctx, QWidget* parent = nullptr);
    QSpinBox* yearBox() const { return year_; }

protected:
    void aceptar() override;

private:
    QSpinBox* year_;
};

// AF_Add_Gest: the year before the first or after the last of a company.
class NewYearForm : public AdminFormBase {
    Q_OBJECT
public:
    NewYearForm(FormContext ctx, const QString& code, QWidget* parent = nullptr);
    QComboBox* yearList() const { return years_; }
    QString mark() const { return mark_; }   // TxtGest_ante_Sigu
    // Leaving the year list (also run when it loses the focus).
    void leaveYearList();

protected:
    void aceptar() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void disableAll(const shell::Notice& n);
    QComboBox* years_;
    NewYearSetup setup_;
    QString mark_;
    bool leaving_ = false;
    bool pendingLeave_ = false;
};

// AF_Mod_Emp: a company's name and NIT in every row of the register.
class ModifyCompanyForm : public AdminFormBase {
    Q_OBJECT
public:
    ModifyCompanyForm(FormContext ctx, const QString& code, QWidget* parent = nullptr);
    QSpinBox* yearBox() const { return year_; }

protected:
    void aceptar() override;

private:
    void notFound(const shell::Notice& n);
    QSpinBox* year_;
};

// AF_Del_Emp: archives, marks and removes a company.
class DeleteCompanyForm : public AdminFormBase {
    Q_OBJECT
public:
    DeleteCompanyForm(FormContext ctx, const QString& code, QWidget* parent = nullptr);

protected:
    void aceptar() override;

private:
    void lockFields();
    DeleteSetup setup_;
};

}  // namespace launcher
