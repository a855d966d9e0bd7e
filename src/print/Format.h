#pragma once
// How values are written on the paper: number masks, dates, text.

#include "data/Value.h"

#include <QString>

namespace print {

// A value in its plain form: numbers as stored ("1234.5"), dates dd/mm/yyyy
// (the empty date gives ""), text without trailing blanks, yes/no "Sí"/"No".
QString plainText(const data::Value& v);

// A value written with a layout format:
//  - numbers: a mask of 9s (or #s) with an optional point and commas,
//    "999,999,999.99", "9999999999", "99.999999": as many decimals as the
//    mask (rounded half away from zero), thousands separated by commas when
//    the mask has commas; more integer digits than the mask gives "*"s;
//  - dates: a pattern of dd, mm, yyyy, yy (default dd/mm/yyyy);
//  - text: "upper" or "lower".
// An empty format gives plainText. `blankZero` makes a zero number print "".
QString formatValue(const data::Value& v, const QString& format, bool blankZero = false);

// Number written with a mask as above.
QString formatNumber(const data::Decimal& d, const QString& mask);

// True when `format` is a number mask.
bool isNumberMask(const QString& format);

}  // namespace print
