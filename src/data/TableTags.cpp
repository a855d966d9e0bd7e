// Index tags: key parts, the in-memory tags of an open (building, keeping
// them current, finding rows by key) and the tag operations of a table.

#include "TableImpl.h"

namespace data {

// Each tag holds its entries ordered by key bytes and then row number, plus the key of each row,
// all in memory. Lookups go through rowsOf, which first has ensureIndex rebuild whatever no longer
// matches the table's count or change counter, then walks the matching run of entries. Deleted
// rows are indexed as well and filtered out while reading.
QString strKey(const Decimal& n, int len, int dec) { return keys::strOf(n, len, dec); }
QString dtos(const QDate& d) { return keys::dtosOf(d); }

namespace {
thread_local LongWork* gLongWork = nullptr;
}

// Objects nest per thread: the newest one's callback runs and the outer one returns when it goes,
// so they must be destroyed in reverse order on the thread that made them.
LongWork::LongWork(std::function<void()> tick) : tick_(std::move(tick)), outer_(gLongWork) { gLongWork = this; }
LongWork::~LongWork() { gLongWork = outer_; }
void LongWork::tick() {
    if (gLongWork && gLongWork->tick_) gLongWork->tick_();
}

TagState* Table::Impl::findTag(const QString& tag) {
    for (auto& t : tags)
        if (t.def.name.compare(tag, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

TagState& Table::Impl::tagOrFail(const QString& tag) {
    TagState* t = findTag(tag);
    if (!t) fail(QStringLiteral("La tabla %1 no tiene el índice %2").arg(name, tag));
    return *t;
}

QByteArray Table::Impl::rowKey(TagState& t, const char* row, std::vector<Value>& scratch) {
    // -2 means undecided, -1 that the expression must be evaluated, and 0 or more is the field
    // whose bytes may serve as the key. UPPER(NOM_RUBRO) gets -1 because it is not just the
    // field's name.
    if (t.bareText == -2) {
        t.bareText = -1;
        const std::vector<int>& f = t.expr.fields();
        if (f.size() == 1 && t.expr.kind() == keys::Kind::Text && layout[static_cast<size_t>(f[0])].type == 'C' &&
            t.def.expression.trimmed().compare(def->fields[static_cast<size_t>(f[0])].name, Qt::CaseInsensitive) == 0)
            t.bareText = f[0];
    }
    if (t.bareText >= 0) {
        // A character field as the whole key: where its stored bytes are
        // plain ASCII (the same in every code page) they are the key, blanks
        // and all.
        const FieldLayout& l = layout[static_cast<size_t>(t.bareText)];
        const char* p = row + l.offset;
        bool plain = true;
        for (int i = 0; i < l.width && plain; ++i) plain = p[i] >= 0x20 && p[i] < 0x7F;
        if (plain) return QByteArray(p, l.width);
    }
    // `scratch` needs a slot for each field of the table; just those the expression uses are
    // filled.
    for (int f : t.expr.fields()) scratch[f] = decode(row, f);
    return t.expr.sortKey(t.expr.eval(scratch), cp);
}

void Table::Impl::rebuildIndex() {
    std::vector<Value> scratch(def->fields.size());
    for (auto& t : tags) {
        t.entries.clear();
        t.keyOf.assign(count, QByteArray());
    }
    deleted.assign(count, 0);
    walkRows(1, count, [&](int r, const char* row) {
        deleted[r - 1] = row[0] == '*';
        if (r % 1024 == 0) LongWork::tick();
        for (auto& t : tags) {
            // The entry copies the key before keyOf takes it over; the other order would index an
            // empty key.
            QByteArray k = rowKey(t, row, scratch);
            t.entries.emplace(k, r);
            t.keyOf[r - 1] = std::move(k);
        }
        return true;
    });
    // Reached once the whole walk has succeeded. The count and counter noted here are what
    // ensureIndex compares later.
    indexBuilt = true;
    indexStale = false;
    idxCount = count;
    idxCounter = counter;
}

void Table::Impl::ensureIndex() {
    if (tags.empty()) return;
    if (lockDepth > 0) {
        if (!indexLive() || idxCount != count) {
            // Flushing first puts changed rows in the file and raises the counter before
            // rebuildIndex records it.
            flush();
            rebuildIndex();
        }
        return;
    }
    // Another open may have written: with 7 noted at the last build and 8 in the header, the tags
    // are rebuilt.
    if (!exclusive) refreshHeader();
    if (!indexBuilt || indexStale || count != idxCount || counter != idxCounter) rebuildIndex();
}

// Rows of a tag whose sort key starts with `prefix` (exact for number
// keys), in tag order; unique tags keep the first row of each key.
std::vector<int> Table::Impl::rowsOf(TagState& t, const QString& prefix, bool exactText, bool withDeleted) {
    ensureIndex();
    std::vector<int> out;
    bool ok = true;
    QByteArray p = prefix.isEmpty() ? QByteArray() : t.expr.sortKeyOfText(prefix, cp, &ok);
    if (!ok) return out;
    const bool number = t.expr.kind() == keys::Kind::Number;
    // Blanks at the end of the sought text don't count, so "AB  " is looked up as "AB".
    if (exactText && !number) {
        while (p.endsWith(' ')) p.chop(1);
    }
    // Row numbers start at 1, so row 0 sorts ahead of every entry with key `p`.
    auto it = p.isEmpty() ? t.entries.begin() : t.entries.lower_bound({p, 0});
    const QByteArray* runKey = nullptr;
    for (; it != t.entries.end(); ++it) {
        const QByteArray& k = it->first;
        if (!p.isEmpty()) {
            // Entries are sorted, so the first mismatch ends the run.
            if (number ? k != p : !k.startsWith(p)) break;
            if (exactText && !number) {
                // For "AB", the key "AB   " passes and "ABC" is skipped.
                bool blanks = true;
                for (qsizetype i = p.size(); i < k.size(); ++i)
                    if (k[i] != ' ') {
                        blanks = false;
                        break;
                    }
                if (!blanks) continue;
            }
        }
        // Settled before the deleted test: if rows 3 and 8 share a key and 3 is deleted, a listing
        // without deleted rows has neither.
        if (t.def.unique) {
            if (runKey && *runKey == k) continue;
            runKey = &k;
        }
        int r = it->second;
        if (!withDeleted && r - 1 < static_cast<int>(deleted.size()) && deleted[r - 1]) continue;
        out.push_back(r);
    }
    // Reversed last, so a unique tag still keeps the lowest row of each key, while equal keys of
    // other tags come out in falling row order.
    if (t.def.descending) std::reverse(out.begin(), out.end());
    return out;
}

void Table::Impl::addTag(const TagDef& tag) {
    if (findTag(tag.name)) fail(QStringLiteral("La tabla %1 ya tiene el índice %2").arg(name, tag.name));
    tags.push_back(TagState{tag, keys::KeyExpr(tag.expression, *def), {}, {}});
    def->tags.push_back(tag);
    // Makes the next ensureIndex build the entries of all tags, the new one included.
    indexBuilt = false;
}

// --- index tags ------------------------------------------------------------

bool Table::hasTag(const QString& tag) const { return d->findTag(tag) != nullptr; }

void Table::addTag(const TagDef& tag) { d->addTag(tag); }

// Fields the record gives no value for enter as blanks. The result is the key's text, not its sort
// bytes.
QString Table::key(const QString& tag, const Record& r) const {
    TagState& t = d->tagOrFail(tag);
    std::vector<Value> values(d->def->fields.size());
    for (int f : t.expr.fields()) {
        const Value* v = d->valueFor(r, f, nullptr);
        values[f] = v ? *v : blankValue(d->def->fields[f]);
    }
    return t.expr.text(t.expr.eval(values));
}

// Returns 0 when nothing matches, which is no row's number. On a descending tag the first hit is
// the highest matching key.
int Table::seek(const QString& tag, const QString& key) {
    auto rows = d->rowsOf(d->tagOrFail(tag), key, false, false);
    return rows.empty() ? 0 : rows.front();
}

int Table::seekExact(const QString& tag, const QString& key) {
    auto rows = d->rowsOf(d->tagOrFail(tag), key, true, false);
    return rows.empty() ? 0 : rows.front();
}

std::vector<int> Table::ordered(const QString& tag, const QString& prefix) {
    return d->rowsOf(d->tagOrFail(tag), prefix, false, false);
}

std::vector<int> Table::orderedAll(const QString& tag, const QString& prefix) {
    return d->rowsOf(d->tagOrFail(tag), prefix, false, true);
}

}  // namespace data
