#pragma once
// Exact decimal numbers for every amount, rate and index of the register.
// A value is an integer mantissa and a scale (digits after the point).
// Rounding is always half away from zero.

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace data {

class Decimal {
public:
    static constexpr int kMaxScale = 12;

    Decimal() = default;
    Decimal(int v) : m_(static_cast<__int128>(v)), scale_(0) {}  // NOLINT: implicit on purpose
    Decimal(long v) : m_(static_cast<__int128>(v)), scale_(0) {}
    Decimal(long long v) : m_(static_cast<__int128>(v)), scale_(0) {}

    // Raw construction: mantissa * 10^-scale.
    static Decimal fromMantissa(__int128 mantissa, int scale) {
        if (scale > kMaxScale) return reducedFrom(mantissa, scale);
        Decimal d;
        d.m_ = mantissa;
        d.scale_ = scale;
        return d;
    }
    // Parses "123", "-1.005", " 12.50 ", "1,234.56" (thousand commas allowed).
    // Returns nullopt for text that is not a number. Empty or blank text is 0.
    static std::optional<Decimal> parse(const QString& text);
    // Like parse, but text that is not a number gives 0.
    static Decimal fromString(const QString& text);

    int scale() const { return scale_; }
    __int128 mantissa() const { return m_; }

    // Round to `digits` decimals, half away from zero. The result has exactly that scale.
    Decimal rounded(int digits) const;
    // The same value written with at least `digits` decimals (never loses digits).
    Decimal withScale(int digits) const;

    bool isZero() const { return m_.lo == 0 && m_.hi == 0; }
    bool isNegative() const { return m_.hi < 0; }
    int sign() const { return m_.hi < 0 ? -1 : (isZero() ? 0 : 1); }
    Decimal abs() const { return isNegative() ? fromMantissa(-mantissa(), scale_) : *this; }

    Decimal operator-() const { return fromMantissa(-mantissa(), scale_); }
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    // Exact product; the scale is the sum of scales, reduced to kMaxScale with rounding.
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    // Quotient rounded half away from zero to `digits` decimals. Division by zero throws.
    static Decimal divide(const Decimal& a, const Decimal& b, int digits);
    // a * b / c rounded to `digits` decimals, with the product kept exact.
    static Decimal mulDiv(const Decimal& a, const Decimal& b, const Decimal& c, int digits);

    Decimal& operator+=(const Decimal& o) { return *this = *this + o; }
    Decimal& operator-=(const Decimal& o) { return *this = *this - o; }

    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
        int c = compare(a, b);
        return c < 0 ? std::strong_ordering::less
                     : (c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal);
    }

    // Plain text: "-1234.50" with exactly the value's own scale.
    QString toString() const;
    // Plain text with `digits` decimals (rounded when fewer than the value has).
    QString toString(int digits) const;
    // Integer part (truncated toward zero).
    long long toLongLong() const;
    // For display and charts only, never for arithmetic.
    double toDouble() const;

    // Number of digits before the point (at least 1).
    int integerDigits() const;

private:
    // The mantissa kept as two 64-bit halves: eight-byte alignment keeps a
    // decimal at 24 bytes (a field value at 32), which matters for rows of
    // many number fields.
    struct Wide {
        uint64_t lo = 0;
        int64_t hi = 0;
        Wide() = default;
        Wide(__int128 v) : lo(static_cast<uint64_t>(v)), hi(static_cast<int64_t>(v >> 64)) {}  // NOLINT
        operator __int128() const {  // NOLINT
            return static_cast<__int128>(static_cast<unsigned __int128>(hi) << 64 | lo);
        }
    };
    static int compare(const Decimal& a, const Decimal& b);
    // The value rounded to kMaxScale decimals.
    static Decimal reducedFrom(__int128 mantissa, int scale);
    Wide m_;
    int scale_ = 0;
};

// Money is rounded to two decimals, half away from zero.
inline Decimal round2(const Decimal& d) { return d.rounded(2); }

}  // namespace data
