#pragma once
// The modal pickers and quick-add dialogs that the asset, transfer,
// inventory and report screens open to choose or create a catalog row.
//
// Every function opens its dialog modally and returns its answer, which it
// also leaves in session.cod_cta_:
//   - the chosen (picker) or created (quick-add) code written as a whole
//     number without blanks (code 7 gives "7"),
//   - "*" when the user left without a result ("Salir", "Cancelar" or the
//     window's close box where the dialog has one).
// The chart-of-accounts picker returns the account code as trimmed text.
//
// The context that the original screens handed over in global variables
// (No_Distr_U, No_Nucleo_U, No_rubrox_, ...) is passed as parameters. The
// caller makes its own checks first (a unit chosen before a city picker,
// a category before a type picker), then looks the returned code up in
// its own open catalog itself (resultNumber() gives the number).
//
// Pickers read their catalogs by table name from session.folder and take no
// lock. Quick-adds number and write through the caller's open tables (the
// tables of the asset screen), under the whole-table lock loop with the
// session's messenger, so the caller's later look-up sees the new row.

#include "data/Table.h"
#include "shell/Session.h"

#include <QString>

class QWidget;

namespace dialogs {

// The answer of a dialog left without a result.
inline const QString kCancelled = QStringLiteral("*");
// True for "*".
bool isCancelled(const QString& result);
// The number of a returned code ("15" gives 15); 0 for "*" or blank.
long long resultNumber(const QString& result);

// A parent row shown (and, for places, stored) by a quick-add: its code and
// its name as the calling screen shows them.
struct Parent {
    long long code = 0;
    QString name;
};

// ---------------------------------------------------------------------------
// Pickers of the asset screens (addition, modification, disposal)

// af_brubro "BUSCAR RUBRO CONTABLE": every accounting category of AF_RUBRO
// with its life, rate and depreciate/revalue flags. Returns NO_RUBRO.
// No close box: only "Salir" leaves without a choice.
QString af_brubro(shell::Session& session, QWidget* parent = nullptr);

// af_bsrubro "BUSCAR TIPO DE BIEN": the asset types of `category`
// (No_rubrox_). At opening it empties the caller's type list (a temporary
// table with the structure of AF_SRUBRO that the screen holds open) and
// refills it with the category's rows of AF_SRUBRO; the list stays so after
// the dialog. Returns NO_SRUBRO. No close box.
QString af_bsrubro(shell::Session& session, data::Table& typeList, long long category,
                   QWidget* parent = nullptr);

// af_bnucleopoo "CIUDAD": the cities of `unit` (No_Distr_U). Returns NO_NUCLEO.
QString af_bnucleopoo(shell::Session& session, long long unit, QWidget* parent = nullptr);

// af_bugralpoo "EDIFICIO": the buildings of `unit` and `city` (No_Nucleo_U).
// Returns NO_UGRAL.
QString af_bugralpoo(shell::Session& session, long long unit, long long city,
                     QWidget* parent = nullptr);

// af_bubicapoo "UBICACION": the offices of `unit`, `city` and `building`
// (No_Ugral_U); a searched list comes in name order. Returns NO_UBICA.
QString af_bubicapoo(shell::Session& session, long long unit, long long city, long long building,
                     QWidget* parent = nullptr);

// af_bdivipoo "DIVISION": every division of AF_DIVI. Returns NO_DIVI.
QString af_bdivipoo(shell::Session& session, QWidget* parent = nullptr);

// af_bfinanpoo "PROYECTO": every project of AF_FINAN. Returns NO_FINAN.
QString af_bfinanpoo(shell::Session& session, QWidget* parent = nullptr);

// af_brespopoo "RESPONSABLE": every person of AF_RESPO with the position.
// Returns NO_RESPO.
QString af_brespopoo(shell::Session& session, QWidget* parent = nullptr);

// af_brespoapoo "AUTORIZA": the same list, for the authorising person.
QString af_brespoapoo(shell::Session& session, QWidget* parent = nullptr);

// af_muestra_img "IMAGEN": shows the picture file `path` (nom_imagen_)
// stretched to the frame; nothing when `path` is blank or unreadable. Only
// "Salir" closes it (cod_cta_ becomes "*").
void af_muestra_img(shell::Session& session, const QString& path, QWidget* parent = nullptr);

// ---------------------------------------------------------------------------
// Quick-adds of the addition and modification screens. Each proposes the
// next code under its parents (read-only), takes the name (and, for a
// person, the position), appends the row to `catalog` (the caller's open
// AF_NUCLEO, AF_UGRAL, AF_UBICA, AF_DIVI, AF_FINAN or AF_RESPO) and returns
// the new code; a failed check keeps the dialog open with its message.

// af_anucleopoo "ADICIONAR CIUDAD (Localidad)": a city of `unit`.
QString af_anucleopoo(shell::Session& session, data::Table& nucleo, const Parent& unit,
                      QWidget* parent = nullptr);
// af_augralpoo "ADICIONAR EDIFICIO": a building of `unit` and `city`.
QString af_augralpoo(shell::Session& session, data::Table& ugral, const Parent& unit,
                     const Parent& city, QWidget* parent = nullptr);
// af_aubicapoo "ADICIONAR UBICACION": an office of `unit`, `city`, `building`.
QString af_aubicapoo(shell::Session& session, data::Table& ubica, const Parent& unit,
                     const Parent& city, const Parent& building, QWidget* parent = nullptr);
// af_adivipoo "ADICIONAR DIVISION (Departamento)": a division; `unit` is
// only shown, not stored.
QString af_adivipoo(shell::Session& session, data::Table& divi, const Parent& unit,
                    QWidget* parent = nullptr);
// af_afinanpoo "ADICIONAR PROYECTO": a project; `unit` is only shown.
QString af_afinanpoo(shell::Session& session, data::Table& finan, const Parent& unit,
                     QWidget* parent = nullptr);
// af_arespopoo / af_arespoapoo "ADICIONAR RESPONSABLE": a person with name
// and position (the second fills the asset's authoriser; same dialog).
QString af_arespopoo(shell::Session& session, data::Table& respo, QWidget* parent = nullptr);
QString af_arespoapoo(shell::Session& session, data::Table& respo, QWidget* parent = nullptr);

// af_arubro "ADICIONAR RUBRO CONTABLE" (addition screen only): a new
// category of the caller's open AF_RUBRO (code proposed, editable), its
// life, rate and flags, and the seven ledger accounts picked from CN_PCTAS,
// which are written into the one row of the caller's open CN_CODIG.
// Returns the new NO_RUBRO. No close box.
QString af_arubro(shell::Session& session, data::Table& rubro, data::Table& cnCodig,
                  data::Table& cnPctas, QWidget* parent = nullptr);

// cn_bctac "P L A N  D E  C U E N T AS": the accounts of CN_PCTAS whose code
// begins with `group` (cn_bctag: "1", "4" or "5"); searchable by name
// (detail accounts only) or by code. Returns the trimmed CODIGO, or "*".
// Summary accounts can be chosen; the caller refuses them.
QString cn_bctac(shell::Session& session, const QString& group, QWidget* parent = nullptr);

// af_asrubro "ADICIONAR TIPO DE BIEN": a new asset type of `category`
// (No_Rubro_U / No_rubrox_, `categoryName` = Nom_Rubro_U) in the caller's
// open AF_SRUBRO, numbered after the category's highest type. When
// `typeList` is given it is refilled with the category's types as they
// stood at opening (as the type picker does). Returns the new NO_SRUBRO.
QString af_asrubro(shell::Session& session, data::Table& srubro, long long category,
                   const QString& categoryName, data::Table* typeList = nullptr,
                   QWidget* parent = nullptr);

// ---------------------------------------------------------------------------
// Pickers of the transfer screen af_trans

// af_bnucleo "BUSCAR CIUDAD": cities of `unit`; focus in the list.
QString af_bnucleo(shell::Session& session, long long unit, QWidget* parent = nullptr);
// af_bugral "BUSCAR EDIFICIO": buildings of `unit`, `city`; no close box.
QString af_bugral(shell::Session& session, long long unit, long long city,
                  QWidget* parent = nullptr);
// af_bubica "BUSCAR UBICACION": offices of `unit`, `city`, `building`;
// searched list by name; no close box.
QString af_bubica(shell::Session& session, long long unit, long long city, long long building,
                  QWidget* parent = nullptr);
// af_brespo / af_btrespo "RESPONSABLE": with `swBperso` == 2 (SW_BPERSO_)
// the rows of `holders` (the screen's holders table, fields of AF_RESPO);
// otherwise every row of AF_RESPO. Returns NO_RESPO.
QString af_brespo(shell::Session& session, int swBperso, data::Table* holders,
                  QWidget* parent = nullptr);
QString af_btrespo(shell::Session& session, int swBperso, data::Table* holders,
                   QWidget* parent = nullptr);

// ---------------------------------------------------------------------------
// Pickers of the physical-inventory screen af_ifisico (focus in the search box)

// af_bdistr_if "UNIDAD": every unit of AF_DISTR. Returns NO_DISTR.
QString af_bdistr_if(shell::Session& session, QWidget* parent = nullptr);
// af_bnucleo_if "BUSCAR CIUDAD": cities of `unit`.
QString af_bnucleo_if(shell::Session& session, long long unit, QWidget* parent = nullptr);
// af_bugral_if "BUSCAR EDIFICIO": buildings of `unit`, `city`; no close box.
QString af_bugral_if(shell::Session& session, long long unit, long long city,
                     QWidget* parent = nullptr);
// af_bubica_if "BUSCAR UBICACION": offices; searched list by name; no close box.
QString af_bubica_if(shell::Session& session, long long unit, long long city, long long building,
                     QWidget* parent = nullptr);
// af_brespo_if "RESPONSABLE": every person of AF_RESPO.
QString af_brespo_if(shell::Session& session, QWidget* parent = nullptr);

// ---------------------------------------------------------------------------
// Pickers of the report screens (af_rresp, af_tipo_bien)

// af_bsrubror, af_bsrubro_tb: af_bsrubro under other names.
QString af_bsrubror(shell::Session& session, data::Table& typeList, long long category,
                    QWidget* parent = nullptr);
QString af_bsrubro_tb(shell::Session& session, data::Table& typeList, long long category,
                      QWidget* parent = nullptr);
// af_brubro_tb: af_brubro under another name.
QString af_brubro_tb(shell::Session& session, QWidget* parent = nullptr);
// af_bnucleopoo_tb, af_bugralpoo_tb, af_bubicapoo_tb: the location pickers
// over the report's own copies of the catalogs (temporary tables it holds
// open, each with the all-rows row 9999 "<<TODO>>" stamped with the current
// parents). Choosing the all-rows row returns "9999".
QString af_bnucleopoo_tb(shell::Session& session, data::Table& cityCopy, long long unit,
                         QWidget* parent = nullptr);
QString af_bugralpoo_tb(shell::Session& session, data::Table& buildingCopy, long long unit,
                        long long city, QWidget* parent = nullptr);
QString af_bubicapoo_tb(shell::Session& session, data::Table& officeCopy, long long unit,
                        long long city, long long building, QWidget* parent = nullptr);
// Whole-catalog pickers of the report screens: AF_BRESPORpoo (report by
// responsible person), AF_BDIVIpoo_TB, AF_BFINANpoo_TB, AF_BRESPOpoo_TB
// (report by asset type). Return NO_RESPO, NO_DIVI, NO_FINAN, NO_RESPO.
QString af_bresporpoo(shell::Session& session, QWidget* parent = nullptr);
QString af_bdivipoo_tb(shell::Session& session, QWidget* parent = nullptr);
QString af_bfinanpoo_tb(shell::Session& session, QWidget* parent = nullptr);
QString af_brespopoo_tb(shell::Session& session, QWidget* parent = nullptr);

}  // namespace dialogs
