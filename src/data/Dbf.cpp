#include "Dbf.h"

namespace data::dbf {

Decimal parseNumber(const char* p, int width, int decimals) {
    int i = 0;
    while (i < width && (p[i] == ' ' || p[i] == '\0')) ++i;
    bool neg = false;
    if (i < width && (p[i] == '-' || p[i] == '+')) {
        neg = p[i] == '-';
        ++i;
    }
    __int128 m = 0;
    int scale = 0, digits = 0;
    bool point = false;
    for (; i < width; ++i) {
        char c = p[i];
        if (c >= '0' && c <= '9') {
            if (digits < 36) {
                m = m * 10 + (c - '0');
                if (point) ++scale;
            }
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (decimals < 0) decimals = 0;
    if (digits == 0) return Decimal::fromMantissa(0, std::min(decimals, Decimal::kMaxScale));
    if (neg) m = -m;
    Decimal d = Decimal::fromMantissa(m, scale);
    if (scale < decimals) d = d.withScale(std::min(decimals, Decimal::kMaxScale));
    return d;
}

bool formatNumber(const Decimal& v, int width, int decimals, char* out) {
    Decimal r = v.scale() == decimals ? v : v.rounded(decimals);
    __int128 m = r.mantissa();
    bool neg = m < 0;
    unsigned __int128 u = neg ? static_cast<unsigned __int128>(-m) : static_cast<unsigned __int128>(m);
    char buf[64];
    int p = 64;
    int fraction = decimals;
    if (u <= UINT64_MAX) {
        uint64_t x = static_cast<uint64_t>(u);
        for (int k = 0; k < fraction; ++k) {
            buf[--p] = static_cast<char>('0' + x % 10);
            x /= 10;
        }
        if (fraction > 0) buf[--p] = '.';
        do {
            buf[--p] = static_cast<char>('0' + x % 10);
            x /= 10;
        } while (x > 0);
    } else {
        for (int k = 0; k < fraction; ++k) {
            buf[--p] = static_cast<char>('0' + static_cast<int>(u % 10));
            u /= 10;
        }
        if (fraction > 0) buf[--p] = '.';
        do {
            buf[--p] = static_cast<char>('0' + static_cast<int>(u % 10));
            u /= 10;
        } while (u > 0 && p > 1);
    }
    if (neg) buf[--p] = '-';
    int len = 64 - p;
    if (len > width && fraction > 0) {
        // "0.50" in three places is written ".50", as xBase does.
        int zero = neg ? p + 1 : p;
        if (buf[zero] == '0' && buf[zero + 1] == '.') {
            if (neg) buf[zero] = '-';
            ++p;
            --len;
        }
    }
    if (len > width) return false;
    std::memset(out, ' ', width - len);
    std::memcpy(out + width - len, buf + p, len);
    return true;
}

Value blankValue(const FieldDef& f) {
    switch (f.type) {
    case 'N': case 'F': case 'B':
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
