/*
 * Compiles an index expression into a tree of nodes, then evaluates that tree against a row to get
 * a typed key. The key can be written as text or as bytes that sort in key order. Types and
 * argument counts are checked once, while parsing, and evaluation relies on that without testing
 * again. A new function therefore needs both a rule in typeCall and a branch in evalNode.
 */
#include "KeyExpr.h"

#include "Table.h"

#include <algorithm>

namespace data::keys {

// One step of the expression. The field, fieldType and width members are set only for Field and
// number only for Num; args holds the two operands of Add or the arguments of Call.
struct Node {
    enum Op { Field, Str, Num, Call, Add } op = Str;
    Kind type = Kind::Text;
    int field = -1;
    char fieldType = 'C';
    int width = 0;
    QString text;   // literal or function name
    Decimal number;
    std::vector<std::unique_ptr<Node>> args;
};

namespace {

[[noreturn]] void fail(const QString& expr, const QString& why) {
    throw TableError(QStringLiteral("Expresión de índice no válida \"%1\": %2").arg(expr, why));
}

// Recursive descent parser: expr handles sums, term a single operand, and brackets or arguments
// lead back to expr. The table definition is held by reference and must outlive the parser.
class Parser {
public:
    Parser(const QString& e, const TableDef& def) : e_(e), def_(def) {}

    std::unique_ptr<Node> parse() {
        auto n = expr();
        skip();
        // Without this check "A B" would pass as plain A. Subtraction also stops here, because
        // "A-1" leaves "-1" unread.
        if (p_ < e_.size()) fail(e_, QStringLiteral("texto sobrante"));
        return n;
    }
    // Distinct field indices in order of first use; KeyExpr takes them over after parsing.
    std::vector<int> fields;

private:
    void skip() {
        while (p_ < e_.size() && e_[p_].isSpace()) ++p_;
    }
    // Skips blanks before looking, so they are consumed even when the character does not match.
    bool eat(QChar c) {
        skip();
        if (p_ < e_.size() && e_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void expect(QChar c) {
        if (!eat(c)) fail(e_, QStringLiteral("se esperaba '%1'").arg(c));
    }

    std::unique_ptr<Node> expr() {
        auto left = term();
        // Sums group from the left, so a date followed by "+1+1" stays a date throughout. A number
        // followed by a date is refused, since only the left operand may be the date.
        while (eat('+')) {
            auto right = term();
            auto n = std::make_unique<Node>();
            n->op = Node::Add;
            if (left->type == Kind::Text && right->type == Kind::Text)
                n->type = Kind::Text;
            else if (left->type == Kind::Number && right->type == Kind::Number)
                n->type = Kind::Number;
            else if (left->type == Kind::Date && right->type == Kind::Number)
                n->type = Kind::Date;
            else
                fail(e_, QStringLiteral("tipos distintos en una suma"));
            n->args.push_back(std::move(left));
            n->args.push_back(std::move(right));
            left = std::move(n);
        }
        return left;
    }

    std::unique_ptr<Node> term() {
        skip();
        if (p_ >= e_.size()) fail(e_, QStringLiteral("falta un término"));
        QChar c = e_[p_];
        auto n = std::make_unique<Node>();
        if (c == '"' || c == '\'' || c == '[') {
            QChar close = c == '[' ? QChar(']') : c;
            // A literal ends at the first closing mark; there is no escape, so text holding one
            // kind of quote has to be enclosed in another.
            int end = e_.indexOf(close, p_ + 1);
            if (end < 0) fail(e_, QStringLiteral("texto sin cerrar"));
            n->op = Node::Str;
            n->type = Kind::Text;
            n->text = e_.mid(p_ + 1, end - p_ - 1);
            p_ = end + 1;
            return n;
        }
        if (c.isDigit() || c == '.' || c == '-') {
            // The first character is taken untested because it may be a sign; malformed runs such
            // as "-" or "1.2.3" are turned down by Decimal::parse.
            int start = p_++;
            while (p_ < e_.size() && (e_[p_].isDigit() || e_[p_] == '.')) ++p_;
            auto d = Decimal::parse(e_.mid(start, p_ - start));
            if (!d) fail(e_, QStringLiteral("número no válido"));
            n->op = Node::Num;
            n->type = Kind::Number;
            n->number = *d;
            return n;
        }
        if (c == '(') {
            ++p_;
            auto inner = expr();
            expect(')');
            return inner;
        }
        if (!(c.isLetter() || c == '_')) fail(e_, QStringLiteral("carácter inesperado '%1'").arg(c));
        int start = p_;
        while (p_ < e_.size() && (e_[p_].isLetterOrNumber() || e_[p_] == '_')) ++p_;
        // Upper case here lets function names match in whatever case they were typed.
        QString ident = e_.mid(start, p_ - start).toUpper();
        // An alias prefix "TABLE." or "TABLE->" is ignored.
        if (p_ < e_.size() && e_[p_] == '.' ) {
            // The alias is not compared with the table; parsing simply starts again after it.
            ++p_;
            return term();
        }
        if (e_.mid(p_, 2) == QLatin1String("->")) {
            p_ += 2;
            return term();
        }
        if (eat('(')) {
            n->op = Node::Call;
            n->text = ident;
            // An empty argument list gets through here and is refused by the count check in want.
            if (!eat(')')) {
                do n->args.push_back(expr());
                while (eat(','));
                expect(')');
            }
            typeCall(*n);
            return n;
        }
        int i = def_.fieldIndex(ident);
        if (i < 0) fail(e_, QStringLiteral("el campo %1 no existe").arg(ident));
        const FieldDef& f = def_.fields[i];
        n->op = Node::Field;
        n->field = i;
        n->fieldType = f.type;
        n->width = f.width;
        switch (f.type) {
        case 'N': case 'F': case 'I': case 'B': case 'Y': n->type = Kind::Number; break;
        case 'D': n->type = Kind::Date; break;
        default: n->type = Kind::Text; break;
        }
        if (std::find(fields.begin(), fields.end(), i) == fields.end()) fields.push_back(i);
        return n;
    }

    // Checks the argument count first, so that args[0] exists when its type is read. Later
    // arguments must be number literals, because intArg reads them from the node without
    // evaluating it: LEFT(NAME, 1+1) is refused.
    void want(const Node& n, size_t minArgs, size_t maxArgs, Kind first) {
        if (n.args.size() < minArgs || n.args.size() > maxArgs)
            fail(e_, QStringLiteral("número de argumentos de %1").arg(n.text));
        if (n.args[0]->type != first) fail(e_, QStringLiteral("tipo del argumento de %1").arg(n.text));
        for (size_t i = 1; i < n.args.size(); ++i)
            if (n.args[i]->type != Kind::Number || n.args[i]->op != Node::Num)
                fail(e_, QStringLiteral("argumento numérico de %1").arg(n.text));
    }

    void typeCall(Node& n) {
        const QString& f = n.text;
        if (f == "UPPER" || f == "LOWER" || f == "ALLTRIM" || f == "TRIM" || f == "RTRIM" ||
            f == "LTRIM") {
            want(n, 1, 1, Kind::Text);
        } else if (f == "LEFT" || f == "RIGHT") {
            want(n, 2, 2, Kind::Text);
        } else if (f == "SUBSTR") {
            want(n, 2, 3, Kind::Text);
        } else if (f == "STR") {
            want(n, 1, 3, Kind::Number);
        } else if (f == "DTOS") {
            want(n, 1, 1, Kind::Date);
        } else {
            fail(e_, QStringLiteral("función desconocida %1").arg(f));
        }
        // Every accepted function yields text, STR and DTOS included, so their results can be
        // joined with text fields.
        n.type = Kind::Text;
    }

    QString e_;
    const TableDef& def_;
    int p_ = 0;
};

// Converts one character at a time so the key keeps its length; QString::toUpper can lengthen
// text, as when "ß" becomes "SS".
QString upper(const QString& s) {
    QString r = s;
    for (QChar& c : r) c = c.toUpper();
    return r;
}

// Gives the default when the argument was left out; a fraction is cut off, so 2.9 counts as 2.
int intArg(const Node& n, size_t i, int dflt) {
    return i < n.args.size() ? static_cast<int>(n.args[i]->number.toLongLong()) : dflt;
}

// Evaluates the tree from the leaves up. Only the member that matches the node's kind is filled;
// the others keep their defaults.
KeyValue evalNode(const Node& n, const std::vector<Value>& values) {
    KeyValue k;
    k.kind = n.type;
    switch (n.op) {
    case Node::Str: k.text = n.text; break;
    case Node::Num: k.number = n.number; break;
    case Node::Field: {
        const Value& v = values[n.field];
        if (n.type == Kind::Number) {
            k.number = v.toDecimal();
        } else if (n.type == Kind::Date) {
            k.date = v.toDate();
        } else if (n.fieldType == 'L') {
            k.text = v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
        } else if (n.fieldType == 'C') {
            // Cut or padded to the declared width, so that whatever is joined after it starts at a
            // fixed position: "AB" in a field of 4 plus "1" gives "AB", two blanks and "1".
            k.text = v.toString().left(n.width).leftJustified(n.width, ' ');
        } else if (n.fieldType == 'T') {
            QDateTime t = v.toDateTime();
            // Fourteen blanks keep an empty date-time as long as a filled one.
            k.text = t.isValid() ? t.toString(QStringLiteral("yyyyMMddhhmmss")) : QString(14, ' ');
        } else {
            k.text = v.toString();
        }
        break;
    }
    case Node::Add: {
        KeyValue a = evalNode(*n.args[0], values), b = evalNode(*n.args[1], values);
        if (n.type == Kind::Text) k.text = a.text + b.text;
        else if (n.type == Kind::Number) k.number = a.number + b.number;
        else k.date = a.date.isValid() ? a.date.addDays(b.number.toLongLong()) : QDate();
        break;
    }
    case Node::Call: {
        // Only the first argument is evaluated; the remaining ones are literals read through
        // intArg.
        KeyValue a = evalNode(*n.args[0], values);
        const QString& f = n.text;
        if (f == "UPPER") k.text = upper(a.text);
        else if (f == "LOWER") k.text = a.text.toLower();
        else if (f == "ALLTRIM") k.text = a.text.trimmed();
        else if (f == "TRIM" || f == "RTRIM") {
            int e = a.text.size();
            while (e > 0 && a.text[e - 1] == ' ') --e;
            k.text = a.text.left(e);
        } else if (f == "LTRIM") {
            int s = 0;
            while (s < a.text.size() && a.text[s] == ' ') ++s;
            k.text = a.text.mid(s);
        } else if (f == "LEFT") k.text = a.text.left(std::max(0, intArg(n, 1, 0)));
        else if (f == "RIGHT") k.text = a.text.right(std::max(0, intArg(n, 1, 0)));
        else if (f == "SUBSTR") {
            // Positions count from 1 and anything lower is taken as 1: SUBSTR("ABCDE",2,3) starts
            // at index 1 and gives "BCD".
            int start = std::max(1, intArg(n, 1, 1)) - 1;
            k.text = n.args.size() > 2 ? a.text.mid(start, std::max(0, intArg(n, 2, 0))) : a.text.mid(start);
        } else if (f == "STR") k.text = strOf(a.number, intArg(n, 1, 10), intArg(n, 2, 0));
        else if (f == "DTOS") k.text = dtosOf(a.date);
        break;
    }
    }
    return k;
}

}  // namespace

QString strOf(const Decimal& n, int len, int dec) {
    if (len <= 0) return QString();
    if (dec < 0) dec = 0;
    // Keeps room for one digit and the point. With length 5 and 4 decimals, dec drops to 3: 1.2345
    // becomes "1.235", while 12.5 becomes "12.500", which is too long and gives asterisks.
    if (dec > 0 && dec > len - 2) dec = std::max(0, len - 2);
    QString s = n.rounded(dec).toString();
    if (s.size() > len) return QString(len, '*');
    return s.rightJustified(len, ' ');
}

QString dtosOf(const QDate& d) {
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(8, ' ');
}

KeyExpr::KeyExpr(const QString& expression, const TableDef& def) {
    Parser p(expression, def);
    root_ = p.parse();
    fields_ = std::move(p.fields);
    // Only an expression that is a single number field takes its layout from the declaration.
    // Computed numbers keep the defaults of width 20 and no decimals, which affect text() but not
    // the sort bytes.
    if (root_->op == Node::Field && root_->type == Kind::Number) {
        const FieldDef& f = def.fields[root_->field];
        numberWidth_ = f.width;
        numberDecimals_ = f.type == 'Y' ? 4 : f.decimals;
        if (f.type == 'I') numberWidth_ = 11;
        if (f.type == 'B' || f.type == 'Y') numberWidth_ = 20;
    }
}

// The destructor and moves are defined here because unique_ptr needs the complete Node to delete
// it. A moved-from object has no root, so kind() and eval() must not be called on it.
KeyExpr::~KeyExpr() = default;
KeyExpr::KeyExpr(KeyExpr&&) noexcept = default;
KeyExpr& KeyExpr::operator=(KeyExpr&&) noexcept = default;

Kind KeyExpr::kind() const { return root_->type; }

KeyValue KeyExpr::eval(const std::vector<Value>& values) const { return evalNode(*root_, values); }

QString KeyExpr::text(const KeyValue& k) const {
    switch (k.kind) {
    case Kind::Number: {
        QString s = k.number.rounded(numberDecimals_).toString();
        // A number longer than the width is returned whole, not cut.
        return s.size() >= numberWidth_ ? s : s.rightJustified(numberWidth_, ' ');
    }
    case Kind::Date: return dtosOf(k.date);
    default: return k.text;
    }
}

namespace {

QByteArray numberBytes(const Decimal& d) {
    // Mantissa at a fixed scale, sign bit flipped, big-endian: byte order is
    // numeric order.
    constexpr int kScale = 12;
    Decimal r = d.rounded(kScale);
    // In two's complement negative numbers have the top bit set and would sort last as unsigned
    // bytes; flipping it puts them before zero and the positives.
    unsigned __int128 u = static_cast<unsigned __int128>(r.mantissa()) ^ (static_cast<unsigned __int128>(1) << 127);
    QByteArray b(16, Qt::Uninitialized);
    for (int i = 15; i >= 0; --i) {
        b[i] = static_cast<char>(static_cast<uint8_t>(u & 0xFF));
        u >>= 8;
    }
    return b;
}

}  // namespace

// Numbers are brought to one scale, so 1.5 and 1.50 give the same bytes. An empty date is eight
// blanks, which sort before digits and so come first.
QByteArray KeyExpr::sortKey(const KeyValue& k, cp::CodePage cp) const {
    switch (k.kind) {
    case Kind::Number: return numberBytes(k.number);
    case Kind::Date: return dtosOf(k.date).toLatin1();
    default: return cp::encode(k.text, cp);
    }
}

// Blank text parses as 0, so on a number key it seeks zero rather than failing. A date must be
// typed as yyyymmdd to match the bytes sortKey produces.
QByteArray KeyExpr::sortKeyOfText(const QString& key, cp::CodePage cp, bool* ok) const {
    if (ok) *ok = true;
    if (kind() == Kind::Number) {
        auto d = Decimal::parse(key);
        if (!d) {
            if (ok) *ok = false;
            return QByteArray();
        }
        return numberBytes(*d);
    }
    return cp::encode(key, cp);
}

}  // namespace data::keys
