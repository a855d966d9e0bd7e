/*
 * Holds one row's values in the field order of a TableDef and fills them from stored bytes on
 * demand. takeRow copies the bytes and flags the fields as pending; load clears one flag and
 * decodes that field, while takeDecoded decodes the listed fields at once and keeps no bytes.
 * Access by name resolves the position first and throws TableError for an unknown name.
 */
#include "Record.h"

#include "Dbf.h"
#include "Table.h"

namespace data {

int TableDef::fieldIndex(const QString& name) const {
    const int n = static_cast<int>(fields.size());
    for (int i = 0; i < n; ++i)
        if (fields[i].name == name) return i;
    // The exact spelling is tried over the whole list first; the comparison without regard to case
    // runs when that finds nothing.
    for (int i = 0; i < n; ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

Record::Record(std::shared_ptr<const TableDef> def) : def_(std::move(def)) {
    if (!def_) return;
    values_.reserve(def_->fields.size());
    for (const auto& f : def_->fields) values_.push_back(dbf::blankValue(f));
}

void Record::takeRow(const std::shared_ptr<const TableDef>& def, const std::shared_ptr<const RowDecoder>& decoder,
                     const char* row, int length) {
    if (def_ != def) {
        def_ = def;
        values_.clear();
    }
    // With an unchanged structure the previous row's values stay in their slots, so decoding can
    // reuse their storage.
    values_.resize(def_ ? def_->fields.size() : 0);
    if (decoder_ != decoder) decoder_ = decoder;   // no shared count touched row after row
    bytes_.assign(row, row + length);
    pending_.assign(values_.size(), 1);
}

void Record::takeDecoded(const std::shared_ptr<const TableDef>& def, const RowDecoder& decoder, const char* row,
                         const std::vector<int>& fields) {
    if (def_ != def) {
        def_ = def;
        values_.clear();
    }
    values_.resize(def_ ? def_->fields.size() : 0);
    decoder_.reset();
    bytes_.clear();
    // Without flags the unlisted fields count as settled too, and would show the previous row's
    // values until the caller sets them.
    pending_.clear();
    decoder.decodeFields(values_.data(), row, fields.data(), static_cast<int>(fields.size()));
}

void Record::load(int i) const {
    pending_[static_cast<size_t>(i)] = 0;
    decoder_->decodeField(values_[static_cast<size_t>(i)], bytes_.data(), i);
}

void Record::loadTaken(const std::vector<int>& fields) {
    if (fields.empty() || pending_.empty()) return;
    decoder_->decodeFields(values_.data(), bytes_.data(), fields.data(), static_cast<int>(fields.size()));
    for (int i : fields) pending_[static_cast<size_t>(i)] = 0;
}

bool Record::has(const QString& field) const { return def_ && def_->fieldIndex(field) >= 0; }

const Value& Record::get(const QString& field) const {
    int i = def_ ? def_->fieldIndex(field) : -1;
    if (i < 0)
        throw TableError(QStringLiteral("El campo %1 no existe en la tabla %2")
                             .arg(field, def_ ? def_->name : QString()));
    return at(i);
}

void Record::set(const QString& field, const Value& v) {
    int i = def_ ? def_->fieldIndex(field) : -1;
    if (i < 0)
        throw TableError(QStringLiteral("El campo %1 no existe en la tabla %2")
                             .arg(field, def_ ? def_->name : QString()));
    setAt(i, v);
}

}  // namespace data
