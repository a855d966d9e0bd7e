#pragma once
// Small helpers that the asset form's files share: the display of dates and
// amounts, the values of boxes, and the first row of a table that matches.

#include "data/Decimal.h"
#include "data/Table.h"
#include "shell/Messages.h"
#include "shell/Session.h"

#include <QDate>
#include <QLineEdit>
#include <QString>
#include <functional>
#include <optional>

namespace assets::form {

using data::Decimal;
using data::Record;
using data::Table;
using shell::Icon;
using shell::Notice;
using shell::Session;

inline const QString kFormTitle = QStringLiteral("Registro y Edición de Activos Fijos");
inline const QString kAddTitle = QStringLiteral("Alta de activos fijos");

using data::dmy;

// 999,999,999.99
inline QString money(const data::Decimal& d) {
    const QString plain = data::round2(d).toString(2);
    const bool neg = plain.startsWith(u'-');
    QString digits = neg ? plain.mid(1) : plain;
    const int point = digits.indexOf(u'.');
    QString whole = digits.left(point);
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, u',');
    return (neg ? QStringLiteral("-") : QString()) + whole + digits.mid(point);
}

inline data::Decimal numberOf(const QLineEdit* box) { return data::Decimal::fromString(box->text()); }
inline long long integerOf(const QLineEdit* box) { return data::Decimal::fromString(box->text()).toLongLong(); }

using data::firstRow;

inline long long n(const data::Record& r, const char* f) { return r.num(QString::fromLatin1(f)).toLongLong(); }

}  // namespace assets::form
