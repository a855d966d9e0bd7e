#pragma once
// The asset form: the screen frame that the addition, modification and
// disposal screens share. It opens the screen's tables, keeps the unit's
// asset list, switches the controls between the read-only and the entry
// state, steps through the unit's assets in code order, shows one asset,
// runs the field handlers (date and rates, currency, type of addition,
// catalog pickers and quick-adds, code, picture, life boxes), prints the
// reception certificate, the addition document and the barcode label, and
// closes everything with Salir. A screen adds its command buttons and its
// own start, and overrides only the points below where it differs.
//
// AssetForm.cpp holds the tables, the states and leaving; AssetFormLayout.cpp
// the controls; AssetFormBrowse.cpp the unit choice, the steps and the find
// panel; AssetFormShow.cpp the display of an asset and the entry's values;
// AssetFormFields.cpp the field handlers; AssetFormPrints.cpp the prints.

#include "AdditionRules.h"
#include "Barcode.h"
#include "FormDialogs.h"
#include "print/Print.h"
#include "shell/Screens.h"

#include <QElapsedTimer>
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QHBoxLayout;

namespace assets {

class AssetForm : public QWidget {
    Q_OBJECT
public:
    explicit AssetForm(const shell::ScreenContext& ctx, QWidget* parent = nullptr);
    ~AssetForm() override;

    // Builds the controls, opens the tables, enters the start state and
    // runs the screen's own start. False (after the message) when a table
    // cannot be opened.
    bool start();

    // Dialogs and printing, replaceable for tests.
    void setDialogs(std::unique_ptr<FormDialogs> d) { dialogs_ = std::move(d); }
    using Printer = std::function<print::Result(const QString& layout, const print::RowSource& rows,
                                                const print::Variables& vars, print::Output out)>;
    void setPrinter(Printer p) { printer_ = std::move(p); }

    // --- operations of the frame ---------------------------------------
    void enabledF();          // read-only state
    void enabledT();          // entry state
    void cereaCampos();       // clears the fields
    // Shows the asset `code` of the chosen unit; false when it is not in AF_ITEMS.
    bool muestra(const QString& code);
    void chooseUnit(int index);   // unit combo validation
    void first();
    void last();
    void next();
    void previous();
    void openGoTo();
    void acceptGoTo();        // the find panel's Aceptar, Enter in its box, or leaving it
    void cancelGoTo();
    void exit();              // Salir
    void printActa();         // AcTa
    void printDocAlta();      // Doc.Alta
    void printLabel();        // Cod Barra

    // Field handlers (also run by leaving the controls).
    bool leaveDate();
    // The date box's text when it names no day ("Fecha no válida: ..."),
    // checked before the period and the open month.
    std::optional<shell::Notice> invalidDate() const;
    // The date a new entry starts with: one the date checks accept.
    QDate proposedDate() const;
    bool leaveCurrency();
    bool leaveKind();
    bool leaveCode();
    void leaveLife();
    bool leaveAmount();
    bool chooseCurrency();   // the currency list changed or left during a full change
    void pickDate();
    void oneDate(bool ufv);
    void pick(Catalog c);
    void quickAdd(Catalog c);
    void choosePicture();
    void zoom();
    void chooseCondition(int row);

    // The values of the controls.
    AssetEntry entry() const;
    int mode() const { return mode_; }           // SW_OP_AF
    int unit() const { return unit_; }           // No_distr_
    bool found() const { return swFind_; }       // sw_find_
    const QString& barcodePath() const { return lcImage_; }
    const QString& picturePath() const { return rutaImage_; }
    QString imageFolder() const;                  // on disk
    QString unitListName() const;                 // the unit list's table name
    std::vector<QString> unitCodes();             // the unit list in its order
    // The register row of a code of the unit list (0 when not known).
    int unitRow(const QString& code) const;
    shell::Session& session() { return ctx_.session; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // --- where a screen differs ------------------------------------------
    virtual QString titleText();
    virtual void addCommandButtons(QHBoxLayout* footer) { (void)footer; }
    virtual void setCommandsEnabled(bool on) { (void)on; }
    // The screen's own start, after the frame's start state.
    virtual void startScreen() {}
    // What the read-only state leaves usable besides Salir, after the frame
    // disabled the rest.
    virtual void readOnlyState() {}
    // After an asset was shown; `kindBefore` is the type of addition shown before.
    virtual void assetShown(int kindBefore) { (void)kindBefore; }
    // Whether another unit can be chosen now.
    virtual bool unitChoiceOpen() const { return true; }
    // Whether the find panel's choice leaves the prints usable.
    virtual bool printsAfterFind() const { return true; }
    // Whether leaving the type of addition runs its rules.
    virtual bool kindRulesApply() const { return mode_ == 1; }
    // Before a catalog's quick-add opens.
    virtual void beforeQuickAdd(Catalog c) { (void)c; }
    // After a picture file was accepted.
    virtual void pictureTaken() {}
    // The amounts the documents of the print buttons show.
    virtual Amounts documentAmounts(const AssetEntry& e) const;
    // After a category was picked or quick-added (the correlative).
    virtual void afterCategory() {}
    // After a type was quick-added (the correlative); false stops its focus step.
    virtual bool afterTypeQuickAdd() { return true; }

    // The barcode picture hidden until an asset is shown, its place kept.
    void hideBarcodeUntilShown();
    // A command button of the footer, as wide as the frame's own.
    QPushButton* addFooterButton(QHBoxLayout* footer, const QString& name, const QString& caption,
                                 const QString& tip = {});

    void showNotice(const shell::Notice& n);
    void focusControl(const QString& objectName);
    void browseButtons();      // navigation, command, prints enabled; Guardar disabled
    void reloadUnitList();
    // Lets the windows repaint during a long read of the unit (`row`: the row reached).
    void keepPainting(int row);
    void setMode(int m) { mode_ = m; }
    void setReceipt(long long n);
    void setCorrelatives(const QString& c);
    void setPictureShown(const QString& path);
    DialogContext dialogContext() const;
    bool fillCategory(long long code);
    void setAmountBox(QLineEdit* box, const data::Decimal& v);
    void setShownAmounts(const Amounts& a) { shownAmounts_ = a; }
    // Prints a document of the shown entry.
    print::Result runPrint(const QString& layout, const print::Variables& vars, print::Output out);
    // After a save: the reception certificate of the saved entry offered.
    void offerActaAfterSave(const QString& code);
    // After a save: the unit's list read again and its first asset shown
    // read-only, after the message `saved`.
    void showUnitAfterSave(const QString& waitText, const QString& saved);
    QString storedRuta() const;   // RUTA_IMAGE of AF_CODIG

    const shell::ScreenContext ctx_;
    std::unique_ptr<FormDialogs> dialogs_;
    Printer printer_;
    BarcodePicture barcode_;

    // Tables in their slots.
    std::unique_ptr<data::Table> cnCodig_, cnPctas_, items_, itemm_, recep_, altas_, bajas_, ctrlm_,
        codig_, cnTc_, cnUfv_, distr_, rubro_, srubro_, nucleo_, ugral_, ubica_, divi_, finan_, respo_,
        local_, estado_;
    std::unique_ptr<data::TempTable> unitList_;   // 461
    std::unique_ptr<data::TempTable> typeList_;   // 471
    // The unit list's codes in code order, and the register row of each code
    // (its first in storage order), kept from its last reload.
    std::vector<QString> unitCodes_;
    QHash<QString, int> unitRows_;
    FormTables tables_;

    // Screen-wide values.
    int mode_ = 0;             // SW_OP_AF
    int unit_ = 0;             // No_distr_
    bool swFind_ = false;
    int listPos_ = -1;         // row of the unit list reached
    long long rubrox_ = 0;     // No_rubrox_
    long long rubroU_ = 0;     // No_Rubro_U
    QString rubroUName_;       // Nom_Rubro_U
    QString origen_;           // the chosen or shown picture
    QString rutaImage_;        // Ruta_Image_
    QString lcImage_;          // barcode picture
    data::Decimal ufv_, rate_; // full values behind the display boxes
    Amounts shownAmounts_;
    int boxCurrency_ = 1;      // currency of the amounts in the value boxes
    int storedCurrency_ = 1;   // MONEDA of the shown asset
    int kindApplied_ = 0;      // the type of addition whose condition rule the form holds
    QString drive_;            // the current drive ("C:"), empty where there is none
    shell::MenuHold menu_;
    bool started_ = false, leaving_ = false, checking_ = false, inGoTo_ = false;
    QElapsedTimer painted_;   // since the windows last repainted during a read

    // Controls.
    QLabel* title_ = nullptr;
    QPushButton *bof_ = nullptr, *skipBack_ = nullptr, *go_ = nullptr, *skip_ = nullptr, *eof_ = nullptr;
    QFrame* goPanel_ = nullptr;
    QLineEdit* goCode_ = nullptr;
    QComboBox *unitBox_ = nullptr, *kind_ = nullptr, *currency_ = nullptr, *estadoList_ = nullptr;
    QLineEdit *code_ = nullptr, *receipt_ = nullptr, *date_ = nullptr, *ufvBox_ = nullptr, *rateBox_ = nullptr,
              *value_ = nullptr, *depreciation_ = nullptr, *residual_ = nullptr;
    QLabel *lblVi_ = nullptr, *lblDa_ = nullptr, *lblVr_ = nullptr;
    QPushButton *dateButton_ = nullptr, *ufvButton_ = nullptr, *rateButton_ = nullptr;
    QLineEdit *actualizar_ = nullptr, *depreciar_ = nullptr, *coef_ = nullptr, *life_ = nullptr,
              *remaining_ = nullptr, *estado_box_ = nullptr, *placa_ = nullptr, *prefix_ = nullptr;
    QPlainTextEdit* descrip_ = nullptr;
    QLineEdit *quantity_ = nullptr, *correA_ = nullptr, *correB_ = nullptr;
    QLineEdit* rutaBox_ = nullptr;
    QLabel *picture_ = nullptr, *barcodeImage_ = nullptr;
    QPushButton *pictureButton_ = nullptr, *zoomButton_ = nullptr, *labelButton_ = nullptr;
    QPushButton *actaButton_ = nullptr, *docAltaButton_ = nullptr, *exitButton_ = nullptr;
    struct CatalogBoxes {
        QLineEdit* number = nullptr;
        QLineEdit* name = nullptr;
        QLineEdit* cargo = nullptr;
        QPushButton* pick = nullptr;
        QPushButton* add = nullptr;
    };
    CatalogBoxes boxes_[9];
    CatalogBoxes& boxes(Catalog c) { return boxes_[static_cast<int>(c)]; }
    const CatalogBoxes& boxes(Catalog c) const { return boxes_[static_cast<int>(c)]; }

private:
    void build();
    void disableAll();
    bool openTables();
    void closeTables();
    enum class Step { First, Last, Next, Previous };
    void step(Step s);
    void setStepping(bool on);
    // After a step or a find: go-to, Salir, the commands and (if `prints`)
    // the prints usable; the asset's description, or the message that it
    // was not found.
    void finishStep(bool shown, bool prints);
    void setCurrencyLabels(int currency);
    std::optional<shell::Notice> placeRefusal(Catalog c) const;   // a catalog that needs its parents
    void emptyCatalog(Catalog c);
    void homeCursors();   // every box shows the start of its text
    void lookUp(Catalog c, long long code);
    void typeFocusStep(bool quickAdded);
    QString storedPictureOnDisk(const QString& stored) const;
};

}  // namespace assets
