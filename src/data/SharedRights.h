#pragma once
// The rights of what the program makes in a shared installation. An
// installation is shared by the accounts of one group through folders that
// the group may write into (usually with the set-group bit, so that what is
// made in them belongs to the group). A file or folder made there takes
// the folder's group and, where the folder is group-writable, group read
// and write (and, for a folder, search and the set-group bit), whatever the
// umask of the account that made it took away; so one account's new
// BACKUP or xls folder does not lock the others out.

#include <QString>

namespace data {

// Gives `path` (a file or folder just made) the group rights of the folder
// that holds it. A link is left alone.
void takeFolderGroupRights(const QString& path);

// Makes the folder `path` (its parent must exist) when it is missing, with
// the group rights of its parent. True when it is a folder afterwards;
// otherwise `error` says why (the system's reason, in Spanish where known).
bool makeSharedFolder(const QString& path, QString* error = nullptr);

// Whether `path` is a file of its folder's own: a regular file, not a link
// (to a file anywhere) nor a second name of a file that lies elsewhere. A
// name found in a shared folder is read or copied only when it is, so that
// no account can make another's program read its private files into a
// place the group can read.
bool isOwnFile(const QString& path);
// Whether `path` is a folder itself, not a link to one.
bool isOwnFolder(const QString& path);

// Makes `path` and the folders missing on the way to it, each with the
// group rights of the folder it is made in. True when it is a folder
// afterwards.
bool makeSharedPath(const QString& path);

// The reason of a failed file operation for a message: errno in words.
QString systemReason(int error);

}  // namespace data
