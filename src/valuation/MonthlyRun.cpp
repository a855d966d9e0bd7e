#include "MonthlyRun.h"

#include "data/Transaction.h"

#include "AssetValuation.h"
#include "MonthControl.h"
#include "RowValuation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

namespace valuation {

using namespace detail;
using data::Decimal;
using data::Record;
using data::Table;
using data::TableError;
using data::TableLock;
using shell::Icon;
using shell::Notice;

namespace {

Notice tableErrorNotice(const TableError& e) {
    return {QStringLiteral("ERROR!!! ") + e.message(), QStringLiteral("Activos Fijos"), Icon::Stop, {}};
}

}  // namespace

int finishClosedMonthRows(Table& itemm, Table& ctrlm) {
    auto months = readMonths(ctrlm);
    int changed = 0;
    for (int recno : itemm.scan()) {
        if (itemm.value(recno, "PROCESADO").toString().trimmed().toUpper() != kOpen) continue;
        int i = monthIndex(months, itemm.value(recno, "NO_MES").toInt());
        if (i >= 0 && months[i].state == kClosed) {
            itemm.replace(recno, {{QStringLiteral("PROCESADO"), data::Value(kClosed)}});
            ++changed;
        }
    }
    return changed;
}

struct MonthlyRun::Impl {
    QString folder;
    data::LockWait& wait;
    std::unique_ptr<Table> items, itemm, ctrlm, rubro;
    RunInput in;
    int kind = 0;
    int dPorItem = 0;
    bool prepared = false;
    Decimal startIndex, endIndex;   // as the asset rows store them
    std::unordered_map<long long, Category> categories;
    int stampedRows = 0;            // live register rows at the stamp
    // Whether AF_ITEMM may hold rows marked deleted after the run (false
    // when the run saw it hold none and deleted none).
    bool deletedRows = true;

    Impl(QString f, data::LockWait& w) : folder(std::move(f)), wait(w) {}

    // Whether the run works on stored rows (valuation rows without memo
    // fields, whose bytes are written as they are).
    bool storedWork() const { return !fieldByField && !itemm->hasMemoFields(); }

    void closeAll() {
        items.reset();
        itemm.reset();
        ctrlm.reset();
        rubro.reset();
    }

    // The start of a register row's stamp: its start date and start index
    // (the month's start, or the purchase date and index of an asset added
    // since the last closing).
    template <class Row>
    std::pair<data::Value, Decimal> startOf(const Row& r, const ItemsFields& f) const {
        if (r.at(f.newAlta).toInt() != 1) return {data::Value(in.startDate), startIndex};
        return {r.at(f.feComp), (kind == kExchangeRate ? r.at(f.tasa) : r.at(f.ufv)).toDecimal()};
    }

    // The stamp a register row receives: dates, start and end index.
    template <class Row>
    void stamp(Row& r, const ItemsFields& f) const {
        auto [feIni, start] = startOf(r, f);
        r.setAt(f.feIni, feIni);
        r.setAt(f.feFin, data::Value(in.endDate));
        r.setAt(kind == kExchangeRate ? f.tcIni : f.ufvIni, start);
        r.setAt(kind == kExchangeRate ? f.tcFin : f.ufvFin, endIndex);
        r.setAt(f.nmeses, data::Value(1));
    }

    // Flags and rate the run uses for a row; nullptr category when missing.
    template <class Row>
    const Category* category(const Row& r, const ItemsFields& f) const {
        auto it = categories.find(r.at(f.rubro).toDecimal().toLongLong());
        return it == categories.end() ? nullptr : &it->second;
    }
    template <class Row>
    bool depreciates(const Row& r, const ItemsFields& f, const Category& c) const {
        return dPorItem == 0 ? c.depreciate : r.at(f.depreciar).toInt() == 1;
    }

    // A stamped row the valuation cannot take: no start index, or life left
    // without a total life. Names the asset by its code.
    Notice noStartIndex(const QString& code) const {
        if (kind == kExchangeRate)
            return Notice{"EL ACTIVO CON CODIGO --->" + code + " NO TIENE TIPO DE CAMBIO", "TIPO DE CAMBIO",
                          Icon::Information, {}};
        return Notice{"EL ACTIVO CON CODIGO --->" + code + " NO TIENE UFV", "UFV", Icon::Information, {}};
    }
    template <class Row>
    std::optional<Notice> unusable(const Row& r, const ItemsFields& f, const Decimal& start) const {
        if (start.isZero()) return noStartIndex(r.at(f.code).toString().trimmed());
        const Category* c = category(r, f);
        if (c && depreciates(r, f, *c) && r.at(f.swValLib).toInt() != 1 && r.at(f.vidrest).toInt() > 0 &&
            r.at(f.vidutil).toInt() <= 0)
            return Notice{"EL ACTIVO CON CODIGO --->" + r.at(f.code).toString().trimmed() +
                              " TIENE VIDA RESTANTE PERO NO TIENE VIDA UTIL, corrija la vida útil del activo",
                          "VIDA UTIL", Icon::Information, {}};
        return std::nullopt;
    }

    // An asset whose category is not in AF_RUBRO, named with the category.
    template <class Row>
    Notice missingCategory(const Row& r, const ItemsFields& f) const {
        return Notice{QStringLiteral("ERROR!!! RUBRO NO FUE ENCONTRADO...OPCION CANCELADA  \n\n"
                                     "El activo con código %1 tiene el rubro %2, que no existe en los "
                                     "Rubros Contables")
                          .arg(r.at(f.code).toString().trimmed(), r.at(f.rubro).toDecimal().toString()),
                      "Rubro Contable ", Icon::Information, {}};
    }

    std::optional<Notice> checks();
    std::optional<Notice> stampTables();
    RunOutcome run(const Progress& progress);
};

MonthlyRun::MonthlyRun(QString folder, data::LockWait& wait)
    : d(std::make_unique<Impl>(std::move(folder), wait)) {}
MonthlyRun::~MonthlyRun() = default;

QString MonthlyRun::waitText() {
    return QStringLiteral("P R O C E S A N D O\n\n           Espere...");
}

std::optional<Notice> MonthlyRun::Impl::checks() {
    // 1. An empty register (rows marked deleted count as rows).
    if (items->recordCount() == 0)
        return Notice{"No existe Items ", "Archivo Vacio", Icon::Information, {}};
    // 2. A per-day run must end inside the chosen month.
    if (in.swActFe == 1 && in.endDate.month() != in.feCtrl.month())
        return Notice{"La actualización y Depreciación por dia debe ser del MES SELECCIONADO",
                      "Actualización y Depreciación por Dia", Icon::Stop, {}};
    // 3. A month must be chosen.
    if (in.month == 0) return Notice{"Seleccione el mes a procesar", "Mes de proceso", Icon::None, {}};
    // 4. The chosen month's state.
    auto months = readMonths(*ctrlm);
    int chosen = monthIndex(months, in.month);
    int open = openMonthIndex(months);
    if (chosen < 0) return Notice{"ERROR! en el cierre del mes ", "Error de datos", Icon::None, {}};
    if (months[chosen].state == kNotOpened) {
        if (open >= 0)
            return Notice{"El mes de  " + months[open].title() +
                              "  no fué cerrado, cierre para procesar el siguiente mes",
                          "Error!!! en cierre de Mes", Icon::None, {}};
        return Notice{"Todos los meses fueron cerrados o no fue aperturado la Gestion ",
                      "Error!!! en cierre de Mes", Icon::None, {}};
    }
    if (months[chosen].state == kClosed)
        return Notice{"El mes de  " + months[chosen].title() + "  fué PROCESADO", "Error! en cierre de Mes",
                      Icon::None, {}};
    // 5. Only the open month.
    if (chosen != open) return Notice{"Mes Seleccionado no permitido", "Error! en selección del Mes", Icon::None, {}};
    // 6. Dates and index values of the month's kind.
    kind = months[open].tcUfv;
    const Notice noDate{"Fecha  Inexistente, Seleccione el mes  ", "Fecha ", Icon::None, {}};
    if (kind == kExchangeRate) {
        if (!in.startDate.isValid() || !in.endDate.isValid()) return noDate;
        if (in.tcIni.isZero() || in.tcFin.isZero())
            return Notice{"Tipo de Cambio Inexistente, Registre en Tipos de Cambio  ", "Tipo Cambio ", Icon::None, {}};
        startIndex = in.tcIni.rounded(3);
        endIndex = in.tcFin.rounded(3);
    } else if (kind == kUfv) {
        if (!in.startDate.isValid() || !in.endDate.isValid()) return noDate;
        if (in.ufvIni.isZero() || in.ufvFin.isZero())
            return Notice{"Indice UFV Inexistente, Registre en Indice UFV ", "Indice UFV ", Icon::None, {}};
        startIndex = in.ufvIni.rounded(6);
        endIndex = in.ufvFin.rounded(6);
    } else {
        return Notice{"Seleccione el tipo de Actualización (UFV ó TC)  ", "Tipo de Actualiozación ", Icon::None, {}};
    }
    if (startIndex.isZero() || endIndex.isZero())
        return kind == kExchangeRate
                   ? Notice{"Tipo de Cambio Inexistente, Registre en Tipos de Cambio  ", "Tipo Cambio ", Icon::None, {}}
                   : Notice{"Indice UFV Inexistente, Registre en Indice UFV ", "Indice UFV ", Icon::None, {}};
    return std::nullopt;
}

std::optional<Notice> MonthlyRun::Impl::stampTables() {
    // D_POR_ITEM of the year folder's company row.
    if (in.dPorItem) {
        dPorItem = *in.dPorItem;
    } else {
        dPorItem = readDPorItem(folder);
    }
    categories = readCategories(*rubro);

    // The rows the valuation could not take stop the run before anything
    // is written: an asset without a start index, with life left and no
    // life, or without its category.
    ItemsFields f(items->def());
    const bool stored = storedWork();
    std::optional<Notice> refusal;
    std::unique_ptr<Workers> workers;
    std::vector<StoredRow> rows;
    std::optional<TableLock> lock;
    if (stored) {
        // On stored rows, the register is read once, under both locks (taken
        // in name order) held until the stamps are written: every row is
        // checked before any is stamped.
        lock.emplace(std::vector<Table*>{ctrlm.get(), items.get()}, wait);
        workers = std::make_unique<Workers>();
        for (int k = 0; k < workers->count(); ++k) rows.emplace_back(*items);
        std::vector<std::optional<Notice>> refused(kChunkRows);
        stampedRows = 0;
        inChunks(*items, *workers, [&](int k, int j, const char* row) {
            StoredRow& r = rows[static_cast<size_t>(k)];
            r.look(row);
            if ((refused[j] = unusable(r, f, startOf(r, f).second))) return;
            if (!category(r, f)) refused[j] = missingCategory(r, f);
        }, [&](int j, int) {
            ++stampedRows;
            return !(refusal = refused[j]);
        });
        if (refusal) return refusal;
    } else {
        // The register is read for this without a lock.
        items->forEach([&](int, const Record& r) {
            if ((refusal = unusable(r, f, startOf(r, f).second))) return false;
            if (!category(r, f)) refusal = missingCategory(r, f);
            return !refusal;
        });
        if (refusal) return refusal;

        // Both stamps under one hold of both locks (taken in name order); the
        // fields a row's stamp depends on are read again while they are held.
        lock.emplace(std::vector<Table*>{ctrlm.get(), items.get()}, wait);
        // Every row is checked before any is stamped (the stamps are worked out
        // again when written, so that nothing the size of the register is kept).
        stampedRows = 0;
        const auto& fields = items->def().fields;
        const QString& newAltaName = fields[f.newAlta].name;
        const QString& purchaseName = fields[kind == kExchangeRate ? f.tasa : f.ufv].name;
        for (int recno : items->scan()) {
            ++stampedRows;
            if (items->value(recno, newAltaName).toInt() != 1) continue;
            if (items->value(recno, purchaseName).toDecimal().isZero())
                return noStartIndex(items->value(recno, fields[f.code].name).toString().trimmed());
        }
    }

    auto months = readMonths(*ctrlm);
    int i = monthIndex(months, in.month);
    if (i < 0 || months[i].state != kOpen)
        return Notice{"Mes Seleccionado no permitido", "Error! en selección del Mes", Icon::None, {}};
    std::vector<std::pair<QString, data::Value>> v = {{"FE_INI", in.startDate}, {"FE_FIN", in.endDate}};
    const QString startName = kind == kExchangeRate ? "TC_INI" : "UFV_INI";
    const QString endName = kind == kExchangeRate ? "TC_FIN" : "UFV_FIN";
    v.emplace_back(startName, kind == kExchangeRate ? in.tcIni : in.ufvIni);
    v.emplace_back(endName, kind == kExchangeRate ? in.tcFin : in.ufvFin);
    ctrlm->replace(months[i].recno, v);

    if (stored) {
        // Each row's stamp written into its bytes; a row that has it already
        // (the month run again) is left as it is.
        StoredRow& r = rows.front();
        const size_t len = static_cast<size_t>(items->recordLength());
        items->forEachStored([&](int recno, const char* row) {
            r.take(row);
            stamp(r, f);
            if (std::memcmp(r.bytes(), row, len) != 0) items->replaceStored(recno, r.bytes());
            return true;
        });
        lock->release();
        return std::nullopt;
    }
    // The stamp of every register row, written through a row of just the
    // stamped fields.
    auto stampDef = std::make_shared<data::TableDef>();
    stampDef->name = items->def().name;
    for (int i : {f.feIni, f.feFin, kind == kExchangeRate ? f.tcIni : f.ufvIni,
                  kind == kExchangeRate ? f.tcFin : f.ufvFin, f.nmeses})
        stampDef->fields.push_back(items->def().fields[i]);
    Record w(stampDef);
    w.setAt(1, data::Value(in.endDate));
    w.setAt(3, data::Value(endIndex));
    w.setAt(4, data::Value(1));
    const data::Value monthStart(in.startDate);
    const data::Value monthStartIndex(startIndex);
    Record r;
    for (int recno : items->scan()) {
        items->readInto(recno, r);
        if (r.at(f.newAlta).toInt() != 1) {
            w.setAt(0, monthStart);
            w.setAt(2, monthStartIndex);
        } else {
            w.setAt(0, r.at(f.feComp));
            w.setAt(2, r.at(kind == kExchangeRate ? f.tasa : f.ufv));
        }
        items->replace(recno, w);
    }
    lock->release();
    return std::nullopt;
}

std::optional<Notice> MonthlyRun::prepare(const RunInput& in) {
    d->prepared = false;
    d->in = in;
    if (d->in.year == 0 && in.endDate.isValid()) d->in.year = in.endDate.year();   // the month's calendar year
    try {
        d->closeAll();
        // An interrupted closing or save is finished or undone first (never
        // a month run again on a rebuilt register), and the temporary files
        // of a run that was ended midway go.
        data::recoverFolder(d->folder, d->wait);
        d->items = Table::open(d->folder, "AF_ITEMS");
        d->itemm = Table::open(d->folder, "AF_ITEMM");
        d->ctrlm = Table::open(d->folder, "AF_CTRLM");
        d->rubro = Table::open(d->folder, "AF_RUBRO");
        if (auto n = d->checks()) return n;
        if (auto n = d->stampTables()) return n;
    } catch (const TableError& e) {
        d->closeAll();
        return tableErrorNotice(e);
    }
    d->prepared = true;
    return std::nullopt;
}

Notice MonthlyRun::confirmation() const {
    int noted = d->in.noteKind != 0 ? d->in.noteKind : d->kind;
    QString text = noted == kExchangeRate
                       ? QStringLiteral("Verifique los datos : (Fecha Inicio y Final) (Tipo de Cambio Inicio y Final) ")
                       : QStringLiteral("Verifique los datos : (Fecha Inicio y Final) (UFV Inicio y Final) ");
    // The values to verify, as the run will use them: the month's dates and
    // its start and end index.
    const QString dmy = QStringLiteral("dd/MM/yyyy");
    const int places = d->kind == kExchangeRate ? 3 : 6;
    const QString index = d->kind == kExchangeRate ? QStringLiteral("Tipo de Cambio") : QStringLiteral("UFV");
    text += QStringLiteral("\n\nFecha Inicio : %1    Fecha Final : %2\n%3 Inicio : %4    %3 Final : %5")
                .arg(d->in.startDate.toString(dmy), d->in.endDate.toString(dmy), index,
                     d->startIndex.toString(places), d->endIndex.toString(places));
    return {text + "\n\n" + " Desea Continuar ?", QStringLiteral("Verificación de Datos"), Icon::Question, {}};
}

RunOutcome MonthlyRun::Impl::run(const Progress& progress) {
    RunOutcome out;
    deletedRows = true;
    const data::TableDef& idef = items->def();
    const data::TableDef& mdef = itemm->def();
    ItemsFields f(idef);
    ItemsFields fm(mdef);
    ResultFields m(mdef);
    // Where each register field goes in a valuation row, and the valuation
    // fields the register lacks (emptied for every row).
    std::vector<std::pair<int, int>> copy;
    std::vector<bool> mapped(mdef.fields.size(), false);
    for (int i = 0; i < static_cast<int>(idef.fields.size()); ++i) {
        int j = mdef.fieldIndex(idef.fields[i].name);
        if (j >= 0) {
            copy.emplace_back(i, j);
            mapped[j] = true;
        }
    }
    const Record blank = itemm->blank();
    std::vector<int> unmapped;
    for (int j = 0; j < static_cast<int>(mapped.size()); ++j)
        if (!mapped[j]) unmapped.push_back(j);

    const int perDayDay = in.swActFe == 1 ? in.endDate.day() : 0;
    const data::Value year(in.year), month(in.month), open(kOpen);
    Record w = blank;
    std::optional<Notice> refusal;
    int n = 0;

    // The rows of the month's earlier run ("P") of a table held locked, after
    // the finish of a closing interrupted after its roll.
    const auto months = readMonths(*ctrlm);
    int liveRows = 0;   // of the table earlierRows() last read
    auto earlierRows = [&](Table& t) {
        const int proc = fieldAt(t.def(), "PROCESADO"), mes = fieldAt(t.def(), "NO_MES");
        std::vector<int> earlier, closed;
        data::Value v;
        liveRows = 0;
        t.forEachStored([&](int recno, const char* row) {
            ++liveRows;
            t.readField(row, proc, v);
            if (v.toString().trimmed().toUpper() != kOpen) return true;
            t.readField(row, mes, v);
            int i = monthIndex(months, v.toInt());
            if (i >= 0 && months[i].state == kClosed) closed.push_back(recno);
            else earlier.push_back(recno);
            return true;
        });
        for (int recno : closed) t.replace(recno, {{QStringLiteral("PROCESADO"), data::Value(kClosed)}});
        return earlier;
    };
    // Progress of the n-th row: valued, then written.
    auto valued = [&] {
        if (progress) progress(2 * n + 1, 2 * std::max(stampedRows, n + 1));
    };
    auto written = [&] {
        ++n;
        if (progress) progress(2 * n, 2 * std::max(stampedRows, n));
    };
    // The register as it stands now, valued row by row and appended to
    // `target`: an asset added since the stamping gets its stamp here as well.
    // Register rows that lack the stamp their valuation row was computed
    // with (an asset added or changed at another workstation while the
    // question was open): they receive it before the register's lock goes,
    // so that the register and the month's rows agree.
    const int stampFields[] = {f.feIni, f.feFin, kind == kExchangeRate ? f.tcIni : f.ufvIni,
                               kind == kExchangeRate ? f.tcFin : f.ufvFin, f.nmeses};
    const int stampFieldsM[] = {fm.feIni, fm.feFin, kind == kExchangeRate ? fm.tcIni : fm.ufvIni,
                                kind == kExchangeRate ? fm.tcFin : fm.ufvFin, fm.nmeses};
    std::vector<int> unstamped;
    const bool stored = storedWork();
    auto stampLate = [&] {
        if (refusal) return;
        if (stored) {
            StoredRow r(*items);
            std::vector<char> row(static_cast<size_t>(items->recordLength()));
            for (int recno : unstamped) {
                items->readStored(recno, row.data());
                r.take(row.data());
                stamp(r, f);
                items->replaceStored(recno, r.bytes());
            }
        } else {
            Record r;
            for (int recno : unstamped) {
                items->readInto(recno, r);
                stamp(r, f);
                items->replace(recno, r);
            }
        }
        unstamped.clear();
    };
    auto valueInto = [&](Table& target) {
        unstamped.clear();
        items->forEach([&](int recno, const Record& row) {
            for (auto [i, j] : copy) w.setAt(j, row.at(i));
            for (int j : unmapped) w.setAt(j, blank.at(j));
            stamp(w, fm);
            for (int k = 0; k < 5; ++k)
                if (!(row.at(stampFields[k]) == w.at(stampFieldsM[k]))) {
                    unstamped.push_back(recno);
                    break;
                }
            if ((refusal = unusable(w, fm, startOf(w, fm).second))) return false;
            const Category* c = category(w, fm);
            if (!c) {
                // An asset added since the stamping, with a category that does not exist.
                refusal = missingCategory(w, fm);
                return false;
            }
            w.setAt(m.anioGest, year);
            w.setAt(m.noMes, month);
            w.setAt(m.procesado, open);
            valueRow(w, fm, m, *c, dPorItem, kind, perDayDay);
            valued();
            target.append(w);
            written();
            return true;
        });
        stampLate();
    };
    // The same on stored rows: each register row's bytes carried into a
    // valuation row, only the fields the valuation reads decoded and only
    // those it writes encoded; `sink` takes each valued row.
    auto valueStored = [&](const Table& shape, const std::function<void(const char*)>& sink) {
        std::vector<char> start = shape.blankStored();
        for (int j : unmapped) shape.writeField(start.data(), j, blank.at(j));
        const StoredCopy carry(*items, shape, copy);
        // The register is valued a chunk of rows at a time on a few threads;
        // the rows then go to `sink` in storage order, up to the first one
        // refused.
        Workers workers;
        std::vector<StoredRow> rows;
        for (int k = 0; k < workers.count(); ++k) rows.emplace_back(shape);
        constexpr int kChunk = 1024;
        const size_t inLen = static_cast<size_t>(items->recordLength());
        const size_t outLen = static_cast<size_t>(shape.recordLength());
        std::vector<char> in(kChunk * inLen), out(kChunk * outLen);
        std::vector<std::optional<Notice>> refused(kChunk);
        std::vector<std::exception_ptr> failed(kChunk);
        std::vector<int> recnos(kChunk);
        std::vector<unsigned char> lacksStamp(kChunk);
        // The stamp compared as stored where both rows store it alike.
        std::vector<std::array<int, 3>> stampRuns;   // register offset, valuation offset, width
        bool stampBytes = true;
        for (int k = 0; k < 5; ++k) {
            stampBytes = stampBytes && shape.storedAlike(stampFieldsM[k], *items, stampFields[k]);
            stampRuns.push_back({items->fieldOffset(stampFields[k]), shape.fieldOffset(stampFieldsM[k]),
                                 items->def().fields[stampFields[k]].width});
        }
        unstamped.clear();
        int count = 0;
        auto valueOne = [&](StoredRow& v, const char* row, char* to, std::optional<Notice>& why, unsigned char& lacks) {
            v.take(start.data());
            carry(*items, row, v);
            stamp(v, fm);
            lacks = 0;
            if (stampBytes) {
                for (const auto& [at, to, n] : stampRuns)
                    if (std::memcmp(row + at, v.bytes() + to, static_cast<size_t>(n)) != 0) lacks = 1;
            } else {
                data::Value x;
                for (int k = 0; k < 5; ++k) {
                    items->readField(row, stampFields[k], x);
                    if (!(x == v.at(stampFieldsM[k]))) lacks = 1;
                }
            }
            if ((why = unusable(v, fm, startOf(v, fm).second))) return;
            const Category* c = category(v, fm);
            if (!c) {
                // An asset added since the stamping, with a category that does not exist.
                why = missingCategory(v, fm);
                return;
            }
            v.setAt(m.anioGest, year);
            v.setAt(m.noMes, month);
            v.setAt(m.procesado, open);
            valueRow(v, fm, m, *c, dPorItem, kind, perDayDay);
            std::memcpy(to, v.bytes(), outLen);
        };
        const std::function<void(int)> slice = [&](int k) {
            const int per = (count + workers.count() - 1) / workers.count();
            for (int j = k * per, end = std::min(count, (k + 1) * per); j < end; ++j) {
                refused[j].reset();
                failed[j] = nullptr;
                try {
                    valueOne(rows[static_cast<size_t>(k)], in.data() + j * inLen, out.data() + j * outLen, refused[j],
                             lacksStamp[j]);
                } catch (...) {
                    failed[j] = std::current_exception();
                }
            }
        };
        auto pass = [&] {
            workers.run(slice);
            for (int j = 0; j < count; ++j) {
                if (failed[j]) std::rethrow_exception(failed[j]);
                if (refused[j]) {
                    refusal = refused[j];
                    return false;
                }
                valued();
                sink(out.data() + j * outLen);
                written();
                if (lacksStamp[j]) unstamped.push_back(recnos[j]);
            }
            count = 0;
            return true;
        };
        bool going = true;
        items->forEachStored([&](int recno, const char* row) {
            std::memcpy(in.data() + count * inLen, row, inLen);
            recnos[count] = recno;
            if (++count == kChunk) going = pass();
            return going;
        });
        if (going && count > 0) pass();
        stampLate();
    };

    bool replaced = false;
    {
        // The register stays locked while it is valued, so that every asset
        // valued carries its stamp (see stampLate).
        TableLock lock(std::vector<Table*>{itemm.get(), items.get()}, wait);
        if (earlierRows(*itemm).empty()) {
            // The month's first run: its rows are appended as they are valued.
            const int firstNew = itemm->recordCount() + 1;
            deletedRows = liveRows != itemm->recordCount();
            if (stored) valueStored(*itemm, [&](const char* row) { itemm->appendStored(row); });
            else valueInto(*itemm);
            if (refusal) {
                // Only rows of this run were written: they go again.
                const int last = itemm->recordCount();
                for (int recno = firstNew; recno <= last; ++recno) itemm->markDeleted(recno);
                lock.release();
                out.notice = *refusal;
                return out;
            }
            replaced = true;
        }
        lock.release();
    }
    if (!replaced) {
        // The rows of an earlier run are replaced: the month's rows are
        // valued into the working table first, so that a refusal leaves
        // AF_ITEMM as it was. With AF_ITEMM to itself, the run removes the
        // earlier rows for good before adding the new ones; otherwise they
        // are marked deleted and the compaction waits.
        itemm.reset();
        std::unique_ptr<Table> own;
        try {
            own = Table::open(folder, "AF_ITEMM", data::OpenMode::Exclusive);
        } catch (const TableError&) {
        }
        data::TempTable work(folder, *blank.def());
        Table& t = work.table();
        if (own && stored && sameStored(t, *own)) {
            // The earlier rows stay where they are while the new ones come out
            // the same, in the same order (the month run again on an unchanged
            // register): nothing is written for them. From the first row that
            // differs, the rows go to the working table, the same ones first.
            TableLock lock(std::vector<Table*>{own.get(), &t, items.get()}, wait);
            const std::vector<int> earlier = earlierRows(*own);
            bool tail = !earlier.empty() && earlier.back() == own->recordCount();
            for (size_t k = 1; tail && k < earlier.size(); ++k) tail = earlier[k] == earlier[k - 1] + 1;
            std::vector<char> before(static_cast<size_t>(own->recordLength()));
            size_t same = 0;
            bool differs = !tail;
            auto keepSame = [&] {
                for (size_t k = 0; k < same; ++k) {
                    own->readStored(earlier[k], before.data());
                    t.appendStored(before.data());
                }
            };
            valueStored(t, [&](const char* row) {
                if (!differs) {
                    if (same < earlier.size()) {
                        own->readStored(earlier[same], before.data());
                        if (std::memcmp(before.data(), row, before.size()) == 0) {
                            ++same;
                            return;
                        }
                    }
                    differs = true;
                    keepSame();
                }
                t.appendStored(row);
            });
            if (refusal) {
                lock.release();
                out.notice = *refusal;
                return out;
            }
            if (differs || same != earlier.size()) {
                if (!differs) keepSame();   // fewer rows than before
                for (int recno : earlier) own->markDeleted(recno);
                lock.release();
                own->pack();
                TableLock append(*own, wait);
                own->appendFrom(t);
                append.release();
            } else {
                deletedRows = liveRows != own->recordCount();
                lock.release();
            }
        } else {
            {
                TableLock lock(std::vector<Table*>{&t, items.get()}, wait);
                if (stored) valueStored(t, [&](const char* row) { t.appendStored(row); });
                else valueInto(t);
                lock.release();
            }
            if (refusal) {
                out.notice = *refusal;
                return out;
            }
            if (own) {
                {
                    TableLock lock(*own, wait);
                    for (int recno : earlierRows(*own)) own->markDeleted(recno);
                    lock.release();
                }
                own->pack();
                TableLock lock(*own, wait);
                own->appendFrom(t);
                lock.release();
            } else {
                itemm = Table::open(folder, "AF_ITEMM");
                TableLock lock(*itemm, wait);
                for (int recno : earlierRows(*itemm)) itemm->markDeleted(recno);
                itemm->appendFrom(t);
                lock.release();
            }
        }
    }
    {
        TableLock lock(*ctrlm, wait);
        int i = monthIndex(readMonths(*ctrlm), in.month);
        if (i >= 0)
            ctrlm->replace(readMonths(*ctrlm)[i].recno,
                           {{"SW_REP_CTA", data::Value(1)}, {"TC_UFV", data::Value(kind)}});
        lock.release();
    }
    out.status = RunOutcome::Status::Done;
    out.rows = n;
    out.notice = {"Proceso de actualizacion y Depreciacion Concluido", "Activos Fijos", Icon::Information, {}};
    return out;
}

RunOutcome MonthlyRun::execute(const Progress& progress) {
    RunOutcome out;
    if (!d->prepared) {
        out.notice = {"Seleccione el mes a procesar", "Mes de proceso", Icon::None, {}};
        return out;
    }
    d->prepared = false;
    try {
        out = d->run(progress);
    } catch (const TableError& e) {
        d->closeAll();
        out = RunOutcome{};
        out.notice = tableErrorNotice(e);
        return out;
    }
    d->closeAll();
    if (out.status != RunOutcome::Status::Done || !d->deletedRows) return out;

    // Compaction: removes the superseded rows for good; needs AF_ITEMM to
    // itself.
    try {
        auto t = Table::open(d->folder, "AF_ITEMM", data::OpenMode::Exclusive);
        if (t->deletedCount() > 0) t->pack();
    } catch (const TableError&) {
        out.compactionPending = true;
        out.compactionNotice = Notice{
            "La actualización terminó, pero el archivo de depreciaciones (AF_ITEMM) no pudo compactarse "
            "porque otro usuario lo tiene abierto. Las filas anteriores quedan ocultas y se eliminarán "
            "en la próxima actualización",
            "Activos Fijos", Icon::Information, {}};
    }
    return out;
}

RunOutcome runMonth(const QString& folder, const RunInput& in, shell::Messenger& msg, const Progress& progress) {
    MonthlyRun run(folder, msg);
    RunOutcome out;
    if (auto refusal = run.prepare(in)) {
        out.notice = *refusal;
        msg.show(out.notice);
        return out;
    }
    Notice q = run.confirmation();
    if (!msg.ask(q.text, q.title, q.icon)) {
        out.status = RunOutcome::Status::Cancelled;
        return out;
    }
    msg.wait(MonthlyRun::waitText(), 0, true);
    out = run.execute(progress);
    msg.clearWait();
    msg.show(out.notice);
    if (out.compactionNotice) msg.show(*out.compactionNotice);
    return out;
}

}  // namespace valuation
