#pragma once
// What an installation is made of: the template year folder FILES (every
// table of a year folder with its starting rows, the program marker file and
// the pictures the program loads from its own folder), the root register,
// the bmp and xls folders, and user 1.

#include <QString>
#include <QStringList>
#include <vector>

namespace install {

// One option row of CN_OPCIO: a bar of the main menu.
struct MenuOption {
    const char* module;  // NOM_MODULO: caption of the pull-down the bar is in
    const char* option;  // NOM_OPCION: the bar's prompt
    const char* popup;   // NOM_BAR
    int bar;             // NO_BAR
};
// Every bar of the main menu that is not a separator: the eight bars of the
// fixed-asset popup, then the bars of each sub-popup.
const std::vector<MenuOption>& menuOptions();

// The tables that the import and the module opening replace from another
// folder (rows of AF_DBFS).
const QStringList& replacedTables();

// The folder holding the installation pictures: $VOLMINAR_PICTURES, "bmp"
// beside the program, or the source tree's install/bmp.
QString picturesFolder();

// Fills `filesDir` (existing, empty) as the template year folder: every
// declared table with its starting rows, the marker file VOLMINAR.EXE and
// the main window's icon and background. USUARIO stays empty.
void writeTemplate(const QString& filesDir, const QString& picturesDir);

// Appends user 1 to USUARIO of `folder`: the trimmed name, the password in
// the hash form only, and every right (one "1" per option row).
void addFirstUser(const QString& folder, const QString& name, const QString& password);

// Lays out a new installation root `root` (a folder named VOLMINAR that must
// not exist yet): EMPRESAS (empty), FILES, bmp, xls, and user 1 in FILES.
// Returns an empty text on success, else what went wrong (nothing is left
// behind when the root could not be made).
QString makeInstallation(const QString& root, const QString& userName, const QString& password,
                         const QString& picturesDir);

// The text of the marker file: a plain note, never code.
QByteArray markerText();

}  // namespace install
