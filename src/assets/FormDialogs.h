#pragma once
// The modal dialogs the asset form opens: the catalog pickers and quick-adds,
// the calendar, the one-date rate dialogs, the picture-file chooser and the
// picture viewer. The form talks to them through this interface, so tests
// can script them; QtFormDialogs opens the real ones.

#include "data/Decimal.h"
#include "data/Table.h"
#include "shell/Session.h"

#include <QDate>
#include <QString>

class QWidget;

namespace assets {

// The catalogs the form refers to.
enum class Catalog { Rubro, Srubro, Nucleo, Ugral, Ubica, Divi, Finan, Respo, RespoA };

// The open tables of the form that dialogs read or append to.
struct FormTables {
    data::Table* cnCodig = nullptr;   // slot 1
    data::Table* cnPctas = nullptr;   // slot 3
    data::Table* rubro = nullptr;     // 402
    data::Table* srubro = nullptr;    // 403
    data::Table* nucleo = nullptr;    // 404
    data::Table* ugral = nullptr;     // 405
    data::Table* ubica = nullptr;     // 406
    data::Table* divi = nullptr;      // 407
    data::Table* finan = nullptr;     // 408
    data::Table* respo = nullptr;     // 409
    data::Table* cnTc = nullptr;      // 341
    data::Table* cnUfv = nullptr;     // 342
    data::Table* typeList = nullptr;  // 471: the asset types of one category
};

// The context a picker or quick-add is opened with.
struct DialogContext {
    int unit = 0;              // No_Distr_U
    QString unitName;          // Nom_Distr_U
    long long nucleo = 0;      // No_Nucleo_U
    QString nucleoName;        // Nom_Nucleo_U
    long long ugral = 0;       // No_Ugral_U
    QString ugralName;         // Nom_Ugral_U
    long long rubrox = 0;      // No_rubrox_: category whose types are listed
    long long rubro = 0;       // No_Rubro_U: category a new type is filed under
    QString rubroName;         // Nom_Rubro_U
};

class FormDialogs {
public:
    virtual ~FormDialogs() = default;
    // The chosen code as trimmed text, or "*" when cancelled.
    virtual QString pick(Catalog c, const DialogContext& ctx, FormTables& t, QWidget* parent) = 0;
    // The new row's code as trimmed text, or "*" when cancelled.
    virtual QString quickAdd(Catalog c, const DialogContext& ctx, FormTables& t, QWidget* parent) = 0;
    // The calendar at (left, top): true and `chosen` set when a day was
    // chosen, false for its exit button.
    virtual bool calendar(int left, int top, QDate& chosen, QWidget* parent) = 0;
    // af_adufv / af_adtc: " " after a save, "*" after "Cancelar".
    virtual QString oneDate(bool ufv, data::Table& table, const QDate& date, const data::Decimal& value,
                            QWidget* parent) = 0;
    // The picture-file dialog in `folder`; empty when cancelled.
    virtual QString pictureFile(const QString& folder, QWidget* parent) = 0;
    // The picture viewer af_muestra_img.
    virtual void showPicture(const QString& path, QWidget* parent) = 0;
};

// The program's own dialogs.
class QtFormDialogs : public FormDialogs {
public:
    explicit QtFormDialogs(shell::Session& s) : s_(s) {}
    QString pick(Catalog c, const DialogContext& ctx, FormTables& t, QWidget* parent) override;
    QString quickAdd(Catalog c, const DialogContext& ctx, FormTables& t, QWidget* parent) override;
    bool calendar(int left, int top, QDate& chosen, QWidget* parent) override;
    QString oneDate(bool ufv, data::Table& table, const QDate& date, const data::Decimal& value,
                    QWidget* parent) override;
    QString pictureFile(const QString& folder, QWidget* parent) override;
    void showPicture(const QString& path, QWidget* parent) override;

private:
    shell::Session& s_;
};

}  // namespace assets
