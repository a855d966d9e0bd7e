#pragma once
// The valuation of one row of the month, shared by the run (which writes
// the rows) and the closing (which checks that they are still current).
// Internal to the valuation library.

#include "data/Record.h"
#include "data/SlicePool.h"
#include "data/Table.h"

#include "AssetValuation.h"
#include "MonthControl.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include <unordered_map>

namespace valuation::detail {

using data::Decimal;
using data::Record;
using data::Table;
using data::TableError;
using data::Value;

// The run and the closing write their rows as stored bytes (the fields
// whose bytes are alike copied as they are, the computed ones encoded in
// place). They work field by field on records instead, with the same
// results, for the one case where rows cannot move between their tables as
// bytes: a memo field (its bytes point into its own table's memo file) or a
// field stored otherwise in the other table. No declared valuation table
// has either; a file laid out by another tool or an older version may.

// Whether two tables store their rows alike: the same length and every
// field at the same place in the same way.
inline bool sameStored(const Table& a, const Table& b) {
    if (a.recordLength() != b.recordLength() || a.def().fields.size() != b.def().fields.size()) return false;
    for (int i = 0; i < static_cast<int>(a.def().fields.size()); ++i)
        if (!a.storedAlike(i, b, i) || a.fieldOffset(i) != b.fieldOffset(i)) return false;
    return true;
}

inline int fieldAt(const data::TableDef& def, const char* name) {
    int i = def.fieldIndex(QString::fromLatin1(name));
    if (i < 0) throw TableError(QStringLiteral("Falta el campo %1 en %2").arg(name, def.name));
    return i;
}

struct Category {
    bool depreciate = false, revalue = false;
    Decimal rate;
    int years = 0;
};

inline bool yes(const data::Value& v) {
    if (v.isBool()) return v.toBool();
    if (v.isString()) {
        QString s = v.toString().trimmed().toUpper();
        return s == "S" || s == "T" || s == "Y" || s == "1" || s == ".T.";
    }
    return v.toInt() == 1;
}

inline std::unordered_map<long long, Category> readCategories(Table& rubro) {
    std::unordered_map<long long, Category> map;
    rubro.forEach([&](int, const Record& r) {
        Category c;
        c.depreciate = yes(r.get("DEPRECIAR"));
        c.revalue = yes(r.get("ACTUALIZAR"));
        c.rate = r.num("COEFICIENT");
        c.years = r.get("VIDAUTIL").toInt();
        map.emplace(r.num("NO_RUBRO").toLongLong(), c);   // the first row of a number wins
        return true;
    });
    return map;
}


// Field positions in AF_ITEMS and AF_ITEMM rows.
struct ItemsFields {
    int code, newAlta, feComp, tasa, ufv, feIni, feFin, tcIni, tcFin, ufvIni, ufvFin, nmeses;
    int rubro, depreciar, actualizar, vidutil, vidrest, swValLib;
    explicit ItemsFields(const data::TableDef& d)
        : code(fieldAt(d, "CNO_CODIGO")), newAlta(fieldAt(d, "NEW_ALTA")), feComp(fieldAt(d, "FE_COMP")),
          tasa(fieldAt(d, "TASA")), ufv(fieldAt(d, "UFV")), feIni(fieldAt(d, "FE_INI")),
          feFin(fieldAt(d, "FE_FIN")), tcIni(fieldAt(d, "TC_INI")), tcFin(fieldAt(d, "TC_FIN")),
          ufvIni(fieldAt(d, "UFV_INI")), ufvFin(fieldAt(d, "UFV_FIN")), nmeses(fieldAt(d, "NMESES")),
          rubro(fieldAt(d, "NO_RUBRO")), depreciar(fieldAt(d, "DEPRECIAR")),
          actualizar(fieldAt(d, "ACTUALIZAR")), vidutil(fieldAt(d, "VIDUTILM")),
          vidrest(fieldAt(d, "VIDRESTM")), swValLib(fieldAt(d, "SW_VAL_LIB")) {}
};

struct ResultFields {
    int anioGest, noMes, procesado, tcUfv, coef;
    int valorini, valorinis, depacum, depacums;
    int va, av, da, ad, g, t, res, vas, avs, das, ads, gs, ts, ress;
    explicit ResultFields(const data::TableDef& d)
        : anioGest(fieldAt(d, "ANIO_GEST")), noMes(fieldAt(d, "NO_MES")), procesado(fieldAt(d, "PROCESADO")),
          tcUfv(fieldAt(d, "TC_UFV")), coef(fieldAt(d, "COEFICIENT")),
          valorini(fieldAt(d, "VALORINI")), valorinis(fieldAt(d, "VALORINIS")),
          depacum(fieldAt(d, "DEPACUM")), depacums(fieldAt(d, "DEPACUMS")),
          va(fieldAt(d, "VALORINIA")), av(fieldAt(d, "AVALORINI")), da(fieldAt(d, "DEPACUMA")),
          ad(fieldAt(d, "ADEPACUM")), g(fieldAt(d, "DEPGEST")), t(fieldAt(d, "TDEPACUM")),
          res(fieldAt(d, "RESIDUAL")), vas(fieldAt(d, "VALORINIAS")), avs(fieldAt(d, "AVALORINIS")),
          das(fieldAt(d, "DEPACUMAS")), ads(fieldAt(d, "ADEPACUMS")), gs(fieldAt(d, "DEPGESTS")),
          ts(fieldAt(d, "TDEPACUMS")), ress(fieldAt(d, "RESIDUALS")) {}
};


// The rate recorded with the month for an asset of life `L` months.
Decimal recordedRateOf(int dPorItem, int L, const Category& c);

// D_POR_ITEM of the year folder's EMPRESAS row (0 without one).
int readDPorItem(const QString& folder);

// A stored row of a table worked on in place: values set are written into
// its bytes and kept, so that reading them back gives the value set (as a
// record does), not its stored rounding; other fields are decoded from the
// bytes when asked for.
class StoredRow {
public:
    explicit StoredRow(const Table& t)
        : t_(&t), bytes_(static_cast<size_t>(t.recordLength())), values_(t.def().fields.size()),
          known_(t.def().fields.size(), 0) {}
    char* bytes() {
        if (view_) {
            std::memcpy(bytes_.data(), view_, bytes_.size());
            view_ = nullptr;
        }
        return bytes_.data();
    }
    // Takes the bytes of a new row; nothing set is remembered any more.
    void take(const char* row) {
        std::memcpy(bytes_.data(), row, bytes_.size());
        view_ = nullptr;
        forget();
    }
    // Reads a row where it lies, to be copied only when a field is set.
    void look(const char* row) {
        view_ = row;
        forget();
    }
    void forget() { std::fill(known_.begin(), known_.end(), 0); }
    const Value& at(int i) const {
        if (!known_[static_cast<size_t>(i)])
            t_->readField(view_ ? view_ : bytes_.data(), i, values_[static_cast<size_t>(i)]);
        return values_[static_cast<size_t>(i)];
    }
    void setAt(int i, const Value& v) {
        if (view_) {
            std::memcpy(bytes_.data(), view_, bytes_.size());
            view_ = nullptr;
        }
        t_->writeField(bytes_.data(), i, v);
        values_[static_cast<size_t>(i)] = v;
        known_[static_cast<size_t>(i)] = 1;
    }

private:
    const Table* t_;
    std::vector<char> bytes_;
    const char* view_ = nullptr;   // the row read where it lies, while nothing is set
    mutable std::vector<Value> values_;
    std::vector<unsigned char> known_;
};

// Values the stamped working row `w` (AF_ITEMM structure; a Record or a
// StoredRow) for the month with the flags and rate of category `c`: the
// month's results, the remaining life, the used-up mark, the recorded rate
// and the index kind.
template <class Row>
void valueRow(Row& w, const ItemsFields& fm, const ResultFields& m, const Category& c, int dPorItem, int kind,
              int perDayDay) {
    AssetInput a;
    a.V = w.at(m.valorini).toDecimal();
    a.VS = w.at(m.valorinis).toDecimal();
    a.D = w.at(m.depacum).toDecimal();
    a.DS = w.at(m.depacums).toDecimal();
    a.L = w.at(fm.vidutil).toInt();
    a.R = w.at(fm.vidrest).toInt();
    a.U = w.at(fm.swValLib).toInt();
    a.depreciate = dPorItem == 0 ? c.depreciate : w.at(fm.depreciar).toInt() == 1;
    a.revalue = dPorItem == 0 ? c.revalue : w.at(fm.actualizar).toInt() == 1;
    a.I0 = (kind == kExchangeRate ? w.at(fm.tcIni) : w.at(fm.ufvIni)).toDecimal();
    a.I1 = (kind == kExchangeRate ? w.at(fm.tcFin) : w.at(fm.ufvFin)).toDecimal();
    a.perDayDay = perDayDay;
    const AssetResult r = valueAsset(a);
    w.setAt(m.va, r.VA);
    w.setAt(m.av, r.AV);
    w.setAt(m.da, r.DA);
    w.setAt(m.ad, r.AD);
    w.setAt(m.g, r.G);
    w.setAt(m.t, r.T);
    w.setAt(m.res, r.RES);
    w.setAt(m.vas, r.VAS);
    w.setAt(m.avs, r.AVS);
    w.setAt(m.das, r.DAS);
    w.setAt(m.ads, r.ADS);
    w.setAt(m.gs, r.GS);
    w.setAt(m.ts, r.TS);
    w.setAt(m.ress, r.RESS);
    w.setAt(fm.vidrest, data::Value(r.R));
    w.setAt(fm.swValLib, data::Value(r.U));
    w.setAt(m.coef, recordedRateOf(dPorItem, a.L, c));
    w.setAt(m.tcUfv, data::Value(kind));
}

// The threads the valuation's slices run on: as many as the machine
// spares, at most 4. An exception of a slice is thrown again by run() once
// every slice has ended.
class Workers {
public:
    Workers();
    int count() const { return pool_.slices(); }
    void run(const std::function<void(int slice)>& job) { pool_.run(job); }

private:
    data::SlicePool pool_;
};

// Reads the live stored rows of `t` a chunk at a time: `work(slice, j, row)`
// runs for the chunk's rows (j: the row's place in the chunk) spread over
// the workers, then `take(j, recno)` for each of them in storage order, on
// the calling thread, until it returns false.
void inChunks(Table& t, Workers& workers, const std::function<void(int slice, int j, const char* row)>& work,
              const std::function<bool(int j, int recno)>& take);
constexpr int kChunkRows = 1024;

// Fields of one table's stored rows taken from another's: the byte runs
// that move as they are, and the fields whose value is converted.
struct StoredCopy {
    std::vector<std::pair<int, int>> runs;    // offset (both rows), length
    std::vector<std::pair<int, int>> values;  // source field -> target field
    // `pairs`: source field -> target field.
    StoredCopy(const Table& source, const Table& target, const std::vector<std::pair<int, int>>& pairs) {
        for (auto [i, j] : pairs) {
            const int at = source.fieldOffset(i), width = source.def().fields[i].width;
            if (target.storedAlike(j, source, i) && target.fieldOffset(j) == at) {
                if (!runs.empty() && runs.back().first + runs.back().second == at) runs.back().second += width;
                else runs.emplace_back(at, width);
            } else {
                values.emplace_back(i, j);
            }
        }
    }
    template <class Row>
    void operator()(const Table& source, const char* from, Row& to) const {
        for (auto [at, n] : runs) std::memcpy(to.bytes() + at, from + at, static_cast<size_t>(n));
        if (values.empty()) return;
        data::Value v;
        for (auto [i, j] : values) {
            source.readField(from, i, v);
            to.setAt(j, v);
        }
    }
};

}  // namespace valuation::detail
