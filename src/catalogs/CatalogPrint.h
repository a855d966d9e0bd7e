#pragma once
// "Visualizar" of the catalog editors: the catalog's rows in code order
// through its report layout, headed with the company data; preview, then
// the printer dialog.

#include "data/Table.h"
#include "shell/Session.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace catalogs {

// Preview, then print through the printer dialog. Problems (a missing
// layout, ...) are shown through the session's messenger.
void previewThenPrint(const shell::Session& s, const QString& layout, data::Table& table,
                      const QStringList& keyFields, QWidget* parent);
// The same report written to a PDF file. Returns an empty text on success,
// otherwise the reason.
QString renderPdf(const shell::Session& s, const QString& layout, data::Table& table,
                  const QStringList& keyFields, const QString& pdfPath);

// Every live row's record numbers in ascending order of the numeric key
// fields (stored order among equal keys).
std::vector<int> rowsInKeyOrder(data::Table& table, const QStringList& keyFields);

}  // namespace catalogs
