// Fields of stored rows: decoding a field's bytes into a value (the decoder
// records keep with their bytes), the refusal of a value that does not fit,
// and the matching of fields by name across structures.

#include "TableImpl.h"

#include <cmath>

namespace data {

namespace detail {

// Decodes a field of a stored row (memo fields excepted: their text is in
// the memo file).
Value decodeStored(const FieldLayout& l, cp::CodePage cp, const char* row) {
    // Offsets count from the start of the row, and readStructure starts them at 1, so byte 0
    // belongs to no field.
    const char* p = row + l.offset;
    switch (l.type) {
    case 'C': case 'V': case 'Q': case 'W': {
        return Value(cp::decode(p, trimmedLength(p, l.width), cp));
    }
    case 'N': case 'F': return Value(parseNumber(p, l.width, l.decimals));
    case 'D': {
        // Returns -1 at the first non-digit, so a blank or broken date fails the range test below
        // and gives a null date.
        auto dig = [&](int a, int n) {
            int v = 0;
            for (int k = a; k < a + n; ++k) {
                if (p[k] < '0' || p[k] > '9') return -1;
                v = v * 10 + (p[k] - '0');
            }
            return v;
        };
        if (l.width < 8) return Value(QDate());
        int y = dig(0, 4), m = dig(4, 2), d = dig(6, 2);
        if (y <= 0 || m < 1 || m > 12 || d < 1) return Value(QDate());
        static constexpr int kDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (d > kDays[m]) return Value(QDate());
        // The day table lets February reach 29; 20230229 passes it and is turned down here, while
        // 20240229 goes through.
        if (m == 2 && d == 29 && !QDate::isLeapYear(y)) return Value(QDate());
        return Value(QDate::fromJulianDay(julianDay(y, m, d)));
    }
    case 'L': return Value(p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y');
    case 'I': case '+':
        // A width too small for the type gives zero, since reading four bytes would run into the
        // next field.
        if (l.width < 4) return Value(Decimal());
        return Value(Decimal(static_cast<long long>(static_cast<int32_t>(le32(p)))));
    case 'Y': {
        if (l.width < 8) return Value(Decimal::fromMantissa(0, 4));
        // The amount is a 64-bit integer, low half first, counted in ten-thousandths: 12345 stands
        // for 1.2345.
        int64_t v = static_cast<int64_t>(le32(p)) | (static_cast<int64_t>(le32(p + 4)) << 32);
        return Value(Decimal::fromMantissa(v, 4));
    }
    case 'B': case 'O': {
        if (l.width < 8) return Value(Decimal());
        double v;
        std::memcpy(&v, p, 8);
        if (!std::isfinite(v)) return Value(Decimal());
        // Going through fixed-point text gives the decimal its printed digits and not the binary
        // tail of the double: 0.1 with two decimals becomes 0.10. Without declared decimals, six
        // are used.
        QString s = QString::number(v, 'f', l.decimals > 0 ? std::min(l.decimals, 12) : 6);
        Decimal d = Decimal::fromString(s);
        return Value(l.decimals > 0 ? d : d.rounded(6));
    }
    case 'T': case '@': {
        if (l.width < 8) return Value(QDateTime());
        int32_t jd = static_cast<int32_t>(le32(p));
        int32_t ms = static_cast<int32_t>(le32(p + 4));
        if (jd <= 0) return Value(QDateTime());
        return Value(QDateTime(QDate::fromJulianDay(jd), QTime::fromMSecsSinceStartOfDay(ms)));
    }
    default: return Value(QString::fromLatin1(p, l.width));
    }
}

}  // namespace detail

namespace {

// Decodes field i into a value slot, reusing its storage (rows read one
// after another into the same record).
void decodeStoredInto(Value& slot, const FieldLayout& l, cp::CodePage cp, const char* row) {
    const char* p = row + l.offset;
    switch (l.type) {
    case 'C': {
        cp::decodeInto(slot.editString(), p, trimmedLength(p, l.width), cp);
        return;
    }
    case 'N': case 'F': slot.editDecimal() = parseNumber(p, l.width, l.decimals); return;
    case 'D': {
        // Neighbouring rows often repeat a date, so each thread keeps the last text and its
        // result. The eight bytes alone decide the date, so tables and fields can share it; the
        // starting zero bytes match the starting null date.
        thread_local char lastText[8] = {};
        thread_local QDate lastDate;
        if (l.width >= 8 && std::memcmp(p, lastText, 8) == 0) {
            slot.editDate() = lastDate;
            return;
        }
        Value v = decodeStored(l, cp, row);
        slot.editDate() = v.toDate();
        if (l.width >= 8) {
            std::memcpy(lastText, p, 8);
            lastDate = v.toDate();
        }
        return;
    }
    default: slot = decodeStored(l, cp, row); return;
    }
}

}  // namespace

void StoredRowDecoder::decodeField(Value& slot, const char* row, int i) const {
    const FieldLayout& l = layout[static_cast<size_t>(i)];
    // The slot is emptied here, so no memo text from an earlier row stays in it; decodeFields
    // leaves memo slots untouched.
    if (isMemoType(l.type)) slot = Value(QString());
    else decodeStoredInto(slot, l, cp, row);
}

void StoredRowDecoder::decodeFields(Value* values, const char* row, const int* fields, int count) const {
    for (int k = 0; k < count; ++k) {
        const FieldLayout& l = layout[static_cast<size_t>(fields[k])];
        if (!isMemoType(l.type)) decodeStoredInto(values[fields[k]], l, cp, row);
    }
}

void Table::Impl::doesNotFit(int i, const Value& v) const {
    const FieldDef& f = def->fields[i];
    fail(QStringLiteral("El valor %1 no cabe en el campo %2 de la tabla %3 (%4 %5,%6)")
             .arg(v.toString(), f.name, name, QString(QChar(f.type)))
             .arg(f.width)
             .arg(f.decimals));
}

std::vector<int> Table::Impl::mapFrom(const TableDef* other) const {
    // The result is indexed by this table's fields and holds positions in the other structure. If
    // NAME is field 2 here and field 0 there, m[2] is 0; -1 marks a field with no counterpart, and
    // a null structure gives -1 throughout.
    std::vector<int> m(def->fields.size(), -1);
    if (!other) return m;
    for (size_t i = 0; i < def->fields.size(); ++i) m[i] = other->fieldIndex(def->fields[i].name);
    return m;
}

}  // namespace data
