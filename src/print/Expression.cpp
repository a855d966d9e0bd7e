/*
 * Turns the text of a layout expression into a tree and evaluates that tree with values supplied
 * by a Scope. Expression::parse runs Parser, which pulls tokens through advance() one at a time,
 * each precedence level calling the next tighter one; a syntax error travels as EvalError and
 * comes back as text. Expression::eval walks the tree with evalNode, which hands calls to
 * callFunction, and that evaluates its arguments through evalNode again. Nodes carry operators and
 * functions as upper-case strings, so parser and evaluator must agree on the spellings.
 */
#include "Expression.h"

#include "Format.h"

#include <QDate>
#include <functional>
#include <vector>

namespace print {

using data::Decimal;
using data::Value;

// A Unary node has one entry in args, a Binary two (left, then right) and a Call as many as
// kFunctions allows. The evaluator indexes args on the strength of this. Literal and Name nodes
// have none.
struct Expression::Node {
    enum Kind { Literal, Name, Unary, Binary, Call } kind = Literal;
    Value literal;
    QString name;  // name, operator or function (upper case)
    std::vector<std::shared_ptr<const Node>> args;
};

namespace {

using NodeP = std::shared_ptr<const Expression::Node>;
using Node = Expression::Node;

struct FunctionDef {
    const char* name;
    int minArgs, maxArgs;
};

// Names the parser accepts, with their lowest and highest argument counts. callFunction tests the
// same names in its own chain, so a new function needs both an entry here and a branch there.
const FunctionDef kFunctions[] = {
    {"TRIM", 1, 1},   {"RTRIM", 1, 1},  {"LTRIM", 1, 1},  {"ALLTRIM", 1, 1}, {"UPPER", 1, 1},
    {"LOWER", 1, 1},  {"LEFT", 2, 2},   {"RIGHT", 2, 2},  {"SUBSTR", 2, 3},  {"LEN", 1, 1},
    {"STR", 1, 3},    {"VAL", 1, 1},    {"ROUND", 2, 2},  {"DTOC", 1, 1},    {"TODAY", 0, 0},
    {"YEAR", 1, 1},   {"MONTH", 1, 1},  {"DAY", 1, 1},    {"IIF", 3, 3},     {"EMPTY", 1, 1},
    {"FORMAT", 2, 2},
};

// The comparison is exact, so the name must already be in upper case; null means there is no such
// function.
const FunctionDef* findFunction(const QString& upper) {
    for (const auto& f : kFunctions)
        if (upper == QLatin1String(f.name)) return &f;
    return nullptr;
}

// --- tokens -------------------------------------------------------------

struct Token {
    enum Kind { End, Number, String, Ident, Op, LParen, RParen, Comma } kind = End;
    QString text;
    // Index of the token's first character, counted from 0; fail() adds 1 for the message.
    int pos = 0;
};

// Keeps one token of lookahead in tok_. Each parse method starts with tok_ on the first token of
// its piece and leaves it on the first token after it, which is what lets the levels be chained.
class Parser {
public:
    explicit Parser(const QString& text) : s_(text) { advance(); }

    NodeP parseAll() {
        NodeP n = parseOr();
        // Anything left after a complete expression is an error: in "A B", A parses and B remains.
        if (tok_.kind != Token::End) fail(QStringLiteral("sobra \"%1\"").arg(tok_.text));
        return n;
    }

    QString error;

private:
    [[noreturn]] void fail(const QString& what) {
        throw EvalError(QStringLiteral("%1 (posición %2)").arg(what).arg(tok_.pos + 1));
    }

    void advance() {
        while (i_ < s_.size() && s_.at(i_).isSpace()) ++i_;
        // A fresh token has kind End, so running out of text needs nothing more than the return
        // below.
        tok_ = Token();
        tok_.pos = int(i_);
        if (i_ >= s_.size()) return;
        QChar c = s_.at(i_);
        // A dot starts a number only when a digit follows, so ".5" is a number. The scan takes
        // further dots too: "1.2.3" becomes one token, and Decimal::parse decides about it in
        // parsePrimary.
        if (c.isDigit() || (c == '.' && i_ + 1 < s_.size() && s_.at(i_ + 1).isDigit())) {
            qsizetype j = i_;
            while (j < s_.size() && (s_.at(j).isDigit() || s_.at(j) == '.')) ++j;
            tok_.kind = Token::Number;
            tok_.text = s_.mid(i_, j - i_);
            i_ = j;
        } else if (c == '\'' || c == '"') {
            // There are no escapes: the text runs to the next quote of the same kind, so a text
            // containing ' has to be written between double quotes.
            qsizetype j = s_.indexOf(c, i_ + 1);
            if (j < 0) {
                tok_.text = c;
                fail(QStringLiteral("texto sin cerrar"));
            }
            tok_.kind = Token::String;
            tok_.text = s_.mid(i_ + 1, j - i_ - 1);
            i_ = j + 1;
        } else if (c.isLetter() || c == '_') {
            qsizetype j = i_;
            while (j < s_.size() && (s_.at(j).isLetterOrNumber() || s_.at(j) == '_')) ++j;
            tok_.kind = Token::Ident;
            tok_.text = s_.mid(i_, j - i_);
            i_ = j;
        } else if (c == '(') { tok_.kind = Token::LParen; tok_.text = c; ++i_; }
        else if (c == ')') { tok_.kind = Token::RParen; tok_.text = c; ++i_; }
        else if (c == ',') { tok_.kind = Token::Comma; tok_.text = c; ++i_; }
        else {
            // The first match wins, so longer operators stand before their own beginnings. With
            // "<" ahead of "<=", the text "A <= 1" would yield "<" and a stray "=".
            static const char* ops[] = {"==", "!=", "<>", "<=", ">=", "=", "<", ">", "+", "-", "*", "/", "!"};
            for (const char* op : ops) {
                QLatin1String l(op);
                if (s_.mid(i_, l.size()) == l) {
                    tok_.kind = Token::Op;
                    tok_.text = l;
                    i_ += l.size();
                    return;
                }
            }
            tok_.text = c;
            fail(QStringLiteral("carácter no válido \"%1\"").arg(c));
        }
    }

    bool isOp(const char* op) const { return tok_.kind == Token::Op && tok_.text == QLatin1String(op); }
    // AND, OR and NOT have no token kind of their own; they arrive as identifiers and are
    // recognised where the grammar looks for them.
    bool isWord(const char* w) const {
        return tok_.kind == Token::Ident && tok_.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }

    static NodeP make(Node::Kind k, const QString& name, std::vector<NodeP> args) {
        auto n = std::make_shared<Node>();
        n->kind = k;
        n->name = name;
        n->args = std::move(args);
        return n;
    }

    // Loosest level. The loop groups to the left, and AND binds tighter because it is parsed one
    // level down: A OR B AND C is A OR (B AND C).
    NodeP parseOr() {
        NodeP l = parseAnd();
        while (isWord("OR")) {
            advance();
            l = make(Node::Binary, QStringLiteral("OR"), {l, parseAnd()});
        }
        return l;
    }
    NodeP parseAnd() {
        NodeP l = parseNot();
        while (isWord("AND")) {
            advance();
            l = make(Node::Binary, QStringLiteral("AND"), {l, parseNot()});
        }
        return l;
    }
    // Stands above the comparisons, so NOT A = B means NOT (A = B). Both spellings are stored as
    // "NOT".
    NodeP parseNot() {
        if (isWord("NOT") || isOp("!")) {
            advance();
            return make(Node::Unary, QStringLiteral("NOT"), {parseNot()});
        }
        return parseCompare();
    }
    NodeP parseCompare() {
        NodeP l = parseAdd();
        static const char* ops[] = {"==", "!=", "<>", "<=", ">=", "=", "<", ">"};
        for (;;) {
            const char* found = nullptr;
            for (const char* op : ops)
                if (isOp(op)) found = op;
            if (!found) return l;
            QString op = QLatin1String(found);
            // The double spellings are folded here, so evalNode only has to know "=" and "!=".
            if (op == QLatin1String("==")) op = QStringLiteral("=");
            if (op == QLatin1String("<>")) op = QStringLiteral("!=");
            advance();
            l = make(Node::Binary, op, {l, parseAdd()});
        }
    }
    NodeP parseAdd() {
        NodeP l = parseMul();
        while (isOp("+") || isOp("-")) {
            QString op = tok_.text;
            advance();
            l = make(Node::Binary, op, {l, parseMul()});
        }
        return l;
    }
    NodeP parseMul() {
        NodeP l = parseUnary();
        while (isOp("*") || isOp("/")) {
            QString op = tok_.text;
            advance();
            l = make(Node::Binary, op, {l, parseUnary()});
        }
        return l;
    }
    // A sign binds tighter than * and /, so -A * B is (-A) * B. Unary plus leaves no node behind
    // and its operand keeps its kind, while minus later goes through num().
    NodeP parseUnary() {
        if (isOp("-")) {
            advance();
            return make(Node::Unary, QStringLiteral("-"), {parseUnary()});
        }
        if (isOp("+")) {
            advance();
            return parseUnary();
        }
        return parsePrimary();
    }
    NodeP parsePrimary() {
        switch (tok_.kind) {
        case Token::Number: {
            auto d = Decimal::parse(tok_.text);
            if (!d) fail(QStringLiteral("número no válido \"%1\"").arg(tok_.text));
            auto n = std::make_shared<Node>();
            n->kind = Node::Literal;
            n->literal = *d;
            advance();
            return n;
        }
        case Token::String: {
            auto n = std::make_shared<Node>();
            n->kind = Node::Literal;
            n->literal = tok_.text;
            advance();
            return n;
        }
        case Token::LParen: {
            advance();
            NodeP n = parseOr();
            if (tok_.kind != Token::RParen) fail(QStringLiteral("falta \")\""));
            advance();
            return n;
        }
        case Token::Ident: {
            // Upper case makes names, functions and TRUE/FALSE independent of how they were typed,
            // and is the form Scope::lookup is given. The word is consumed first because the next
            // token decides between a call and a name.
            QString word = tok_.text.toUpper();
            advance();
            if (word == QLatin1String("TRUE") || word == QLatin1String("FALSE")) {
                auto n = std::make_shared<Node>();
                n->kind = Node::Literal;
                n->literal = (word == QLatin1String("TRUE"));
                return n;
            }
            if (tok_.kind == Token::LParen) {
                const FunctionDef* f = findFunction(word);
                if (!f) fail(QStringLiteral("función desconocida \"%1\"").arg(word));
                advance();
                std::vector<NodeP> args;
                // An immediate ")" means no arguments, as in TODAY(). After a comma another
                // expression is required, so "LEN(A,)" is an error.
                if (tok_.kind != Token::RParen) {
                    args.push_back(parseOr());
                    while (tok_.kind == Token::Comma) {
                        advance();
                        args.push_back(parseOr());
                    }
                }
                if (tok_.kind != Token::RParen) fail(QStringLiteral("falta \")\""));
                advance();
                // Checked while parsing, so callFunction reads required arguments without a test
                // and looks at args.size() only for the optional ones of SUBSTR and STR.
                if (int(args.size()) < f->minArgs || int(args.size()) > f->maxArgs)
                    fail(QStringLiteral("número de argumentos incorrecto en %1()").arg(word));
                return make(Node::Call, word, std::move(args));
            }
            return make(Node::Name, word, {});
        }
        case Token::End:
            fail(QStringLiteral("expresión incompleta"));
        default:
            fail(QStringLiteral("no se esperaba \"%1\"").arg(tok_.text));
        }
    }

    QString s_;
    qsizetype i_ = 0;
    Token tok_;
};

// --- evaluation ------------------------------------------------------------

QString asText(const Value& v) { return plainText(v); }
// Text as held (blanks kept); other values in their plain form.
QString rawText(const Value& v) { return v.isString() ? v.toString() : plainText(v); }

// Returns -1, 0 or 1. A null beside a number counts as a default Decimal; mixed kinds, and two
// nulls, are compared as text. So 10 is above 9, but the text '10' is below '9'.
int compareValues(const Value& a, const Value& b) {
    if ((a.isDecimal() || a.isNull()) && (b.isDecimal() || b.isNull()) && !(a.isNull() && b.isNull())) {
        Decimal x = a.isNull() ? Decimal() : a.toDecimal();
        Decimal y = b.isNull() ? Decimal() : b.toDecimal();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isDate() && b.isDate()) {
        QDate x = a.toDate(), y = b.toDate();
        // Invalid dates count as day 0, which makes them equal to each other and lower than
        // ordinary dates: 1 January 2000 is day 2451545.
        qint64 jx = x.isValid() ? x.toJulianDay() : 0, jy = y.isValid() ? y.toJulianDay() : 0;
        return jx < jy ? -1 : (jx > jy ? 1 : 0);
    }
    if (a.isBool() && b.isBool()) return int(a.toBool()) - int(b.toBool());
    // Text: trailing blanks do not count.
    QString x = asText(a), y = asText(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

Decimal num(const Value& v) { return v.isNull() ? Decimal() : v.toDecimal(); }

Value evalNode(const Node& n, const Scope& scope);

Value callFunction(const Node& n, const Scope& scope) {
    const QString& f = n.name;
    // Evaluates an argument when asked, not in advance, which IIF depends on.
    auto arg = [&](int i) { return evalNode(*n.args[i], scope); };
    // Only the chosen branch is evaluated: IIF(B = 0, 0, A / B) does not reach the division when B
    // is 0.
    if (f == QLatin1String("IIF")) return isTrue(arg(0)) ? arg(1) : arg(2);
    // Takes no arguments, so it has to return before argument 0 is read below.
    if (f == QLatin1String("TODAY")) return QDate::currentDate();
    Value a = arg(0);
    if (f == QLatin1String("TRIM") || f == QLatin1String("RTRIM")) return asText(a);
    if (f == QLatin1String("LTRIM")) {
        QString s = rawText(a);
        int i = 0;
        while (i < s.size() && s.at(i).isSpace()) ++i;
        return s.mid(i);
    }
    if (f == QLatin1String("ALLTRIM")) return asText(a).trimmed();
    if (f == QLatin1String("UPPER")) return asText(a).toUpper();
    if (f == QLatin1String("LOWER")) return asText(a).toLower();
    if (f == QLatin1String("LEN")) return Value(Decimal(static_cast<long long>(rawText(a).size())));
    // The count is limited to 0..100000 before it is narrowed to int. A negative count thus gives
    // an empty text, where QString::left would return the whole string.
    if (f == QLatin1String("LEFT")) return rawText(a).left(int(qBound<long long>(0LL, num(arg(1)).toLongLong(), 100000LL)));
    if (f == QLatin1String("RIGHT")) return rawText(a).right(int(qBound<long long>(0LL, num(arg(1)).toLongLong(), 100000LL)));
    if (f == QLatin1String("SUBSTR")) {
        QString s = rawText(a);
        // Positions count from 1, and a lower start is raised to 1. SUBSTR('ABCDE', 2, 3) becomes
        // mid(1, 3), "BCD"; a start of 6 lies past the end and gives an empty text.
        long long start = qMax<long long>(1, num(arg(1)).toLongLong());
        if (start > s.size()) return QString();
        if (n.args.size() > 2) return s.mid(int(start - 1), int(qBound<long long>(0LL, num(arg(2)).toLongLong(), 100000LL)));
        return s.mid(int(start - 1));
    }
    if (f == QLatin1String("STR")) {
        Decimal d = num(a);
        int len = n.args.size() > 1 ? int(qBound<long long>(1LL, num(arg(1)).toLongLong(), 100LL)) : 10;
        int dec = n.args.size() > 2 ? int(qBound<long long>(0LL, num(arg(2)).toLongLong(), 12LL)) : 0;
        QString s = d.rounded(dec).toString();
        // A number too wide for its field becomes asterisks instead of losing digits: STR(1234, 3)
        // gives "***", while STR(1234, 6) gives two blanks and 1234.
        if (s.size() > len) return QString(len, '*');
        return s.rightJustified(len, ' ');
    }
    if (f == QLatin1String("VAL")) return Decimal::fromString(asText(a));
    if (f == QLatin1String("ROUND")) return num(a).rounded(int(qBound<long long>(0LL, num(arg(1)).toLongLong(), 12LL)));
    // Other kinds are replaced by an invalid date, so formatValue is handed a date in both cases.
    if (f == QLatin1String("DTOC")) return formatValue(a.isDate() ? a : Value(QDate()), QString());
    if (f == QLatin1String("YEAR") || f == QLatin1String("MONTH") || f == QLatin1String("DAY")) {
        QDate d = a.isDate() ? a.toDate() : QDate();
        if (!d.isValid()) return Decimal();
        return Decimal(f == QLatin1String("YEAR") ? d.year() : f == QLatin1String("MONTH") ? d.month() : d.day());
    }
    // Mirrors isTrue kind by kind: a value is empty exactly when it would count as false. A change
    // to one belongs in the other.
    if (f == QLatin1String("EMPTY")) {
        if (a.isNull()) return true;
        if (a.isDecimal()) return a.toDecimal().isZero();
        if (a.isDate()) return !a.toDate().isValid();
        if (a.isBool()) return !a.toBool();
        return asText(a).trimmed().isEmpty();
    }
    if (f == QLatin1String("FORMAT")) return formatValue(a, asText(arg(1)));
    throw EvalError(QStringLiteral("función desconocida \"%1\"").arg(f));
}

Value evalNode(const Node& n, const Scope& scope) {
    switch (n.kind) {
    case Node::Literal:
        return n.literal;
    case Node::Name: {
        Value v;
        if (!scope.lookup(n.name, v)) throw EvalError(QStringLiteral("nombre desconocido \"%1\"").arg(n.name));
        return v;
    }
    case Node::Unary: {
        Value a = evalNode(*n.args[0], scope);
        if (n.name == QLatin1String("NOT")) return !isTrue(a);
        return -num(a);
    }
    case Node::Call:
        return callFunction(n, scope);
    case Node::Binary:
        break;
    }
    const QString& op = n.name;
    // AND and OR come before the operands are evaluated below, so the right side is skipped when
    // the left decides: B != 0 AND A / B > 1 does not divide when B is 0.
    if (op == QLatin1String("AND")) return isTrue(evalNode(*n.args[0], scope)) && isTrue(evalNode(*n.args[1], scope));
    if (op == QLatin1String("OR")) return isTrue(evalNode(*n.args[0], scope)) || isTrue(evalNode(*n.args[1], scope));
    Value a = evalNode(*n.args[0], scope);
    Value b = evalNode(*n.args[1], scope);
    if (op == QLatin1String("+")) {
        // The order of these tests gives "+" its meaning: a valid date moves by whole days,
        // numbers add (a null beside a number included), and the rest is joined as text, so 1 +
        // 'A' is a text.
        if (a.isDate() && b.isDecimal() && a.toDate().isValid()) return a.toDate().addDays(b.toDecimal().toLongLong());
        if ((a.isDecimal() || a.isNull()) && (b.isDecimal() || b.isNull()) && !(a.isNull() && b.isNull()))
            return num(a) + num(b);
        return rawText(a) + rawText(b);
    }
    if (op == QLatin1String("-")) {
        // Counts the days from b to a: 10 March minus 1 March is 9, the reverse -9.
        if (a.isDate() && b.isDate() && a.toDate().isValid() && b.toDate().isValid())
            return Decimal(static_cast<long long>(b.toDate().daysTo(a.toDate())));
        if (a.isDate() && b.isDecimal() && a.toDate().isValid()) return a.toDate().addDays(-b.toDecimal().toLongLong());
        if (a.isString() && b.isString()) return asText(a) + rawText(b);
        return num(a) - num(b);
    }
    if (op == QLatin1String("*")) return num(a) * num(b);
    if (op == QLatin1String("/")) {
        if (num(b).isZero()) throw EvalError(QStringLiteral("división por cero"));
        return Decimal::divide(num(a), num(b), 8);
    }
    int c = compareValues(a, b);
    if (op == QLatin1String("=")) return c == 0;
    if (op == QLatin1String("!=")) return c != 0;
    if (op == QLatin1String("<")) return c < 0;
    if (op == QLatin1String("<=")) return c <= 0;
    if (op == QLatin1String(">")) return c > 0;
    // Only ">=" is left here.
    return c >= 0;
}

// Lists names in the order they are first met, left to right, each once. Both branches of an IIF
// are included, although an evaluation reads just one.
void collectNames(const Node& n, QStringList& out) {
    if (n.kind == Node::Name && !out.contains(n.name)) out << n.name;
    for (const auto& a : n.args) collectNames(*a, out);
}

}  // namespace

Expression Expression::parse(const QString& text, QString* error) {
    Expression e;
    // The Parser constructor already reads the first token and can throw, so it belongs inside the
    // try. On success error is left untouched; isEmpty() tells the outcome.
    try {
        Parser p(text);
        e.root_ = p.parseAll();
        e.text_ = text;
    } catch (const EvalError& err) {
        if (error) *error = err.message();
        return Expression();
    }
    return e;
}

// Bypasses the parser, so the name may hold characters it would refuse, such as blanks. text()
// keeps the given case.
Expression Expression::name(const QString& name) {
    auto n = std::make_shared<Node>();
    n->kind = Node::Name;
    n->name = name.toUpper();
    Expression e;
    e.root_ = n;
    e.text_ = name;
    return e;
}

Value Expression::eval(const Scope& scope) const {
    if (!root_) return {};
    return evalNode(*root_, scope);
}

QStringList Expression::names() const {
    QStringList out;
    if (root_) collectNames(*root_, out);
    return out;
}

// A text counts by having a non-blank character, not by its wording: '0' and 'FALSE' are both
// true.
bool isTrue(const Value& v) {
    if (v.isNull()) return false;
    if (v.isBool()) return v.toBool();
    if (v.isDecimal()) return !v.toDecimal().isZero();
    if (v.isDate()) return v.toDate().isValid();
    return !plainText(v).trimmed().isEmpty();
}

}  // namespace print
