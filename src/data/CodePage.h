#pragma once
// Single-byte code pages of table files (1252, 850, 437) to and from UTF-16.
// Internal to the data library.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace data::cp {

enum class CodePage { Cp1252, Cp850, Cp437 };

// The code page a table header's language byte names; 1252 for any other.
CodePage fromHeaderByte(uint8_t b);
uint8_t headerByte(CodePage cp);

// Decodes `n` bytes.
QString decode(const char* bytes, int n, CodePage cp);
// Decodes into `out`, reusing its storage when it is not shared.
void decodeInto(QString& out, const char* bytes, int n, CodePage cp);
// Encodes text; characters the code page lacks become '?'.
QByteArray encode(const QString& text, CodePage cp);
// Encodes into `out` (at most `width` bytes, the rest left as it is).
// Returns the number of bytes written.
int encodeInto(const QString& text, CodePage cp, char* out, int width);

}  // namespace data::cp
