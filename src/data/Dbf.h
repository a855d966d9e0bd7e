#pragma once
// Byte-level pieces of the xBase file format shared by the table store.
// Internal to the data library.

#include "CodePage.h"
#include "Schema.h"
#include "Value.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdint>
#include <cstring>

namespace data::dbf {

inline uint16_t le16(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(u[0] | (u[1] << 8));
}
inline uint32_t le32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}
inline uint32_t be32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (static_cast<uint32_t>(u[0]) << 24) | (u[1] << 16) | (u[2] << 8) | u[3];
}
inline void putLe16(char* p, uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}
inline void putLe32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void putBe32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;

// Length of a field's text without its trailing blanks (and NULs).
inline int trimmedLength(const char* p, int n) {
    while (n >= 8) {
        uint64_t w;
        std::memcpy(&w, p + n - 8, 8);
        if (w != kEightBlanks) break;
        n -= 8;
    }
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
    return n;
}

// Index of the first byte that is not a leading blank (or NUL).
inline int leadingBlanks(const char* p, int n) {
    int i = 0;
    while (i + 8 <= n) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w != kEightBlanks) break;
        i += 8;
    }
    while (i < n && (p[i] == ' ' || p[i] == '\0')) ++i;
    return i;
}

// Numbers in N/F fields: blank-padded text. Blank or unreadable text is 0.
// Fields of more than 19 places, or of unusual decimals, are read by
// parseWide; the others here, inline, so that the value is built in
// registers.
Decimal parseWide(const char* p, int width, int decimals);
[[gnu::always_inline]] inline Decimal parseNumber(const char* p, int width, int decimals) {
    if (width > 19 || decimals < 0 || decimals > Decimal::kMaxScale) return parseWide(p, width, decimals);
    // At most 19 digits: the mantissa fits 64 bits.
    int i = leadingBlanks(p, width);
    bool neg = false;
    if (i < width && (p[i] == '-' || p[i] == '+')) {
        neg = p[i] == '-';
        ++i;
    }
    uint64_t m = 0;
    int scale = 0, digits = 0, point = 0;
    for (; i < width; ++i) {
        const unsigned d = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
        if (d < 10) {
            m = m * 10 + d;
            scale += point;
            ++digits;
        } else if (p[i] == '.' && !point) {
            point = 1;
        } else {
            break;
        }
    }
    if (digits == 0) return Decimal::fromMantissa(0, decimals);
    __int128 v = static_cast<__int128>(m);
    if (neg) v = -v;
    for (; scale < decimals; ++scale) v *= 10;
    return Decimal::fromMantissa(v, scale);
}

// Writes `v` rounded to `decimals`, right-aligned in `width` bytes. False
// when it does not fit.
bool formatNumber(const Decimal& v, int width, int decimals, char* out);

inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The common case written straight into the field: a 64-bit mantissa of the
// field's own scale that fits with its leading zero. False otherwise.
// `blank`: the field holds blanks already (a new row), so the leading
// blanks need not be written.
[[gnu::always_inline]] inline bool formatNumberDirect(const Decimal& v, int width, int decimals, char* out,
                                                   bool blank = false) {
    if (v.scale() != decimals) return false;
    const __int128 m = v.mantissa();
    const int64_t m64 = static_cast<int64_t>(m);
    if (static_cast<__int128>(m64) != m || m64 == INT64_MIN) return false;
    const bool neg = m64 < 0;
    uint64_t x = static_cast<uint64_t>(neg ? -m64 : m64);
    char* p = out + width;
    int k = 0;
    for (; k + 2 <= decimals; k += 2) {
        if (p - out < 2) return false;
        const unsigned r = static_cast<unsigned>(x % 100) * 2;
        x /= 100;
        *--p = kPairs[r + 1];
        *--p = kPairs[r];
    }
    if (k < decimals) {
        if (p == out) return false;
        *--p = static_cast<char>('0' + x % 10);
        x /= 10;
    }
    if (decimals > 0) {
        if (p == out) return false;
        *--p = '.';
    }
    while (x > UINT32_MAX) {
        if (p - out < 2) return false;
        const unsigned r = static_cast<unsigned>(x % 100) * 2;
        x /= 100;
        *--p = kPairs[r + 1];
        *--p = kPairs[r];
    }
    uint32_t y = static_cast<uint32_t>(x);
    while (y >= 100) {
        if (p - out < 2) return false;
        const unsigned r = (y % 100) * 2;
        y /= 100;
        *--p = kPairs[r + 1];
        *--p = kPairs[r];
    }
    if (y >= 10) {
        if (p - out < 2) return false;
        *--p = kPairs[y * 2 + 1];
        *--p = kPairs[y * 2];
    } else {
        if (p == out) return false;
        *--p = static_cast<char>('0' + y);
    }
    if (neg) {
        if (p == out) return false;
        *--p = '-';
    }
    if (!blank)
        while (p > out) *--p = ' ';
    return true;
}


// Proleptic Gregorian calendar, as QDate counts: Julian day number from a
// civil date and back, without the calendar machinery.
inline qint64 julianDay(int y, int m, int d) {
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468 + 2440588;
}
inline void civilDate(qint64 jd, int& y, int& m, int& d) {
    const qint64 z = jd - 2440588 + 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<qint64>(yoe) + era * 400 + (m <= 2));
}

// Writes a D field's 8 stored characters (yyyymmdd) for `date`; false, with
// nothing written, for the empty date and years outside 1..9999. Keeps no
// state, so that rows can be encoded on several threads at once.
inline bool storedDate(const QDate& date, char* out) {
    if (!date.isValid()) return false;
    int y = 0, m = 0, d = 0;
    civilDate(date.toJulianDay(), y, m, d);
    if (y < 1 || y > 9999) return false;
    const int parts[8] = {y / 1000, y / 100 % 10, y / 10 % 10, y % 10, m / 10, m % 10, d / 10, d % 10};
    for (int k = 0; k < 8; ++k) out[k] = static_cast<char>('0' + parts[k]);
    return true;
}

// A blank value of a field's type.
Value blankValue(const FieldDef& f);

}  // namespace data::dbf
