/*
 * Caps an entry box at the width of its table field and turns an impossible date into a notice
 * aimed at its box; the box overloads all end in the text check.
 */
#include "FieldBoxes.h"

#include "data/FieldLimits.h"

#include <QDate>
#include <QLineEdit>

namespace shell {

void limitToField(QLineEdit* box, const QString& table, const QString& field) {
    box->setMaxLength(data::fieldWidth(table, field));
}

std::optional<Notice> invalidDate(const QString& text, const QString& focus) {
    // With the slashes gone, an unfilled date mask is only blanks and passes as blank.
    QString digits = text;
    digits.remove(u'/');
    if (digits.trimmed().isEmpty()) return std::nullopt;
    // The calendar decides: 29/02/2024 passes, 29/02/2026 does not.
    if (QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy")).isValid()) return std::nullopt;
    return Notice{QStringLiteral("Fecha no válida: ") + text.trimmed(), QStringLiteral("Fecha"), Icon::Stop, focus};
}

std::optional<Notice> invalidDate(const QLineEdit* box) {
    // A masked box reports its unfilled places without their blanks.
    return invalidDate(box->displayText(), box->objectName());
}

std::optional<Notice> invalidDate(std::initializer_list<const QLineEdit*> boxes) {
    for (const QLineEdit* box : boxes)
        if (auto n = invalidDate(box)) return n;
    return std::nullopt;
}

}  // namespace shell
