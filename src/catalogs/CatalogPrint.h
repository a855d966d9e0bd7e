#pragma once
// "Visualizar" of the catalog editors: the catalog's rows in code order
// through its report layout, headed with the company data; preview, then
// the printer dialog.

#include "data/Table.h"
#include "shell/Session.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace catalogs {

// A change each row takes before it is printed (the table is not touched).
using RowAdjust = std::function<void(data::Record&)>;

// Preview, then print through the printer dialog. Problems (a missing
// layout, ...) are shown through the session's messenger.
void previewThenPrint(const shell::Session& s, const QString& layout, data::Table& table,
                      const QStringList& keyFields, QWidget* parent, const RowAdjust& adjust = {});
// The same report written to a PDF file. Returns an empty text on success,
// otherwise the reason.
QString renderPdf(const shell::Session& s, const QString& layout, data::Table& table,
                  const QStringList& keyFields, const QString& pdfPath,
                  const RowAdjust& adjust = {});

// Every live row's record numbers in ascending order of the numeric key
// fields (stored order among equal keys).
std::vector<int> rowsInKeyOrder(data::Table& table, const QStringList& keyFields);

}  // namespace catalogs
