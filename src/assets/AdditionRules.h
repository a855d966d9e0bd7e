#pragma once
// The rules of the addition, which the asset form's other screens (modify,
// disposal, transfer) build on: the open month and the title, the receipt
// number, the correlative, the code checks, the tests of the addition and of
// the document prints, and the addition's write into AF_ITEMS, AF_ALTAS and
// AF_RECEP. Each takes the open tables and returns its result or a refusal
// (shell::Notice with the exact text, title, icon and the control to focus).

#include "data/Decimal.h"
#include "data/Table.h"
#include "shell/Messages.h"
#include "shell/MonthTitle.h"

#include <QDate>
#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace assets {

// Table names of the asset register.
inline const QString kItems = QStringLiteral("AF_ITEMS");
inline const QString kAltas = QStringLiteral("AF_ALTAS");
inline const QString kRecep = QStringLiteral("AF_RECEP");
inline const QString kBajas = QStringLiteral("AF_BAJAS");
inline const QString kCtrlm = QStringLiteral("AF_CTRLM");
inline const QString kCodig = QStringLiteral("AF_CODIG");
inline const QString kEstado = QStringLiteral("AF_ESTADO");

// Object names of the form's controls that refusals put the focus on.
namespace ctl {
inline const QString kUnit = QStringLiteral("cmbunidad");
inline const QString kCode = QStringLiteral("TxtCno_codigo");
inline const QString kReceipt = QStringLiteral("txtno_rece");
inline const QString kKind = QStringLiteral("cmbtipo_alta");
inline const QString kDate = QStringLiteral("txtfe_rece");
inline const QString kUfv = QStringLiteral("txtUFV");
inline const QString kRate = QStringLiteral("txttasa");
inline const QString kCurrency = QStringLiteral("cmbmoneda");
inline const QString kValue = QStringLiteral("txtval_bs");
inline const QString kDepreciation = QStringLiteral("txtda_bs");
inline const QString kResidual = QStringLiteral("txtVal_da_bs");
inline const QString kQuantity = QStringLiteral("txtcantidad");
inline const QString kLife = QStringLiteral("txtvidutilm");
inline const QString kRemaining = QStringLiteral("txtvidrestm_h");
inline const QString kDescription = QStringLiteral("txtDescrip");
inline const QString kCondition = QStringLiteral("Cmb_estado");
inline const QString kPickRubro = QStringLiteral("Cmd_Brubro");
inline const QString kPickSrubro = QStringLiteral("Cmd_Bsrubro");
inline const QString kPickNucleo = QStringLiteral("Cmd_BNucleo");
inline const QString kPickUgral = QStringLiteral("Cmd_BUgral");
inline const QString kPickUbica = QStringLiteral("Cmd_Bubica");
inline const QString kPickDivi = QStringLiteral("Cmd_BDivi");
inline const QString kPickFinan = QStringLiteral("Cmd_BFinan");
inline const QString kPickRespo = QStringLiteral("Cmd_Brespo");
inline const QString kPickRespoA = QStringLiteral("Cmd_BrespoA");
}  // namespace ctl

// --- the open month ---------------------------------------------------------

using shell::OpenMonth;
using shell::openMonth;
using shell::monthStatus;
// "ADICIÓN DE ACTIVOS FIJOS" + 20 blanks + the month status.
QString additionTitle(data::Table& ctrlm);

// --- numbering ---------------------------------------------------------------

// One above the highest receipt number of AF_RECEP and of AF_ALTAS (the
// journal keeps the numbers of disposed assets, whose reception records are
// deleted); 1 when both are empty.
long long nextReceiptNumber(data::Table& recep, data::Table& altas);

// The correlative of a new asset of `unit` and `category`: one more than the
// highest CORRE of that pair in AF_ITEMS and in AF_BAJAS, five digits. The
// refusals of the routine: no unit, quantity 0 or not 1, above 99999.
std::variant<QString, shell::Notice> correlative(data::Table& items, data::Table& bajas, int unit,
                                                 long long category, int quantity);

// --- code checks ---------------------------------------------------------------

// Leaving the code box while adding: blank, or already in AF_ITEMS, AF_ALTAS
// or AF_RECEP (trimmed, upper-cased on both sides).
std::optional<shell::Notice> codeBoxCheck(const QString& code, data::Table& items,
                                          data::Table& altas, data::Table& recep);
// The save's test, run again under its locks: trimmed, upper-cased codes
// compared in AF_ITEMS, AF_ALTAS, then AF_RECEP, as the code box does.
std::optional<shell::Notice> codeInUse(const QString& code, data::Table& items, data::Table& altas,
                                       data::Table& recep);
shell::Notice codeExists(const QString& code);
// A barcode reader types back only printable ASCII (blank to "~"): a code
// with Ñ, accents or other letters would print a label that scans as another
// code. New codes are refused at the code box and at the save.
bool codeScansBack(const QString& code);
std::optional<shell::Notice> codeCharsRefusal(const QString& code);
// The warning before printing the labels of existing codes that a reader
// would not type back (the first few of them are named).
std::optional<shell::Notice> labelScanWarning(const QStringList& codes);

// --- the entry ---------------------------------------------------------------

// The values of the asset form, as the screen holds them.
struct AssetEntry {
    int unit = 0;                 // 0: no unit chosen
    QString unitName;
    QString code;                 // as typed
    long long receipt = 0;
    int kind = 0;                 // TIPO_ALTA: 1, 2; 0 none chosen
    QDate date;
    data::Decimal ufv, rate;
    int currency = 1;             // 1 Bs., 2 $us, 0 none chosen
    data::Decimal value, depreciation;
    long long rubro = 0;
    QString rubroName;
    long long srubro = 0;
    QString srubroName;
    QString depreciar, actualizar;   // "SI", "NO" or blank
    data::Decimal coefficient;
    int life = 0, remaining = 0;
    QString estado, placa;
    long long nucleo = 0, ugral = 0, ubica = 0, divi = 0, finan = 0;
    QString nucleoName, ugralName, ubicaName, diviName, finanName;
    long long respo = 0, respoA = 0;
    QString respoName, respoCargo, respoAName, respoACargo;
    QString description;
    int quantity = 1;
    QString corre1, corre2;
    QString picture;              // the chosen picture file, empty for none
};

// The fiscal year and the open month the save is tested against.
struct Period {
    QDate first, last;                 // fecha_inie, fecha_fine
    std::optional<OpenMonth> open;
};

// The checks of an entry's values that the saves and the prints run: one
// rule each, with its refusal. A use lists the checks that apply in its own
// order, and may word a refusal or place its focus its own way.
enum class EntryCheck {
    Unit, Receipt, Kind, Date, Ufv, Rate, Currency, Value, NotNegative, NotAboveValue, Rubro, Srubro,
    Quantity, Correlative, CategoryFlags, RemainingWithinLife, LifeAndCondition, Nucleo, Ugral, Ubica,
    Divi, Finan, Description, Respo, RespoA, Code
};
struct CheckStep {
    EntryCheck check;
    QString text = {};                    // empty: the check's own text
    std::optional<QString> focus = {};    // unset: the check's own control
};
// The first refusal of the steps, in their order.
std::optional<shell::Notice> firstRefusal(const AssetEntry& e, const std::vector<CheckStep>& steps);
// The checks of Guardar after its date tests, in their order, worded as the
// addition words them.
std::vector<CheckStep> saveChecks();

// The tests of Guardar before the code's uniqueness (tests 1 to 29), in
// order; the first failure. Besides them: a negative value or accumulated
// depreciation, lives wider than the register's VIDUTILM, and used goods
// without a condition are refused.
std::optional<shell::Notice> additionRefusal(const AssetEntry& e, const Period& p);

// The refusals shared by the addition's and the modification's save.
std::optional<shell::Notice> negativeAmountRefusal(const AssetEntry& e);
std::optional<shell::Notice> lifeAndConditionRefusal(const AssetEntry& e);
// The widest life in months that VIDUTILM and VIDRESTM hold (999).
int maxLifeMonths();
// The refusal of a category whose life in years does not fit in months.
std::optional<shell::Notice> categoryLifeRefusal(long long years);

// The tests of "AcTa" (with the division) and of "Doc.Alta" (without).
std::optional<shell::Notice> printRefusal(const AssetEntry& e, bool withDivision);

// The picture's stored name parts: the file name after the last separator,
// the part before its first point, the rest with further points left out.
struct PictureName {
    QString name;   // Nom_Image_
    QString ext;    // Ext_Image_
    QString stored() const;   // name + "." + ext; blank without a picture
};
PictureName pictureName(const QString& path);
// The upper-cased last three characters of a path.
QString pictureExtension(const QString& path);
bool isPictureExtension(const QString& ext);

// Where the save files a picture: `imageFolder` (on disk) + trimmed code +
// "." + extension; empty when that would leave the folder (a code holding a
// path separator, a drive, "." or "..") or holds a character that a file
// name on the workstations cannot hold.
QString pictureDestination(const QString& imageFolder, const QString& code, const QString& ext);
// The refusal of a code that cannot name the picture file `picture`
// (nothing when either is blank).
// The refusal to copy a picture into a picture folder that is a link (the
// copy would land wherever the link points); nullopt for a folder proper.
std::optional<shell::Notice> pictureFolderRefusal(const QString& imageFolder);
std::optional<shell::Notice> pictureCodeRefusal(const QString& code, const QString& imageFolder,
                                                const QString& picture);
// True when the file decodes as a picture.
bool isPictureFile(const QString& path);
shell::Notice notAPicture(const QString& path);

// --- the save ------------------------------------------------------------------

// An amount entered in one currency in the other, at `rate` (not zero):
// into bolivianos (`to` 1) times the rate, into dollars (`to` 2) divided by
// it, both to the cent. A depreciation converts the same way; one that is
// not above 0 is 0 in either currency.
data::Decimal inCurrency(const data::Decimal& amount, int to, const data::Decimal& rate);
data::Decimal depreciationInCurrency(const data::Decimal& depreciation, int to, const data::Decimal& rate);

// USD twins of the boliviano amounts (or the other way for currency 2).
struct Amounts {
    data::Decimal valBs, daBs, valSus, daSus;
};
Amounts amounts(const AssetEntry& e);

struct SavedAddition {
    int itemsRecno = 0, altasRecno = 0, recepRecno = 0;
    long long receipt = 0;   // as written (another workstation may have taken the shown one)
    QString corre;           // as written
    QString rutaImage;       // stored picture folder, blank without picture
    QString picturePath;     // the copied picture on disk (Ruta_Image_), empty without
};

// The text told after an addition: the receipt number it was stored under
// when another workstation took the one shown.
QString savedAdditionText(long long shownReceipt, long long storedReceipt);

struct SaveTables {
    data::Table& items;
    data::Table& altas;
    data::Table& recep;
    data::Table& bajas;
};

// Guardar after its tests: under the locks of AF_ALTAS, AF_ITEMS and
// AF_RECEP held together, the code is tested again, the receipt number and
// the correlative are taken again when another workstation used them
// meanwhile, the picture is copied into `imageFolder` (stored folder
// `rutaImage`), and the three rows are appended. A refusal writes nothing.
std::variant<SavedAddition, shell::Notice> saveAddition(const SaveTables& t, const AssetEntry& e,
                                                        const QString& imageFolder,
                                                        const QString& rutaImage,
                                                        data::LockWait& wait);

// Texts of the form.
namespace text {
inline const QString kEntryTitle = QStringLiteral("Ingreso de datos");
inline const QString kAdditionDateTitle = QStringLiteral("Fecha de Alta");
inline const QString kAllClosed = QStringLiteral("!!!ERROR Todos los meses fueron ya cerrados");
inline const QString kSaved = QStringLiteral("ACTIVO FIJO  DADO DE ALTA");
inline const QString kSavedTitle = QStringLiteral("Datos Grabados");
inline const QString kNoUnit = QStringLiteral("Seleccione unidad ");
inline const QString kNotFound = QStringLiteral("Activo no fué encontrado");
inline const QString kNotFoundTitle = QStringLiteral("Busca Activo");
}  // namespace text

}  // namespace assets
