#include "Closing.h"

#include "MonthControl.h"
#include "MonthlyRun.h"
#include "RowValuation.h"
#include "data/TableReplace.h"

#include "data/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <set>
#include <unistd.h>

namespace valuation {

using data::Record;
using data::Table;
using data::TableError;
using data::TableLock;
using data::Value;
using shell::Icon;
using shell::Notice;

RegisterRoll::RegisterRoll(const data::TableDef& vdef, const Record& blankRegisterRow, bool newYear)
    : blank_(blankRegisterRow) {
    const data::TableDef& rdef = *blank_.def();
    for (int j = 0; j < static_cast<int>(rdef.fields.size()); ++j) {
        int i = vdef.fieldIndex(rdef.fields[j].name);
        if (i >= 0) copy_.emplace_back(i, j);
    }
    auto move = [&](const char* to, const char* from) {
        int j = rdef.fieldIndex(QString::fromLatin1(to)), i = vdef.fieldIndex(QString::fromLatin1(from));
        if (j >= 0 && i >= 0) moves_.emplace_back(j, i);
    };
    move("VALORINI", "VALORINIA");
    move("VALORINIS", "VALORINIAS");
    move("DEPACUM", "TDEPACUM");
    move("DEPACUMS", "TDEPACUMS");
    auto clear = [&](const char* f, Value v) {
        int j = rdef.fieldIndex(QString::fromLatin1(f));
        if (j >= 0) clears_.emplace_back(j, v);
    };
    const Value zero(data::Decimal(0));
    for (const char* f : {"VALORINIA", "VALORINIAS", "TDEPACUM", "TDEPACUMS", "TC_INI", "TC_FIN"}) clear(f, zero);
    clear("FE_INI", Value(QDate()));
    clear("FE_FIN", Value(QDate()));
    clear("NEW_ALTA", Value(0));
    if (newYear) clear("GEST_ACTUA", Value(0));
}

Record RegisterRoll::operator()(const Record& v) const {
    Record r = blank_;
    for (auto [i, j] : copy_) r.setAt(j, v.at(i));
    for (auto [j, i] : moves_) r.setAt(j, v.at(i));
    for (const auto& [j, val] : clears_) r.setAt(j, val);
    return r;
}

void RegisterRoll::stored(const Table& vt, const char* from, const Table& rt, char* to) const {
    if (!plan_) {
        auto plan = std::make_shared<StoredPlan>();
        const int n = static_cast<int>(blank_.size());
        std::vector<int> source(static_cast<size_t>(n), -1);   // by register field: valuation field
        std::vector<bool> cleared(static_cast<size_t>(n), false);
        for (auto [i, j] : copy_) source[j] = i;
        for (auto [j, i] : moves_) source[j] = i;
        plan->start = rt.blankStored();
        for (const auto& [j, v] : clears_) {
            source[j] = -1;
            cleared[j] = true;
            rt.writeField(plan->start.data(), j, v);
        }
        for (int j = 0; j < n; ++j) {
            const int i = source[j];
            if (i < 0) {
                if (!cleared[j]) rt.writeField(plan->start.data(), j, blank_.at(j));
                continue;
            }
            const int at = vt.fieldOffset(i), dest = rt.fieldOffset(j), width = rt.def().fields[j].width;
            if (!rt.storedAlike(j, vt, i)) {
                plan->values.emplace_back(i, j);
                continue;
            }
            auto& runs = plan->runs;
            if (!runs.empty() && runs.back()[0] + runs.back()[2] == at && runs.back()[1] + runs.back()[2] == dest)
                runs.back()[2] += width;
            else
                runs.push_back({at, dest, width});
        }
        plan_ = std::move(plan);
    }
    std::memcpy(to, plan_->start.data(), plan_->start.size());
    for (const auto& [at, dest, width] : plan_->runs) std::memcpy(to + dest, from + at, static_cast<size_t>(width));
    Value v;
    for (auto [i, j] : plan_->values) {
        vt.readField(from, i, v);
        rt.writeField(to, j, v);
    }
}

int monthToClose(Table& itemm) {
    int month = 0;
    itemm.forEach([&](int, const Record& r) {
        if (r.str("PROCESADO").trimmed() == kOpen) {
            month = r.get("NO_MES").toInt();
            return false;
        }
        return true;
    });
    return month;
}

namespace {

using Key = std::pair<int, QString>;

Key keyOf(const Record& r, int distr, int code) { return {r.at(distr).toInt(), r.at(code).toString().trimmed()}; }

// Register fields that the run's stamping writes: the valuation row keeps
// the stamp it was computed with.
const QSet<QString>& stampFields() {
    static const QSet<QString> s = {"FE_INI", "FE_FIN", "TC_INI", "TC_FIN", "UFV_INI", "UFV_FIN", "NMESES"};
    return s;
}

Notice tableErrorNotice(const TableError& e) {
    return {QStringLiteral("ERROR!!! ") + e.message(), QStringLiteral("Cierre Mensual"), Icon::Stop, {}};
}

// A closing that failed: its error, and what the failure left when the
// month is still open (nothing of the closing stays written).
Notice failedClosingNotice(const TableError& e, const QString& folder) {
    Notice n = tableErrorNotice(e);
    try {
        auto ctrlm = Table::open(folder, "AF_CTRLM");
        const auto months = readMonths(*ctrlm);
        const int i = openMonthIndex(months);
        if (i < 0) return n;
        if (!n.text.contains(QStringLiteral("No se grabó nada")))
            n.text += QStringLiteral(" No se grabó nada de esta operación: las tablas quedaron como estaban.");
        n.text += QStringLiteral("\n\nEl mes de %1 sigue abierto; puede cerrarlo nuevamente.").arg(months[i].title());
    } catch (const TableError&) {
    }
    return n;
}

// Puts the bytes written to a file on the disk, before it is renamed over a
// table (with its memo file, when it has one).
void syncToDisk(const QString& dbfPath) {
    const QFileInfo f(dbfPath);
    for (const QString& path : {dbfPath, f.path() + QLatin1Char('/') + f.completeBaseName() + QStringLiteral(".FPT")}) {
        if (path != dbfPath && !QFileInfo::exists(path)) continue;
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && ::fsync(fd) == 0;
        const int error = errno;
        if (fd >= 0) ::close(fd);
        if (!ok)
            throw TableError(QStringLiteral("No se pudo escribir en %1: %2")
                                 .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
}

// An archive table that the closing would take past the size limit of
// table files, and what to do about it.
Notice archiveFullNotice(const QString& table, const QString& what) {
    return {QStringLiteral("No se puede cerrar el mes: la tabla %1 pasaría de 2 GB, el tamaño máximo que admiten "
                           "las tablas, al recibir %2. No se modificó nada.\n\n"
                           "Haga una copia de respaldo de la gestión, traslade el archivo %1.DBF de la carpeta de "
                           "la gestión a otra carpeta y copie en su lugar el %1.DBF vacío de la carpeta FILES de la "
                           "instalación; luego vuelva a cerrar el mes.")
                .arg(table, what),
            QStringLiteral("Cierre Mensual"), Icon::Stop, {}};
}

// What differs between the register and the month's valuation rows.
enum class Difference { None, Added, AssetChanged, CategoryChanged, CategoryMissing, Removed };

QString differenceText(Difference d) {
    switch (d) {
    case Difference::Added: return QStringLiteral("fue registrado");
    case Difference::AssetChanged: return QStringLiteral("cambió en sus datos");
    case Difference::CategoryChanged:
        return QStringLiteral("tiene un Rubro Contable que cambió (tasa, vida útil, Deprecia o Actualiza)");
    case Difference::CategoryMissing: return QStringLiteral("tiene un Rubro Contable que ya no existe");
    case Difference::Removed: return QStringLiteral("fue dado de baja o retirado");
    case Difference::None: break;
    }
    return {};
}

// The assets that differ from the month's rows: how many, and the first
// ones by code with what differs.
struct Differences {
    static constexpr size_t kNamed = 5;
    int count = 0;
    std::vector<std::pair<QString, Difference>> first;
    void add(const QString& code, Difference d) {
        ++count;
        if (first.size() < kNamed) first.emplace_back(code, d);
    }
    bool any() const { return count > 0; }
    Notice notice() const {
        const QString after = QStringLiteral(" después de la última Actualización y Depreciación del mes. ");
        const QString rerun = QStringLiteral("Debe Actualizar y Depreciar nuevamente el mes antes del cierre");
        if (count == 1)
            return {QStringLiteral("El Activo Fijo con código %1 %2").arg(first[0].first, differenceText(first[0].second)) +
                        after + rerun,
                    QStringLiteral("Cierre Mensual"), Icon::Stop, {}};
        QString text = QStringLiteral("%1 Activos Fijos cambiaron").arg(count) + after + QStringLiteral("Entre ellos:");
        for (const auto& [code, d] : first) text += QStringLiteral("\n- código %1 %2").arg(code, differenceText(d));
        if (count > static_cast<int>(first.size()))
            text += QStringLiteral("\n- y %1 más").arg(count - static_cast<int>(first.size()));
        return {text + QStringLiteral("\n") + rerun, QStringLiteral("Cierre Mensual"), Icon::Stop, {}};
    }
};

}  // namespace

struct MonthClosing::Impl {
    QString folder;
    data::LockWait& wait;
    std::unique_ptr<Table> items, itemsm, cierr, itemm, ctrlm, rubro;
    std::optional<int> dPorItemGiven;
    int lastFiscalMonth = 0;
    int month = 0;
    bool prepared = false;
    bool resumed = false;
    std::vector<int> monthRecnos;       // the month's valuation rows in AF_ITEMM
    std::vector<int> disposedRecnos;    // of those, the rows of assets disposed of since the run
    int year = 0;                       // ANIO_GEST of the month's first row
    // Written while the register is compared with the month's rows, put in
    // place after the question: the new register. Complete only when the
    // register's rows came in the order of the month's rows.
    std::unique_ptr<data::PendingTable> newRegister;
    bool prebuilt = false;
    std::unique_ptr<RegisterRoll> roll; // a month's row -> the new register's row

    Impl(QString f, data::LockWait& w) : folder(std::move(f)), wait(w) {}
    void closeAll() {
        newRegister.reset();
        prebuilt = false;
        items.reset();
        itemsm.reset();
        cierr.reset();
        itemm.reset();
        ctrlm.reset();
        rubro.reset();
    }
    std::function<void()> keepPainting;
    // Lets the caller repaint every few hundred rows.
    void tick(size_t row) const {
        if (keepPainting && row % 512 == 0) keepPainting();
    }
    std::optional<Notice> check();
    ClosingOutcome run();
};

MonthClosing::MonthClosing(QString folder, data::LockWait& wait)
    : d(std::make_unique<Impl>(std::move(folder), wait)) {}
MonthClosing::~MonthClosing() = default;

std::optional<Notice> MonthClosing::Impl::check() {
    const Notice noMonth{"ERROR! en el cierre del mes ", "Error de datos", Icon::None, {}};
    resumed = false;
    // The valuation rows are read under the lock, so that none changes
    // while the register is compared with them.
    TableLock lock(*itemm, wait);
    auto months = readMonths(*ctrlm);
    int open = openMonthIndex(months);

    const data::TableDef& mdef = itemm->def();
    const data::TableDef& idef = items->def();
    const int iDistr = idef.fieldIndex("NO_DISTR"), iCode = idef.fieldIndex("CNO_CODIGO");

    // The month's rows: record numbers, in storage order (their keys are read
    // again when needed, so that nothing but a number a row is kept). A closing
    // interrupted after its roll leaves "P" rows of a closed month: they
    // become "S" on the way.
    const int mProcI = detail::fieldAt(mdef, "PROCESADO"), mMesI = detail::fieldAt(mdef, "NO_MES");
    const int mAnioI = detail::fieldAt(mdef, "ANIO_GEST"), mDistr = detail::fieldAt(mdef, "NO_DISTR");
    const int mCode = detail::fieldAt(mdef, "CNO_CODIGO");
    const QString& procName = mdef.fields[mProcI].name;
    bool run = false;
    monthRecnos.clear();
    year = 0;
    month = open >= 0 ? months[open].noMes : 0;
    {
        std::vector<int> finished;   // "P" rows of a closed month
        Value v;
        itemm->forEachStored([&](int recno, const char* row) {
            itemm->readField(row, mMesI, v);
            const int mes = v.toInt();
            itemm->readField(row, mProcI, v);
            const QString state = v.toString().trimmed();
            if (state.toUpper() == kOpen) {
                const int i = monthIndex(months, mes);
                if (i >= 0 && months[i].state == kClosed) {
                    finished.push_back(recno);
                    return true;
                }
            }
            if (open < 0 || mes != month) return true;
            if (state == kOpen) run = true;
            if (monthRecnos.empty()) {
                itemm->readField(row, mAnioI, v);
                year = v.toInt();
            }
            monthRecnos.push_back(recno);
            return true;
        });
        for (int recno : finished) itemm->replace(recno, {{procName, Value(kClosed)}});
    }
    if (open < 0) return noMonth;
    // The key of a stored row, and of the month's i-th row (its table stays
    // locked meanwhile).
    auto keyOfStored = [](const Table& t, const char* row, int distr, int code) {
        Value v;
        t.readField(row, distr, v);
        const int unit = v.toInt();
        t.readField(row, code, v);
        return Key{unit, v.toString().trimmed()};
    };
    std::vector<char> keyRow(static_cast<size_t>(itemm->recordLength()));
    auto keyAt = [&](size_t i) {
        itemm->readStored(monthRecnos[i], keyRow.data());
        return keyOfStored(*itemm, keyRow.data(), mDistr, mCode);
    };
    if (!run) return Notice{"ERROR! Debe Actualizar y Depreciar el mes ", "Error de datos", Icon::None, {}};

    // The register the month's rows give.
    roll = std::make_unique<RegisterRoll>(mdef, items->blank());

    // A register row is current when valuing it with its row's stamp gives
    // that row again, field by field.
    std::vector<std::pair<int, int>> copied;   // register field -> valuation field
    for (int j = 0; j < static_cast<int>(idef.fields.size()); ++j) {
        if (stampFields().contains(idef.fields[j].name)) continue;
        int i = mdef.fieldIndex(idef.fields[j].name);
        if (i >= 0) copied.emplace_back(j, i);
    }
    const detail::ItemsFields fm(mdef);
    const detail::ResultFields rf(mdef);
    const auto categories = detail::readCategories(*rubro);
    const int dPorItem = dPorItemGiven ? *dPorItemGiven : detail::readDPorItem(folder);
    // A month run per day cannot be closed: the refusal comes after the question.
    if (months[open].swActFe == 1) return std::nullopt;
    const int mProc = mdef.fieldIndex("PROCESADO"), mMes = mdef.fieldIndex("NO_MES");
    const int mAnio = mdef.fieldIndex("ANIO_GEST");
    // The valuation fields that come from the register: its copied ones but
    // the month, year and state. Of those, the ones the valuation writes are
    // compared through its results; the others must equal the row's.
    std::vector<bool> written(mdef.fields.size(), false);
    for (int i : {rf.va, rf.av, rf.da, rf.ad, rf.g, rf.t, rf.res, rf.vas, rf.avs, rf.das, rf.ads, rf.gs, rf.ts,
                  rf.ress, fm.vidrest, fm.swValLib, rf.coef, rf.tcUfv})
        written[i] = true;
    std::vector<bool> fromRegister(mdef.fields.size(), false);
    for (auto [j, i] : copied) fromRegister[i] = true;
    for (int i : {mMes, mAnio, mProc}) fromRegister[i] = false;
    std::vector<std::pair<int, int>> carried;   // register field -> valuation field, compared as they are
    for (auto [j, i] : copied)
        if (fromRegister[i] && !written[i]) carried.emplace_back(j, i);
    // What the valuation reads, each from where the valuation row took it.
    std::vector<std::pair<int, bool>> inputs;   // valuation field, from the register
    std::vector<int> regOf(mdef.fields.size(), -1);
    for (auto [j, i] : copied) regOf[i] = j;
    for (int i : {rf.valorini, rf.valorinis, rf.depacum, rf.depacums, fm.vidutil, fm.vidrest, fm.swValLib,
                  fm.depreciar, fm.actualizar, fm.tcIni, fm.tcFin, fm.ufvIni, fm.ufvFin})
        inputs.emplace_back(i, fromRegister[i]);
    std::vector<int> results;
    for (int i = 0; i < static_cast<int>(written.size()); ++i)
        if (written[i]) results.push_back(i);
    Record w = itemm->blank();
    // The register's inputs that the valuation row holds as they are (its
    // written fields are results).
    std::vector<std::pair<int, int>> plainInputs;   // register field, valuation field
    for (auto [i, fromReg] : inputs)
        if (fromReg && !written[i]) plainInputs.emplace_back(regOf[i], i);
    auto valuedAs = [&](const Record& reg, const Record& row, const detail::Category& c) {
        for (auto [i, fromReg] : inputs) w.setAt(i, fromReg ? reg.at(regOf[i]) : row.at(i));
        detail::valueRow(w, fm, rf, c, dPorItem, row.at(rf.tcUfv).toInt(), 0);
        for (int i : results)
            if (!(w.at(i) == row.at(i))) return false;
        return true;
    };
    auto difference = [&](const Record& reg, const Record& row) {
        auto c = categories.find(row.at(fm.rubro).toDecimal().toLongLong());
        if (c == categories.end()) return Difference::CategoryMissing;
        for (auto [j, i] : carried)
            if (!(reg.at(j) == row.at(i))) return Difference::AssetChanged;
        if (valuedAs(reg, row, c->second)) return Difference::None;
        for (auto [j, i] : plainInputs)
            if (!(reg.at(j) == row.at(i))) return Difference::AssetChanged;
        // The asset's own inputs are unchanged: its category's rate or
        // switches explain the difference when the recorded rate differs,
        // or when other switches give the month's row again.
        const detail::Category& cat = c->second;
        if (!(row.at(rf.coef) == detail::recordedRateOf(dPorItem, reg.at(regOf[fm.vidutil]).toInt(), cat)))
            return Difference::CategoryChanged;
        if (dPorItem == 0)
            for (int flags = 0; flags < 4; ++flags) {
                detail::Category other = cat;
                other.depreciate = (flags & 1) != 0;
                other.revalue = (flags & 2) != 0;
                if ((other.depreciate != cat.depreciate || other.revalue != cat.revalue) && valuedAs(reg, row, other))
                    return Difference::CategoryChanged;
            }
        return Difference::AssetChanged;
    };

    // The month's row of a register row: the next one in storage order when
    // its key matches (the run writes them in the register's order), else the
    // first unused row of that key.
    std::vector<bool> used(monthRecnos.size(), false);
    std::multimap<Key, int> byKey;
    size_t nextRow = 0;
    auto rowOf = [&](const Key& k) -> int {
        if (nextRow < monthRecnos.size() && !used[nextRow] && keyAt(nextRow) == k) return static_cast<int>(nextRow++);
        if (byKey.empty())
            for (size_t i = 0; i < monthRecnos.size(); ++i) byKey.emplace(keyAt(i), static_cast<int>(i));
        auto [lo, hi] = byKey.equal_range(k);
        for (auto it = lo; it != hi; ++it)
            if (!used[it->second]) return it->second;
        return -1;
    };

    // The new register, built in the same pass.
    newRegister = std::make_unique<data::PendingTable>(folder, QStringLiteral("AF_ITEMS"), idef);
    prebuilt = true;
    const RegisterRoll into(mdef, newRegister->table().blank());
    TableLock newLock(newRegister->table(), wait);

    // One pass over the register: is it already the rebuilt one (a closing
    // interrupted after the rebuild), or does every asset have its row,
    // unchanged since the run, and every row its asset?
    bool asRebuilt = true;
    Differences diffs;
    Record row;   // the month's row of the register row in hand
    size_t registerCount = 0;
    Table& fresh = newRegister->table();
    // Stored rows: a register row is current when its bytes carried into its
    // month's row and valued give that row's bytes again; only a row that
    // does not is compared field by field, to say what differs. Taken when
    // every register field the month's row holds is stored alike there.
    std::vector<std::array<int, 3>> carriedRuns;   // register offset, valuation offset, length
    bool stored = !fresh.hasMemoFields();
    for (auto [j, i] : copied) {
        if (!fromRegister[i]) continue;
        if (!itemm->storedAlike(i, *items, j)) stored = false;
        carriedRuns.push_back({items->fieldOffset(j), itemm->fieldOffset(i), idef.fields[j].width});
    }
    if (stored) {
        const size_t regLen = static_cast<size_t>(items->recordLength());
        const size_t rowLen = static_cast<size_t>(itemm->recordLength());
        std::vector<char> rolled(regLen), built(static_cast<size_t>(fresh.recordLength()));
        // The register a chunk at a time: its rows matched with their month's
        // rows in order, checked on a few threads, then taken in order.
        detail::Workers workers;
        std::vector<detail::StoredRow> valued;
        for (int k = 0; k < workers.count(); ++k) valued.emplace_back(*itemm);
        constexpr int kChunk = detail::kChunkRows;
        std::vector<char> regs(kChunk * regLen), months(kChunk * rowLen);
        std::vector<int> recnos(kChunk), rowIndex(kChunk);
        std::vector<unsigned char> same(kChunk);
        std::vector<Key> keys(kChunk);
        int count = 0;
        auto current = [&](detail::StoredRow& w, const char* reg, const char* month) {
            Value v;
            itemm->readField(month, fm.rubro, v);
            auto c = categories.find(v.toDecimal().toLongLong());
            if (c == categories.end()) return false;
            w.take(month);
            for (const auto& [from, to, n] : carriedRuns)
                std::memcpy(w.bytes() + to, reg + from, static_cast<size_t>(n));
            itemm->readField(month, rf.tcUfv, v);
            try {
                detail::valueRow(w, fm, rf, c->second, dPorItem, v.toInt(), 0);
            } catch (const TableError&) {
                return false;   // a result that does not fit: compared field by field
            }
            return std::memcmp(w.bytes(), month, rowLen) == 0;
        };
        const std::function<void(int)> check = [&](int k) {
            const int per = (count + workers.count() - 1) / workers.count();
            for (int j = k * per, end = std::min(count, (k + 1) * per); j < end; ++j)
                same[j] = rowIndex[j] >= 0 &&
                          current(valued[static_cast<size_t>(k)], regs.data() + j * regLen, months.data() + j * rowLen);
        };
        auto pass = [&] {
            for (int j = 0; j < count; ++j) {
                tick(++registerCount);
                const char* reg = regs.data() + j * regLen;
                keys[j] = keyOfStored(*items, reg, iDistr, iCode);
                const size_t expected = nextRow;
                const int i = rowOf(keys[j]);
                if (i != static_cast<int>(expected)) prebuilt = false;
                rowIndex[j] = i;
                if (i < 0) continue;
                used[i] = true;
                itemm->readStored(monthRecnos[i], months.data() + j * rowLen);
            }
            workers.run(check);
            for (int j = 0; j < count; ++j) {
                const int i = rowIndex[j];
                if (i < 0) {
                    asRebuilt = false;
                    diffs.add(keys[j].second, Difference::Added);
                    continue;
                }
                const char* reg = regs.data() + j * regLen;
                const char* month = months.data() + j * rowLen;
                if (asRebuilt) {
                    roll->stored(*itemm, month, *items, rolled.data());
                    if (std::memcmp(rolled.data(), reg, regLen) != 0) {
                        const Record r = items->read(recnos[j]);
                        const Record back = (*roll)(itemm->read(monthRecnos[i]));
                        for (int f = 0; asRebuilt && f < r.size(); ++f) asRebuilt = r.at(f) == back.at(f);
                    }
                }
                if ((!asRebuilt || !diffs.any()) && !same[j]) {
                    const Difference d = difference(items->read(recnos[j]), itemm->read(monthRecnos[i]));
                    if (d != Difference::None) diffs.add(keys[j].second, d);
                }
                if (prebuilt && !diffs.any()) {
                    into.stored(*itemm, month, fresh, built.data());
                    fresh.appendStored(built.data());
                }
            }
            count = 0;
        };
        items->forEachStored([&](int recno, const char* reg) {
            std::memcpy(regs.data() + count * regLen, reg, regLen);
            recnos[count] = recno;
            if (++count == kChunk) pass();
            return true;
        });
        if (count > 0) pass();
    } else {
        items->forEach([&](int, const Record& r) {
            tick(++registerCount);
            const Key k = keyOf(r, iDistr, iCode);
            const size_t expected = nextRow;
            const int i = rowOf(k);
            if (i != static_cast<int>(expected)) prebuilt = false;
            if (i < 0) {
                asRebuilt = false;
                diffs.add(k.second, Difference::Added);
                return true;
            }
            used[i] = true;
            itemm->readInto(monthRecnos[i], row);
            if (asRebuilt) {
                const Record rolled = (*roll)(row);
                for (int j = 0; asRebuilt && j < r.size(); ++j) asRebuilt = r.at(j) == rolled.at(j);
            }
            if (!asRebuilt || !diffs.any()) {
                const Difference d = difference(r, row);
                if (d != Difference::None) diffs.add(k.second, d);
            }
            if (prebuilt && !diffs.any()) newRegister->table().append(into(row));
            return true;
        });
    }
    newLock.release();
    resumed = asRebuilt && registerCount == monthRecnos.size();
    if (registerCount != monthRecnos.size()) prebuilt = false;
    if (resumed) return std::nullopt;
    // A month's row whose asset has left the register: an asset disposed of
    // after the run (its disposal is in AF_BAJAS) is carried no further, its
    // row goes with the closing; any other is a change since the run.
    disposedRecnos.clear();
    std::set<Key> disposed;
    bool disposalsRead = false;
    std::vector<int> kept;
    for (size_t i = 0; i < used.size(); ++i) {
        if (used[i]) {
            kept.push_back(monthRecnos[i]);
            continue;
        }
        if (!disposalsRead) {
            disposalsRead = true;
            if (Table::exists(folder, QStringLiteral("AF_BAJAS"))) {
                auto bajas = Table::open(folder, QStringLiteral("AF_BAJAS"));
                const int bDistr = detail::fieldAt(bajas->def(), "NO_DISTR"), bCode = detail::fieldAt(bajas->def(), "CNO_CODIGO");
                bajas->forEachStored([&](int, const char* row) {
                    disposed.insert(keyOfStored(*bajas, row, bDistr, bCode));
                    return true;
                });
            }
        }
        const Key k = keyAt(i);
        if (disposed.count(k)) disposedRecnos.push_back(monthRecnos[i]);
        else diffs.add(k.second, Difference::Removed);
    }
    if (diffs.any()) return diffs.notice();
    if (!disposedRecnos.empty()) {
        monthRecnos = std::move(kept);
        prebuilt = false;
        if (monthRecnos.empty()) return Notice{"ERROR! Debe Actualizar y Depreciar el mes ", "Error de datos", Icon::None, {}};
    }
    // The archives receive the register and the month's rows: neither may
    // pass the size other xBase readers open (the closing writes nothing).
    if (!itemsm->hasRoomFor(static_cast<qint64>(registerCount)))
        return archiveFullNotice(itemsm->name(), QStringLiteral("la copia de los %1 activos del registro").arg(registerCount));
    if (!cierr->hasRoomFor(static_cast<qint64>(monthRecnos.size())))
        return archiveFullNotice(cierr->name(),
                                 QStringLiteral("las %1 filas de depreciación del mes").arg(monthRecnos.size()));
    return std::nullopt;
}

std::optional<Notice> MonthClosing::prepare(int lastFiscalMonth, std::optional<int> dPorItem) {
    d->prepared = false;
    d->dPorItemGiven = dPorItem;
    d->lastFiscalMonth = lastFiscalMonth;
    d->closeAll();
    try {
        // A closing or a save interrupted earlier is finished or undone first.
        data::recoverFolder(d->folder, d->wait);
        for (const char* name : {"AF_ITEMS", "AF_ITEMSM"}) {
            std::unique_ptr<Table> t;
            if (!Table::exists(d->folder, name)) return tableErrorNotice(TableError(QStringLiteral("No existe el archivo %1").arg(name)));
            try {
                t = Table::open(d->folder, name, data::OpenMode::Exclusive);
            } catch (const TableError&) {
                d->closeAll();
                return Notice{data::busyTableText(name), "Cierre Mensual", Icon::Stop, {}};
            }
            (QString(name) == "AF_ITEMS" ? d->items : d->itemsm) = std::move(t);
        }
        d->cierr = Table::open(d->folder, "AF_CIERR");
        d->itemm = Table::open(d->folder, "AF_ITEMM");
        d->ctrlm = Table::open(d->folder, "AF_CTRLM");
        d->rubro = Table::open(d->folder, "AF_RUBRO");
        if (auto n = d->check()) {
            d->closeAll();
            return n;
        }
    } catch (const TableError& e) {
        d->closeAll();
        return failedClosingNotice(e, d->folder);
    }
    d->prepared = true;
    return std::nullopt;
}

void MonthClosing::setKeepPainting(std::function<void()> f) { d->keepPainting = std::move(f); }

Notice MonthClosing::confirmation() const {
    return {"Desea Cerrar Realmente el Mes  ?", "Cierre Mensual ", Icon::Question, {}};
}

ClosingOutcome MonthClosing::Impl::run() {
    ClosingOutcome out;
    auto months = readMonths(*ctrlm);
    int open = openMonthIndex(months);
    if (open < 0 || months[open].noMes != month) {
        out.notice = {"ERROR! en el cierre del mes ", "Error de datos", Icon::None, {}};
        return out;
    }
    if (months[open].swActFe == 1) {
        out.notice = {"ERROR !!! Para el cierre mensual, la actualización y depreciación debe ser Mensual",
                      "Cierre Mensual", Icon::Stop, {}};
        return out;
    }
    const QString title = months[open].title();

    // One operation: the archives, the month roll and the month's rows'
    // state are written under one journal, and the rebuilt register renamed
    // over AF_ITEMS is its commit point. AF_ITEMS stays in exclusive use until
    // the new file is in place. Interrupted anywhere, the next open undoes
    // it (the month is still open, the register the old one) or finds it done.
    data::Transaction tx(std::vector<Table*>{cierr.get(), ctrlm.get(), itemm.get(), itemsm.get()}, wait);
    const QString monthName = title.left(1) + title.mid(1).toLower();
    tx.describe(QStringLiteral("El cierre de %1 fue interrumpido y se deshizo: no quedó grabado y el mes sigue "
                               "abierto; puede cerrarlo nuevamente.")
                    .arg(monthName),
                QStringLiteral("El cierre de %1 fue interrumpido cuando ya estaba grabado; se completó ahora.")
                    .arg(monthName));
    if (!resumed) {
        // Archives: the register as it stood and the month's rows.
        itemsm->appendFrom(*items);
        data::testPoint(QStringLiteral("closing:register-archived"));
        cierr->appendFrom(*itemm, monthRecnos);
        data::testPoint(QStringLiteral("closing:month-archived"));
        // The rows of assets disposed of after the run go, as the disposal
        // would have removed them.
        for (int recno : disposedRecnos) itemm->markDeleted(recno);
        if (!prebuilt) {
            // The new register from the month's rows read one at a time.
            newRegister = std::make_unique<data::PendingTable>(folder, QStringLiteral("AF_ITEMS"), *roll->registerDef());
            Table& t = newRegister->table();
            const RegisterRoll into(itemm->def(), t.blank());   // rows built in the new table's structure
            TableLock fill(t, wait);
            size_t n = 0;
            if (!t.hasMemoFields()) {
                std::vector<char> from(static_cast<size_t>(itemm->recordLength()));
                std::vector<char> to(static_cast<size_t>(t.recordLength()));
                for (int recno : monthRecnos) {
                    itemm->readStored(recno, from.data());
                    into.stored(*itemm, from.data(), t, to.data());
                    t.appendStored(to.data());
                    tick(++n);
                }
            } else {
                for (int recno : monthRecnos) {
                    t.append(into(itemm->read(recno)));
                    tick(++n);
                }
            }
            fill.release();
        }
        newRegister->table().writeBack();
        syncToDisk(newRegister->filePath());
        tx.renameAtCommit(newRegister->filePath(), items->path());
    }

    // The month roll.
    int opened = 0;
    {
        months = readMonths(*ctrlm);
        open = monthIndex(months, month);
        ctrlm->replace(months[open].recno, {{"PROCESADO", Value(kClosed)}});
        int next = rollTarget(months, open, lastFiscalMonth);
        if (next >= 0) {
            ctrlm->replace(months[next].recno, {{"PROCESADO", Value(kOpen)}});
            opened = months[next].noMes;
        }
    }
    data::testPoint(QStringLiteral("closing:rolled"));
    tx.commit();
    if (newRegister && !resumed) newRegister->renamedOver();
    items.reset();
    // The month's rows become "S" after the commit: a step that can be
    // repeated, which the closing screen, the next run and the next closing
    // finish when it was interrupted (rows "P" of a closed month).
    data::testPoint(QStringLiteral("closing:committed"));
    // The "P" rows are the month's: the check turned those of closed months
    // into "S", and no run can add any while the register is held
    // exclusively; so only the month's rows are read, not the earlier
    // months' rows that AF_ITEMM keeps.
    {
        TableLock lock(*itemm, wait);
        const int proc = detail::fieldAt(itemm->def(), "PROCESADO");
        std::vector<char> changed(static_cast<size_t>(itemm->recordLength()));
        const Value closed(kClosed);
        Value v;
        size_t n = 0;
        for (int recno : monthRecnos) {
            tick(++n);
            if (itemm->isDeleted(recno)) continue;
            itemm->readStored(recno, changed.data());
            itemm->readField(changed.data(), proc, v);
            if (v.toString().trimmed().toUpper() != kOpen) continue;
            itemm->writeField(changed.data(), proc, closed);
            itemm->replaceStored(recno, changed.data());
        }
        lock.release();
    }
    out.status = ClosingOutcome::Status::Done;
    out.closedMonth = month;
    out.openedMonth = opened;
    out.rows = static_cast<int>(monthRecnos.size());
    out.resumed = resumed;
    out.notice = {"Se realizó el Proceso de cierre al mes de  " + title, "Activo Fijo", Icon::None, {}};
    return out;
}

ClosingOutcome MonthClosing::execute() {
    ClosingOutcome out;
    if (!d->prepared) {
        out.notice = {"ERROR! en el cierre del mes ", "Error de datos", Icon::None, {}};
        return out;
    }
    d->prepared = false;
    try {
        out = d->run();
    } catch (const TableError& e) {
        out = ClosingOutcome{};
        d->closeAll();
        out.notice = failedClosingNotice(e, d->folder);
    }
    d->closeAll();
    return out;
}

ClosingOutcome closeMonth(const QString& folder, int lastFiscalMonth, shell::Messenger& msg,
                          std::optional<int> dPorItem, const std::function<void()>& keepPainting) {
    MonthClosing closing(folder, msg);
    closing.setKeepPainting(keepPainting);
    ClosingOutcome out;
    // Both steps read or write the whole register: the wait message stays
    // up while they work, and goes before any question or message.
    msg.wait(MonthlyRun::waitText(), 0, true);
    std::optional<Notice> refusal = closing.prepare(lastFiscalMonth, dPorItem);
    msg.clearWait();
    if (refusal) {
        out.notice = *refusal;
        msg.show(out.notice);
        return out;
    }
    Notice q = closing.confirmation();
    if (!msg.ask(q.text, q.title, q.icon)) {
        out.status = ClosingOutcome::Status::Cancelled;
        return out;
    }
    msg.wait(MonthlyRun::waitText(), 0, true);
    out = closing.execute();
    msg.clearWait();
    msg.show(out.notice);
    return out;
}

}  // namespace valuation
