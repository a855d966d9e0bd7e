#pragma once
// Entry boxes limited by the field they write (see data/FieldLimits.h), and
// the check every dd/mm/yyyy date box makes first.

#include "shell/Messages.h"

#include <QString>
#include <initializer_list>
#include <optional>

class QLineEdit;

namespace shell {

// The box takes at most as many characters as the declared field holds.
void limitToField(QLineEdit* box, const QString& table, const QString& field);

// The first check of a dd/mm/yyyy date: text that names no day of the
// calendar ("31/02/2026", "29/02/2026", "12/  /2026") is told as such,
// "Fecha no válida: 31/02/2026", before any check of the period or the open
// month. A blank date and a real day pass (nullopt): what a blank means is
// for each screen to say. The notice's focus is `focus`.
std::optional<Notice> invalidDate(const QString& text, const QString& focus = {});
// The same for a date box; the focus goes to the box (its object name).
std::optional<Notice> invalidDate(const QLineEdit* box);
// The first of several date boxes that names no day.
std::optional<Notice> invalidDate(std::initializer_list<const QLineEdit*> boxes);

}  // namespace shell
