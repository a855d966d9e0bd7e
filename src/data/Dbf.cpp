/*
 * Holds the slower paths of number conversion for table fields, and the blank value of each field
 * type. The inline parseNumber passes unusually wide or scaled fields to parseWide, and
 * formatNumber takes over whatever formatNumberDirect declines. No state is kept between calls.
 */
#include "Dbf.h"

namespace data::dbf {

// Reading stops at the first character that does not fit, so "12A" gives 12. Missing decimals are
// filled with zeros, while extra ones are kept: with two decimals, "1.5" becomes 150 at scale 2
// and "1.2345" stays 12345 at scale 4.
Decimal parseWide(const char* p, int width, int decimals) {
    int i = 0;
    while (i < width && (p[i] == ' ' || p[i] == '\0')) ++i;
    bool neg = false;
    if (i < width && (p[i] == '-' || p[i] == '+')) {
        neg = p[i] == '-';
        ++i;
    }
    if (decimals < 0) decimals = 0;
    if (decimals > Decimal::kMaxScale) decimals = Decimal::kMaxScale;
    uint64_t m = 0;
    __int128 big = 0;
    bool wide = false;
    int scale = 0, digits = 0;
    bool point = false;
    for (; i < width; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            // Eighteen digits always fit 64 bits; from the nineteenth on, the sum continues in 128
            // bits.
            if (digits == 18) {
                wide = true;
                big = m;
            }
            if (wide) {
                // Decimals after the 36th digit are skipped before scale is counted, so the point
                // keeps its place.
                if (digits < 36) big = big * 10 + (c - '0');
                else if (point) continue;
            } else {
                m = m * 10 + static_cast<uint64_t>(c - '0');
            }
            if (point) ++scale;
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return Decimal::fromMantissa(0, decimals);
    __int128 v = wide ? big : static_cast<__int128>(m);
    if (neg) v = -v;
    if (scale == decimals) return Decimal::fromMantissa(v, scale);
    if (scale < decimals) {
        for (int k = scale; k < decimals; ++k) v *= 10;
        return Decimal::fromMantissa(v, decimals);
    }
    return Decimal::fromMantissa(v, scale);
}



namespace {

// Writes the decimal digits of x ending just before `end`; returns the start.
char* digitsOf(uint64_t x, char* end, int atLeast) {
    // Fills from the end, two digits at a time: 1234 writes "34", then "12". Zeros then pad to
    // atLeast, so 5 with atLeast 3 gives "005".
    char* p = end;
    while (x >= 100) {
        const unsigned r = static_cast<unsigned>(x % 100) * 2;
        x /= 100;
        *--p = kPairs[r + 1];
        *--p = kPairs[r];
    }
    if (x >= 10) {
        const unsigned r = static_cast<unsigned>(x) * 2;
        *--p = kPairs[r + 1];
        *--p = kPairs[r];
    } else {
        *--p = static_cast<char>('0' + x);
    }
    while (end - p < atLeast) *--p = '0';
    return p;
}

}  // namespace

namespace {

}  // namespace

bool formatNumber(const Decimal& v, int width, int decimals, char* out) {
    // The direct attempt may have written some digits before giving up; a result that fits below
    // overwrites the whole field.
    if (formatNumberDirect(v, width, decimals, out)) return true;
    const Decimal r = v.scale() == decimals ? v : v.rounded(decimals);
    const __int128 m = r.mantissa();
    const bool neg = m < 0;
    unsigned __int128 u = neg ? static_cast<unsigned __int128>(-m) : static_cast<unsigned __int128>(m);
    char buf[72];
    char* end = buf + sizeof buf;
    char* p;
    if (u <= UINT64_MAX) {
        // One digit more than the decimals guarantees a zero before the point: 5 at two decimals
        // gives "005", later "0.05".
        p = digitsOf(static_cast<uint64_t>(u), end, decimals + 1);
    } else {
        p = end;
        int n = 0;
        while ((u > 0 || n <= decimals) && p > buf + 2) {
            *--p = static_cast<char>('0' + static_cast<int>(u % 10));
            u /= 10;
            ++n;
        }
    }
    int len = static_cast<int>(end - p);
    if (decimals > 0) {
        // Insert the point before the last `decimals` digits.
        std::memmove(p - 1, p, static_cast<size_t>(len - decimals));
        // The whole digits have moved one place left, and the point goes into the gap: "1234" with
        // two decimals becomes "12.34".
        --p;
        p[len - decimals] = '.';
        ++len;
    }
    if (neg) {
        *--p = '-';
        ++len;
    }
    if (len > width && decimals > 0) {
        // "0.50" in three places is written ".50", as xBase does.
        char* zero = neg ? p + 1 : p;
        if (zero[0] == '0' && zero[1] == '.') {
            // The sign takes the place of the dropped zero, so "-0.50" in four places becomes
            // "-.50".
            if (neg) zero[0] = '-';
            ++p;
            --len;
        }
    }
    if (len > width) return false;
    std::memset(out, ' ', static_cast<size_t>(width - len));
    std::memcpy(out + width - len, p, static_cast<size_t>(len));
    return true;
}

Value blankValue(const FieldDef& f) {
    switch (f.type) {
    case 'N': case 'F': case 'B':
        // The zero carries the field's own scale, held within what Decimal accepts.
        return Value(Decimal::fromMantissa(0, std::min(std::max(f.decimals, 0), Decimal::kMaxScale)));
    case 'I': return Value(Decimal());
    case 'Y': return Value(Decimal::fromMantissa(0, 4));
    case 'D': return Value(QDate());
    case 'L': return Value(false);
    case 'T': return Value(QDateTime());
    default: return Value(QString(""));
    }
}

}  // namespace data::dbf
