#pragma once
// af_ddos: replaces the tables of the fiscal-year folder named in AF_DBFS by
// those of another folder (an older installation's year folder, or an
// unpacked backup), then marks every asset that is not revalued by the UFV
// as revalued by the exchange rate.

#include "shell/Messages.h"

#include <QString>
#include <QStringList>

namespace utilities {

struct ImportOutcome {
    enum class Status { Done, Refused, Failed } status = Status::Refused;
    QStringList replaced;   // tables replaced, in list order
    QStringList skipped;    // "NAME: why", in list order
    shell::Notice notice;   // to show (empty text after a No)
};

// The folder a typed source path names, with or without its final
// separator ("/" or "\"); empty for an empty path.
QString sourceFolderOf(const QString& typedPath);


// The company and fiscal year a folder's data belong to: its EMPRESAS row
// (CN_EMPRESAS in an unpacked backup), else the year of its month control.
struct FolderOwner {
    QString code, name;  // COD_EMP and EMPRESA, trimmed; empty when unknown
    QString nit;         // NO_RUC as digits; empty when unknown or 0
    int year = 0;        // start year of the fiscal year; 0 when unknown
};
FolderOwner folderOwner(const QString& folder);

// What sets the data of `theirs` apart from those of `mine`: one line for
// each of the company code, the company name (blanks and letter case aside)
// and the NIT that differ, and for the fiscal year; a value unknown on
// either side is not compared. Empty when nothing differs.
QStringList ownerDifferences(const FolderOwner& mine, const FolderOwner& theirs);

// The whole import: the question (No: nothing happens), the checks of the
// source path, a second question when the source holds another company's
// or another fiscal year's data, exclusive use of every table that
// changes, then the new tables written beside the old ones and renamed
// over them. A refusal or a failure leaves every table as it was. The
// closing message names the tables replaced and those skipped, and why.
ImportOutcome importData(const QString& yearFolder, const QString& typedPath, shell::Messenger& msg);

namespace text {
inline const QString kImportQuestionTitle = QStringLiteral("IMPORTACION DE DATOS DE LA VERSION ANTERIOR(Activos Fijos) ");
inline const QString kImportQuestion =
    QStringLiteral("SI ESTA TRABAJANDO EN RED, DEBEN ABANDONAR LOS DEMAS USUARIOS, ADEMAS SE BORRARAN LOS DATOS "
                   "EXISTENTES Y SERAN REMPLAZADOS.") +
    QString(38, u' ') + QStringLiteral("DESEA CONTINUAR ?");
inline const QString kNoData = QStringLiteral("NO EXISTE DATO");
inline const QString kNoPath = QStringLiteral("INGRESE LA RUTA DEL SISTEMA ANTERIOR ");
inline const QString kCopying = QStringLiteral("COPIANDO DATOS ");
inline const QString kCopyDone = QStringLiteral("COPIA CONCLUIDA ");
inline const QString kCopyDoneTitle = QStringLiteral("COPIA DE DATOS");
}  // namespace text

}  // namespace utilities
