/*
 * Does exact decimal arithmetic on a 128-bit integer mantissa and a count of decimals. Operands
 * are first scaled to a common number of decimals with pow10, then combined as plain integers.
 * Wherever digits are dropped, divRound does the rounding, so one rule holds for parsing, products
 * and quotients. There is no overflow check outside parse, so callers must keep mantissas within
 * 128 bits.
 */
#include "Decimal.h"

#include <stdexcept>

namespace data {
namespace {

// Powers of ten from 10^0 to 10^38, built at compile time; 10^38 is the largest that fits a signed
// 128-bit integer.
struct Powers {
    __int128 p[39];
    constexpr Powers() : p() {
        p[0] = 1;
        for (int i = 1; i < 39; ++i) p[i] = p[i - 1] * 10;
    }
};
constexpr Powers kPowers;

__int128 pow10(int n) {
    if (n >= 0 && n < 39) return kPowers.p[n];
    __int128 r = 1;
    for (int i = 0; i < n; ++i) r *= 10;
    return r;
}

// Divide rounding half away from zero.
__int128 divRound(__int128 num, __int128 den) {
    if (den == 0) throw std::domain_error("division by zero");
    // The sign is set aside and the magnitudes divided, so both signs round alike: -5 / 2 gives 2
    // remainder 1, 1 * 2 >= 2 lifts it to 3, and the result is -3.
    bool neg = (num < 0) != (den < 0);
    __int128 n = num < 0 ? -num : num;
    __int128 d = den < 0 ? -den : den;
    __int128 q = n / d;
    __int128 r = n % d;
    if (r * 2 >= d) ++q;
    return neg ? -q : q;
}

}  // namespace

// Fills the members directly, because fromMantissa would send an oversized scale straight back
// here.
Decimal Decimal::reducedFrom(__int128 mantissa, int scale) {
    Decimal d;
    d.m_ = mantissa;
    d.scale_ = scale;
    return d.rounded(kMaxScale);
}

std::optional<Decimal> Decimal::parse(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return Decimal();
    bool neg = false;
    int i = 0;
    if (t[0] == '-' || t[0] == '+') {
        neg = t[0] == '-';
        i = 1;
    }
    __int128 m = 0;
    int scale = 0;
    bool point = false, digits = false;
    for (; i < t.size(); ++i) {
        QChar c = t[i];
        if (c.isDigit()) {
            // Tested before the multiplication, so the mantissa stays near 10^31 at most; leading
            // zeros do not count towards the limit.
            if (m > pow10(30)) return std::nullopt;
            m = m * 10 + (c.unicode() - '0');
            digits = true;
            if (point) ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else if (c == ',' && !point) {
            // A comma is dropped wherever it stands before the point, without checking groups of
            // three: "12,5" reads as 125.
            continue;
        } else if (c == ' ' && !digits) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or point ends up here.
    if (!digits) return std::nullopt;
    Decimal d;
    d.m_ = neg ? -m : m;
    d.scale_ = scale;
    if (d.scale_ > kMaxScale) d = d.rounded(kMaxScale);
    return d;
}

Decimal Decimal::fromString(const QString& text) {
    auto d = parse(text);
    return d ? *d : Decimal();
}

Decimal Decimal::rounded(int digits) const {
    if (digits < 0) digits = 0;
    Decimal r;
    r.scale_ = digits;
    // Adding decimals is exact; removing them divides: 1.005 to two decimals is 1005 / 10, which
    // rounds to 101, or 1.01.
    if (digits >= scale_)
        r.m_ = mantissa() * pow10(digits - scale_);
    else
        r.m_ = divRound(mantissa(), pow10(scale_ - digits));
    return r;
}

Decimal Decimal::withScale(int digits) const {
    if (digits <= scale_) return *this;
    return rounded(digits);
}

Decimal operator+(const Decimal& a, const Decimal& b) {
    int s = std::max(a.scale_, b.scale_);
    return Decimal::fromMantissa(a.mantissa() * pow10(s - a.scale_) + b.mantissa() * pow10(s - b.scale_), s);
}

Decimal operator-(const Decimal& a, const Decimal& b) { return a + (-b); }

Decimal operator*(const Decimal& a, const Decimal& b) {
    return Decimal::fromMantissa(a.mantissa() * b.mantissa(), a.scale_ + b.scale_);
}

Decimal Decimal::divide(const Decimal& a, const Decimal& b, int digits) {
    if (b.mantissa() == 0) throw std::domain_error("division by zero");
    // a/b = (ma/10^sa) / (mb/10^sb); result mantissa at `digits`:
    // ma * 10^(digits + sb - sa) / mb
    int shift = digits + b.scale_ - a.scale_;
    __int128 num = a.mantissa(), den = b.mantissa();
    if (shift >= 0)
        num *= pow10(shift);
    else
        den *= pow10(-shift);
    Decimal r;
    r.m_ = divRound(num, den);
    r.scale_ = digits;
    return r;
}

// Sets the product's members directly, since operator* would round it to kMaxScale and the
// quotient would then be rounded a second time.
Decimal Decimal::mulDiv(const Decimal& a, const Decimal& b, const Decimal& c, int digits) {
    Decimal p;
    p.m_ = a.mantissa() * b.mantissa();
    p.scale_ = a.scale_ + b.scale_;
    return divide(p, c, digits);
}

// Compares at the larger scale, so 1.5 and 1.50 are equal.
int Decimal::compare(const Decimal& a, const Decimal& b) {
    int s = std::max(a.scale_, b.scale_);
    __int128 x = a.mantissa() * pow10(s - a.scale_), y = b.mantissa() * pow10(s - b.scale_);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QString Decimal::toString() const {
    const __int128 m = mantissa();
    __int128 n = m < 0 ? -m : m;
    QString digits;
    if (n == 0) digits = "0";
    while (n > 0) {
        digits.prepend(QChar('0' + int(n % 10)));
        n /= 10;
    }
    while (digits.size() <= scale_) digits.prepend('0');
    // The padding above leaves at least one digit before the point: mantissa 5 with scale 2
    // becomes "005", then "0.05".
    if (scale_ > 0) digits.insert(digits.size() - scale_, '.');
    if (m < 0) digits.prepend('-');
    return digits;
}

QString Decimal::toString(int digits) const { return rounded(digits).toString(); }

long long Decimal::toLongLong() const { return static_cast<long long>(mantissa() / pow10(scale_)); }

double Decimal::toDouble() const { return toString().toDouble(); }

int Decimal::integerDigits() const {
    const __int128 m = mantissa();
    __int128 n = (m < 0 ? -m : m) / pow10(scale_);
    int d = 1;
    while (n >= 10) {
        n /= 10;
        ++d;
    }
    return d;
}

}  // namespace data
