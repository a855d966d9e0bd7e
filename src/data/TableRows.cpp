// Rows: counting, reading, appending, replacing, deletion marks, and the
// appending of another table's rows.

#include "TableImpl.h"

namespace data {

// True when the rows of `o` can be copied as they are stored: another
// file with the same fields in the same order (types, widths, decimals),
// the same code page and no memo field.
bool Table::Impl::sameRowsAs(const Impl& o) const {
    // A table is not "the same" as itself or as another open of its own file, so copying a table
    // onto itself takes the slower path of appendFrom(), which finishes reading before it appends.
    if (&o == this || o.fileId == fileId || o.recLen != recLen || o.cp != cp) return false;
    if (o.def->fields.size() != def->fields.size() || o.layout.size() != layout.size()) return false;
    for (size_t i = 0; i < def->fields.size(); ++i) {
        const FieldDef& a = def->fields[i];
        const FieldDef& b = o.def->fields[i];
        if (a.name.compare(b.name, Qt::CaseInsensitive) != 0 || a.type != b.type || a.width != b.width ||
            a.decimals != b.decimals)
            return false;
        // A memo pointer refers to a block of its own table's memo file and would mean nothing in
        // another, so one memo field rules out the raw copy.
        if (isMemoType(layout[i].type) || layout[i].offset != o.layout[i].offset ||
            layout[i].width != o.layout[i].width)
            return false;
    }
    return true;
}

// --- rows ------------------------------------------------------------------

int Table::recordCount() {
    // Without a lock or exclusive use another process may have appended rows, so the count is read
    // from the file again.
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    return d->count;
}

int Table::deletedCount() {
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    int n = 0;
    // The number is not stored anywhere: each call walks all the rows, so its cost grows with the
    // table.
    d->walkRows(1, d->count, [&](int, const char* row) {
        if (row[0] == '*') ++n;
        return true;
    });
    return n;
}

bool Table::isDeleted(int recno) {
    d->checkRecno(recno);
    // Under a lock the row is taken from the window, which may hold changes not yet in the file.
    if (d->lockDepth > 0) return d->rowPtr(recno)[0] == '*';
    d->flushSiblings();
    // Just the mark byte is read: with a header of 296 bytes and rows of 50, record 3 starts at
    // 296 + 2 * 50 = 396. If the read brings nothing without failing, the blank stands and the row
    // counts as not deleted.
    char c = ' ';
    if (preadAll(d->fd, &c, 1, d->headerLen + static_cast<off_t>(recno - 1) * d->recLen) < 0)
        throw TableError(failure("leer", d->path));
    return c == '*';
}

Record Table::read(int recno) {
    d->checkRecno(recno);
    if (d->lockDepth > 0) return d->decodeRecord(d->rowPtr(recno));
    std::vector<char> row(d->recLen);
    d->readRaw(recno, row.data());
    return d->decodeRecord(row.data());
}

void Table::readInto(int recno, Record& r) {
    d->checkRecno(recno);
    if (d->lockDepth > 0) {
        d->takeRow(r, d->rowPtr(recno));
        return;
    }
    // Kept between calls on the same thread, so a loop over many rows does not allocate a buffer
    // for each.
    thread_local std::vector<char> row;
    row.resize(static_cast<size_t>(d->recLen));
    d->readRaw(recno, row.data());
    d->takeRow(r, row.data());
}

Value Table::value(int recno, const QString& field) {
    int i = d->def->fieldIndex(field);
    if (i < 0) throw TableError(QStringLiteral("El campo %1 no existe en la tabla %2").arg(field, d->name));
    d->checkRecno(recno);
    // Decodes the one field asked for, which is cheaper than read() when the rest of the row is
    // not needed.
    if (d->lockDepth > 0) return d->decode(d->rowPtr(recno), i);
    std::vector<char> row(d->recLen);
    d->readRaw(recno, row.data());
    return d->decode(row.data(), i);
}

// The record carries this table's own definition, which append() and replace() recognise by its
// pointer and so skip the matching by name.
Record Table::blank() const { return Record(d->def); }

namespace {

// Validated encoding of one row: every non-memo field written into `row`,
// memo texts kept for writing once the lock is held.
struct Encoded {
    std::vector<char> row;
    std::vector<std::pair<int, QString>> memos;
};

}  // namespace

int Table::append(const Record& r) {
    d->checkWritable();
    const bool same = r.def() == d->def.get();
    // Gives the reference below something to bind to. It is empty and must not be indexed, which
    // holds because `map` is used just when `same` is false.
    static const std::vector<int> none;
    const std::vector<int>& map = same ? none : d->mapFor(r);
    Impl::WriteScope scope(*d);
    d->checkRoomFor(1);
    // The row is encoded in place at the end of the window; a value that does
    // not fit takes it back before anything is written.
    char* row = d->appendSlot();
    thread_local std::vector<std::pair<int, QString>> memos;
    // The vector outlives the call, so texts left by the previous row have to be cleared before
    // this one is encoded.
    memos.clear();
    try {
        if (same) {
            // Numbers first in one loop of their own, texts next, the rest after.
            const Value* settled = r.settledValues();
            const FieldLayout* layout = d->layout.data();
            for (int i : d->numberFields) {
                const Value& v = settled ? settled[i] : r.at(i);
                const FieldLayout l = layout[i];
                const Decimal* dec = v.decimalIf();
                // A refusal by the direct formatter is not final: encode() gets the value next and
                // handles what the short way does not.
                if (!dec || !formatNumberDirect(*dec, l.width, l.decimals, row + l.offset, true)) d->encode(row, i, v);
            }
            const cp::CodePage page = d->cp;
            for (int i : d->charFields) {
                const Value& v = settled ? settled[i] : r.at(i);
                const FieldLayout l = layout[i];
                if (const QString* text = v.stringIf())
                    cp::encodeInto(*text, page, row + l.offset, l.width);  // the new row is blank
                else
                    d->encode(row, i, v);
            }
        }
        for (int i : same ? d->otherFields : d->allFields()) {
            // `map` gives the record's field for each field of the table, negative for none. With
            // {2, -1}, field 0 takes the record's field 2 and field 1 is written blank.
            const Value* v = same ? &r.at(i) : (map[i] >= 0 ? &r.at(map[i]) : nullptr);
            if (isMemoType(d->layout[i].type)) {
                // Pointer 0 stands for no memo, and an empty text keeps it.
                d->putMemoPointer(row, i, 0);
                if (v && !v->toString().isEmpty()) memos.emplace_back(i, v->toString());
                continue;
            }
            if (v) d->encode(row, i, *v);
            else d->encode(row, i, blankValue(d->def->fields[i]));
        }
        // Memo texts are written after every other field has been encoded, so a value that does
        // not fit leaves no stray text in the memo file.
        for (auto& [i, text] : memos) d->putMemoPointer(row, i, d->writeMemo(text, d->layout[i].type));
    } catch (...) {
        d->dropSlot();
        throw;
    }
    int recno = d->commitSlot();
    // The index needs the record number, which is known once the slot is committed.
    d->indexRow(recno, row, true);
    scope.commit();
    return recno;
}

namespace {

void replaceFields(Table::Impl& d, int recno, const std::vector<std::pair<int, const Value*>>& fields) {
    d.checkWritable();
    Table::Impl::WriteScope scope(d);
    d.checkRecno(recno);
    char* live = d.rowPtr(recno);
    // The changes are made on a copy, so a value that cannot be encoded leaves the stored row
    // untouched.
    std::vector<char> row(live, live + d.recLen);
    std::vector<std::pair<int, QString>> memos;
    std::vector<int> changed;
    for (const auto& [i, v] : fields) {
        changed.push_back(i);
        if (isMemoType(d.layout[i].type)) memos.emplace_back(i, v->toString());
        else d.encode(row.data(), i, *v);
    }
    // A changed text gets a newly written memo and its pointer, and an empty text sets the pointer
    // to 0.
    for (auto& [i, text] : memos)
        d.putMemoPointer(row.data(), i, text.isEmpty() ? 0 : d.writeMemo(text, d.layout[i].type));
    // The pointer into the window is fetched again after the memo writes instead of trusting the
    // earlier one.
    live = d.rowPtr(recno);
    // The log must see the row before the copy below overwrites it, as it records the old
    // contents.
    if (d.log) d.log->changing(*d.owner, recno, live, d.recLen);
    std::memcpy(live, row.data(), row.size());
    d.markDirty(recno);
    // The index is touched just when a changed field takes part in a tag.
    if (d.touchesTags(changed)) d.indexRow(recno, live, false);
    scope.commit();
}

}  // namespace

void Table::replace(int recno, const Record& r) {
    std::vector<std::pair<int, const Value*>> fields;
    const bool same = r.def() == d->def.get();
    const std::vector<int>* map = same ? nullptr : &d->mapFor(r);
    for (int i = 0; i < static_cast<int>(d->layout.size()); ++i) {
        const Value* v = same ? &r.at(i) : d->valueFor(r, i, map);
        // Fields the record lacks are left out and keep their stored values, unlike append(),
        // which writes them blank.
        if (v) fields.emplace_back(i, v);
    }
    replaceFields(*d, recno, fields);
}

void Table::replace(int recno, const std::vector<std::pair<QString, Value>>& values) {
    std::vector<std::pair<int, const Value*>> fields;
    fields.reserve(values.size());
    for (const auto& [name, v] : values) {
        int i = d->def->fieldIndex(name);
        // Names are resolved before anything is written, so an unknown one changes no field. A
        // field named twice ends with the later value.
        if (i < 0) throw TableError(QStringLiteral("El campo %1 no existe en la tabla %2").arg(name, d->name));
        fields.emplace_back(i, &v);
    }
    replaceFields(*d, recno, fields);
}

namespace {

void setMark(Table::Impl& d, int recno, char mark) {
    d.checkWritable();
    Table::Impl::WriteScope scope(d);
    d.checkRecno(recno);
    char* row = d.rowPtr(recno);
    // Marking a row that already has the mark changes nothing: there is no log entry and no write
    // of the row.
    if (row[0] != mark) {
        if (d.log) d.log->changing(*d.owner, recno, row, d.recLen);
        row = d.rowPtr(recno);
        row[0] = mark;
        d.markDirty(recno);
        // `deleted` counts from 0, so record 5 is entry 4. A row beyond its end is passed over.
        if (d.indexLive() && recno - 1 < static_cast<int>(d.deleted.size())) d.deleted[recno - 1] = mark == '*';
    }
    scope.commit();
}

}  // namespace

void Table::markDeleted(int recno) { setMark(*d, recno, '*'); }
void Table::recall(int recno) { setMark(*d, recno, ' '); }

namespace {

// Rows among `recnos` of `source` not marked deleted.
qint64 liveAmong(Table& source, const std::vector<int>& recnos) {
    qint64 n = 0;
    // A number listed twice counts twice, just as appendFrom() copies it twice.
    for (int recno : recnos) n += source.isDeleted(recno) ? 0 : 1;
    return n;
}

}  // namespace

bool Table::hasRoomFor(qint64 rows) {
    if (d->lockDepth == 0 && !d->exclusive) d->refreshHeader();
    return d->hasRoomFor(rows);
}

int Table::appendFrom(Table& source, const std::vector<int>& recnos) {
    d->checkWritable();
    Impl& s = *source.d;
    if (s.lockDepth == 0 && !s.exclusive) s.refreshHeader();
    // All numbers are checked before the first row is written, so a wrong one appends nothing.
    for (int recno : recnos) s.checkRecno(recno);
    if (d->sameRowsAs(s)) {
        // The same structure: the rows are copied as they are stored.
        std::vector<char> row(s.recLen);
        Impl::WriteScope scope(*d);
        // The cheap test counts marked rows as well, and the live ones are counted just when it
        // fails. With 100 numbers, 30 of them marked, and room for 80, the first test fails and
        // the second passes with 70.
        if (!d->hasRoomFor(static_cast<qint64>(recnos.size()))) d->checkRoomFor(liveAmong(source, recnos));
        int n = 0;
        for (int recno : recnos) {
            const char* src = nullptr;
            if (s.lockDepth > 0) {
                src = s.rowPtr(recno);
            } else {
                s.readRaw(recno, row.data());
                src = row.data();
            }
            // Marked rows are passed over, so the result may be smaller than the number of records
            // asked for.
            if (src[0] == '*') continue;
            const int at = d->appendRow(src);
            d->indexRow(at, src, true);
            ++n;
        }
        scope.commit();
        return n;
    }
    {
        // This scope covers the room check alone. Each append() below opens its own.
        Impl::WriteScope scope(*d);
        if (!d->hasRoomFor(static_cast<qint64>(recnos.size()))) d->checkRoomFor(liveAmong(source, recnos));
        scope.commit();
    }
    int n = 0;
    for (int recno : recnos) {
        if (source.isDeleted(recno)) continue;
        append(source.read(recno));
        ++n;
    }
    return n;
}

int Table::appendFrom(Table& source) {
    d->checkWritable();
    if (d->sameRowsAs(*source.d)) {
        // The same structure: the live rows are copied as they are stored,
        // a chunk at a time.
        Impl& s = *source.d;
        if (s.lockDepth == 0 && !s.exclusive) s.refreshHeader();
        const int total = s.count;
        Impl::WriteScope scope(*d);
        // The count of deleted rows takes a full walk of the source, so it is made just when the
        // table would not have room for all the rows.
        if (!d->hasRoomFor(total)) d->checkRoomFor(total - source.deletedCount());
        int n = 0;
        s.walkRows(1, total, [&](int, const char* row) {
            if (row[0] == '*') return true;
            const int recno = d->appendRow(row);
            d->indexRow(recno, row, true);
            ++n;
            return true;
        });
        scope.commit();
        return n;
    }
    const std::vector<int> map = d->mapFrom(&source.def());
    const int n = static_cast<int>(d->layout.size());
    std::vector<Encoded> rows;
    // The whole source is read and encoded before the write scope opens, so a value that does not
    // fit stops the copy before any row is added. The encoded rows are all held in memory
    // meanwhile.
    source.forEach([&](int, const Record& r) {
        Encoded e;
        e.row = d->blankRow;
        for (int i = 0; i < n; ++i) {
            const Value* v = map[i] >= 0 ? &r.at(map[i]) : nullptr;
            if (isMemoType(d->layout[i].type)) {
                d->putMemoPointer(e.row.data(), i, 0);
                // The pointer is not known yet: the text waits with its field number until the
                // write scope is open.
                if (v && !v->toString().isEmpty()) e.memos.emplace_back(i, v->toString());
            } else {
                if (v) d->encode(e.row.data(), i, *v);
                else d->encode(e.row.data(), i, blankValue(d->def->fields[i]));
            }
        }
        rows.push_back(std::move(e));
        return true;
    });
    Impl::WriteScope scope(*d);
    // `rows` holds just what will be appended, so its size is the exact number to check.
    d->checkRoomFor(static_cast<qint64>(rows.size()));
    for (Encoded& e : rows) {
        // The pointers are put into the encoded row before it is appended, so the row goes in
        // complete.
        for (auto& [i, text] : e.memos) d->putMemoPointer(e.row.data(), i, d->writeMemo(text, d->layout[i].type));
        int recno = d->appendRow(e.row.data());
        d->indexRow(recno, e.row.data(), true);
    }
    scope.commit();
    return static_cast<int>(rows.size());
}

}  // namespace data
