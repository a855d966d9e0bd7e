// Stored rows: a row's bytes as the file holds them, read, written and
// appended whole, with single fields decoded and encoded in place.

#include "TableImpl.h"

#include <cstring>

namespace data {

// Rows travel here as raw buffers of one record length, with the deletion mark in byte 0. A caller
// starts from a blank or stored row and sets fields in that buffer with writeField; the table
// itself changes when appendStored or replaceStored receives the whole row. Both work inside a
// WriteScope and keep the index tags in step.
int Table::recordLength() const { return d->recLen; }

std::vector<char> Table::blankStored() const { return d->blankRow; }

int Table::fieldOffset(int i) const { return d->layout[static_cast<size_t>(i)].offset; }

// True when a field's bytes can be copied between the tables unconverted. The code page matters
// for type C alone: two N fields of width 10 without decimals match under different code pages.
bool Table::storedAlike(int i, const Table& other, int j) const {
    const FieldLayout& a = d->layout[static_cast<size_t>(i)];
    const FieldLayout& b = other.d->layout[static_cast<size_t>(j)];
    if (isMemoType(a.type) || a.type != b.type || a.width != b.width || a.decimals != b.decimals) return false;
    return a.type != 'C' || d->cp == other.d->cp;
}

bool Table::hasMemoFields() const { return d->hasMemoFields; }

void Table::forEachStored(const std::function<bool(int recno, const char* row)>& f) {
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    d->walkRows(1, d->count, [&](int r, const char* row) { return row[0] == '*' || f(r, row); });
}

// Under the lock the row comes from rowPtr, so changes not yet written back are seen. `out` needs
// room for a whole record.
void Table::readStored(int recno, char* out) {
    d->checkRecno(recno);
    if (d->lockDepth > 0) std::memcpy(out, d->rowPtr(recno), static_cast<size_t>(d->recLen));
    else d->readRaw(recno, out);
}

void Table::readField(const char* row, int i, Value& into) const { d->decoder->decodeField(into, row, i); }

void Table::writeField(char* row, int i, const Value& v) const {
    const FieldLayout& l = d->layout[static_cast<size_t>(i)];
    if (isMemoType(l.type))
        throw TableError(QStringLiteral("El campo %1 de la tabla %2 es un memo").arg(d->def->fields[i].name, d->name));
    d->encode(row, i, v);
}

int Table::appendStored(const char* row) {
    d->checkWritable();
    Impl::WriteScope scope(*d);
    d->checkRoomFor(1);
    const int recno = d->appendRow(row);
    d->indexRow(recno, row, true);
    scope.commit();
    return recno;
}

void Table::replaceStored(int recno, const char* row) {
    d->checkWritable();
    Impl::WriteScope scope(*d);
    d->checkRecno(recno);
    char* live = d->rowPtr(recno);
    // Worked out before the copy overwrites the old bytes. The mark counts too, as the index holds
    // a deleted flag per row.
    bool keys = row[0] != live[0];
    for (const auto& t : d->tags)
        for (int f : t.expr.fields()) {
            const FieldLayout& l = d->layout[static_cast<size_t>(f)];
            keys = keys || std::memcmp(live + l.offset, row + l.offset, static_cast<size_t>(l.width)) != 0;
        }
    // The log needs the old bytes, so it is told before the copy.
    if (d->log) d->log->changing(*this, recno, live, d->recLen);
    std::memcpy(live, row, static_cast<size_t>(d->recLen));
    d->markDirty(recno);
    if (keys) d->indexRow(recno, live, false);
    scope.commit();
}

}  // namespace data
