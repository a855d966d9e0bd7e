#pragma once
// The small expression language of layouts: names, literals, operators and a
// fixed set of functions. Parsed once when a layout is read; evaluated by the
// writer for every band it prints. It cannot run code or touch files.

#include "data/Value.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace print {

// A failure while evaluating (a name nobody knows, division by zero).
class EvalError : public std::runtime_error {
public:
    explicit EvalError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Where names get their values while an expression is evaluated.
class Scope {
public:
    virtual ~Scope() = default;
    // Value of a name (given in upper case); false when nothing has it.
    virtual bool lookup(const QString& upperName, data::Value& out) const = 0;
};

class Expression {
public:
    struct Node;

    Expression() = default;
    // Parses `text`; on a syntax error returns an empty expression and sets `error`.
    static Expression parse(const QString& text, QString* error);
    // An expression that is one name.
    static Expression name(const QString& name);

    bool isEmpty() const { return !root_; }
    const QString& text() const { return text_; }
    // Throws EvalError.
    data::Value eval(const Scope& scope) const;
    // Every name the expression reads (upper case).
    QStringList names() const;

private:
    std::shared_ptr<const Node> root_;
    QString text_;
};

// True for a value that counts as true in a condition: true, a non-zero
// number, a non-blank text, a valid date.
bool isTrue(const data::Value& v);

}  // namespace print
