#include "FieldBoxes.h"

#include "data/FieldLimits.h"

#include <QLineEdit>

namespace shell {

void limitToField(QLineEdit* box, const QString& table, const QString& field) {
    box->setMaxLength(data::fieldWidth(table, field));
}

}  // namespace shell
