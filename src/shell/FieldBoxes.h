#pragma once
// Entry boxes limited by the field they write (see data/FieldLimits.h).

#include <QString>

class QLineEdit;

namespace shell {

// The box takes at most as many characters as the declared field holds.
void limitToField(QLineEdit* box, const QString& table, const QString& field);

}  // namespace shell
