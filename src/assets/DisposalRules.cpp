/*
 * Decides whether an asset may be disposed of, records the disposal and prepares its document, all
 * without a window. The checks return a Notice to show, or nothing when the step may go on.
 * recordDisposal() copies the asset into the register of disposals and deletes its rows elsewhere
 * within one transaction. A document comes from the screen's values right after a disposal, or
 * later from a register row, and disposalVariables() turns either into print variables. The
 * reprint list is a copy of the register whose REG_ROW leads back to the row it came from.
 */
#include "DisposalRules.h"
#include "data/Transaction.h"

#include "catalogs/Footer.h"

#include <functional>

namespace assets {

using data::Decimal;
using data::Record;
using data::Table;
using shell::Icon;
using shell::Notice;

namespace {

using data::dmy;

long long n(const Record& r, const char* f) { return r.num(QString::fromLatin1(f)).toLongLong(); }

// The store's first matching row, of a table that may not be open.
std::optional<Record> firstRow(Table* t, const std::function<bool(const Record&)>& match) {
    return t ? data::firstRow(*t, match) : std::nullopt;
}

// Rows of a unit whose trimmed code equals `code`, and that pass `more`.
std::vector<int> assetRows(Table& t, int unit, const QString& code,
                           const std::function<bool(const Record&)>& more = {}) {
    // The record numbers are collected first and the caller deletes afterwards, so no row is
    // marked while forEach() is still walking the table. The same code in another unit does not
    // match.
    std::vector<int> out;
    t.forEach([&](int rec, const Record& r) {
        if (n(r, "NO_DISTR") == unit && r.str(QStringLiteral("CNO_CODIGO")).trimmed() == code && (!more || more(r)))
            out.push_back(rec);
        return true;
    });
    return out;
}

}  // namespace

// --- reasons and register ------------------------------------------------------

std::vector<Reason> disposalReasons(Table& baja) {
    std::vector<Reason> out;
    baja.forEach([&](int, const Record& r) {
        out.push_back({r.str(QStringLiteral("NOM_BAJA")).trimmed(), n(r, "NO_BAJA")});
        return true;
    });
    return out;
}

long long nextDisposalNumber(Table& bajas) { return data::nextNumber(bajas, QStringLiteral("NO_BAJA")); }

// Returns the record number of the first row with this code, both sides trimmed, or 0 when there
// is none; record numbers start at 1. For a code disposed of twice this is the first of its rows.
int findDisposal(Table& bajas, const QString& code) {
    const QString want = code.trimmed();
    int found = 0;
    bajas.forEach([&](int rec, const Record& r) {
        if (r.str(QStringLiteral("CNO_CODIGO")).trimmed() != want) return true;
        found = rec;
        return false;
    });
    return found;
}

// --- month control ---------------------------------------------------------------

MonthState monthState(Table& ctrlm) {
    // Both facts are kept because they answer different questions: with no month open, `closed`
    // tells a year already closed from one that was never opened, and disposalDateRefusal() words
    // its message by it.
    MonthState m;
    m.open = openMonth(ctrlm);
    m.closed = shell::anyMonthClosed(ctrlm);
    return m;
}

QString disposalTitle(const MonthState& m) {
    return shell::monthTitle(QStringLiteral("BAJA DE ACTIVOS FIJOS"), shell::monthStatus(m.open, m.closed, true));
}

// --- checks ----------------------------------------------------------------------------

std::optional<Notice> disposalRefusal(const MonthState& m, const AssetEntry& shown) {
    // The order decides which message wins. With no month open nothing else is looked at; an entry
    // without receipt, type or valid date counts as no asset shown, even if its unit is 0 as well.
    // Only then do a missing unit or code ask the user to choose one.
    if (!m.open) return Notice{text::kAllClosed, text::kDisposalTitle, Icon::None, {}};
    if (shown.receipt == 0 || shown.kind == 0 || !shown.date.isValid())
        return Notice{text::kNoAssets, text::kDisposalTitle, Icon::None, {}};
    if (shown.unit == 0) return Notice{text::kChooseAsset, text::kDisposalTitle, Icon::None, QStringLiteral("cmd_go")};
    if (shown.code.trimmed().isEmpty())
        return Notice{text::kChooseAsset, text::kDisposalTitle, Icon::None, QStringLiteral("cmd_go")};
    return std::nullopt;
}

std::optional<Notice> disposalDateRefusal(const QDate& date, const QDate& additionDate, const QDate& first,
                                          const QDate& last, const MonthState& m) {
    const QString box = QStringLiteral("txtfe_baja");
    // Built ahead because two tests below return it: the one on the year and the one on the exact
    // limits.
    const Notice period{QStringLiteral("La fecha no corresponde al periodo   ") + dmy(first) + QStringLiteral("  -  ") +
                            dmy(last),
                        QStringLiteral("Fecha de baja"), Icon::Stop, box};
    const QString title = QStringLiteral("Fecha de Baja");
    // The first failing test gives the message. With March open in a calendar year, a day in April
    // fails on the month and 15 March of the year before fails on the year. 15 March for an asset
    // added on the 20th fails on the addition date, and 25 March for the same asset passes.
    if (!m.open)
        return Notice{m.closed ? QStringLiteral("!!!ERROR GESTION ---> CERRADA")
                               : QStringLiteral("!!!ERROR GESTION ---> NO FUE APERTURADA"),
                      title, Icon::Stop, box};
    // An invalid date counts as month 0, which matches no calendar month, so it is refused here
    // and the tests below work on a real date.
    if ((date.isValid() ? date.month() : 0) != m.open->month)
        return Notice{QStringLiteral("!!!ERROR El Mes Vigente es ") + m.open->name, title, Icon::None, box};
    // The month test alone would let the same month of another year through.
    if (date.year() < first.year() || date.year() > last.year()) return period;
    // Runs before the exact limits, so a date too early for both gets the message about the
    // addition. An asset without a valid addition date skips this test, and a disposal on the day
    // of the addition is accepted.
    if (additionDate.isValid() && date < additionDate)
        return Notice{QStringLiteral("!!!ERROR en fecha , La Fecha de baja no debe ser antes de la fecha de alta "),
                      QStringLiteral("Fecha"), Icon::None, box};
    // Catches what the year test lets pass when the fiscal year is not the calendar year. If it
    // runs from April to March and March is open, a day in March just before its start has the
    // right month and a permitted year, yet lies before `first`.
    if (date < first || date > last) return period;
    return std::nullopt;
}

std::optional<Notice> disposalReasonRefusal(const std::optional<Reason>& r) {
    // A row of the reasons table with a blank name counts as no reason, even though it can be
    // picked in the list.
    if (!r || r->name.trimmed().isEmpty())
        return Notice{QStringLiteral("Seleccione motivo de la baja "), text::kDialogTitle, Icon::None,
                      QStringLiteral("cmbnom_baja")};
    return std::nullopt;
}

// --- the write -----------------------------------------------------------------------------

std::variant<RecordedDisposal, Notice> recordDisposal(const DisposalTables& t, const AssetEntry& shown,
                                                      const DisposalChoice& choice, int openMonth,
                                                      data::LockWait& wait) {
    const QString code = shown.code.trimmed();
    // One transaction spans the four tables, so the register row and the deletions are committed
    // together at the end. `wait` is handed over for the case that a table is locked by someone
    // else.
    data::Transaction tx({&t.bajas, &t.itemm, &t.items, &t.recep}, wait);
    tx.describe(QStringLiteral("La baja del activo ") + code, true);
    // Looked up again inside the transaction, since another workstation may have removed the asset
    // after it was shown. In that case the function returns before anything is written.
    const std::vector<int> items = assetRows(t.items, shown.unit, code);
    if (items.empty()) return Notice{text::kNoneSelected, text::kDisposalTitle, Icon::None, {}};

    RecordedDisposal out;
    // Drawn inside the transaction rather than when the screen opens, so the number and the row
    // that uses it belong to the same step.
    out.number = nextDisposalNumber(t.bajas);
    // If the unit holds the code in several rows, the first one supplies the stored values, while
    // all of them are deleted below.
    const Record asset = t.items.read(items.front());
    Record r = t.bajas.blank();
    const data::TableDef* def = r.def();
    // Copies every field that the register shares by name with the asset's row; register fields
    // unknown to that row stay blank. This has to come before the set() calls below, which replace
    // copied values with those of the screen, NO_BAJA and the names among them.
    for (int i = 0; i < static_cast<int>(def->fields.size()); ++i) {
        const QString& f = def->fields[static_cast<std::size_t>(i)].name;
        if (asset.has(f)) r.setAt(i, asset.get(f));
    }
    // ANIO is the year of the addition and ANIOB that of the disposal, each 0 when its date is
    // invalid. Names are stored along with the numbers, so a later reprint shows them as they were
    // at the disposal even if the catalogs change.
    auto set = [&r](const char* f, const data::Value& v) { r.set(QString::fromLatin1(f), v); };
    set("NO_BAJA", Decimal(out.number));
    set("FE_BAJA", choice.date);
    set("ANIO", shown.date.isValid() ? shown.date.year() : 0);
    set("ANIOB", choice.date.isValid() ? choice.date.year() : 0);
    set("MOTIVO", choice.reason.trimmed());
    set("NO_MOTIVO", Decimal(choice.reasonNumber));
    set("ESTADO", shown.estado.trimmed());
    set("CANTIDAD", shown.quantity);
    set("NO_RECE", Decimal(shown.receipt));
    set("FE_RECE", shown.date);
    set("NOM_DISTR", shown.unitName.trimmed());
    set("NOM_FINAN", shown.finanName.trimmed());
    set("NOM_DIVI", shown.diviName.trimmed());
    set("NOM_NUCLEO", shown.nucleoName.trimmed());
    set("NOM_UGRAL", shown.ugralName.trimmed());
    set("NOM_UBICA", shown.ubicaName.trimmed());
    set("NOM_RUBRO", shown.rubroName.trimmed());
    set("NOM_SRUBRO", shown.srubroName.trimmed());
    set("NOM_RESPO", shown.respoName.trimmed());
    set("CARGO", shown.respoCargo.trimmed());
    // The authoriser as shown, number with name: a person picked again on
    // the screen replaces the asset's own in all three fields.
    set("NO_RESPOA", Decimal(shown.respoA));
    set("NOM_RESPOA", shown.respoAName.trimmed());
    set("CARGOA", shown.respoACargo.trimmed());
    // The record number goes back to the caller, who can read the new register row by it.
    out.bajasRecno = t.bajas.append(r);

    for (int rec : items) t.items.markDeleted(rec);
    out.itemsDeleted = static_cast<int>(items.size());
    // Only rows of the open month marked P, in either case, are deleted. With month 5 open, a row
    // of month 4 stays, and so does a row of month 5 with another mark; the asset's earlier months
    // remain on record.
    const std::vector<int> month = assetRows(t.itemm, shown.unit, code, [&](const Record& m) {
        return n(m, "NO_MES") == openMonth &&
               m.str(QStringLiteral("PROCESADO")).trimmed().toUpper() == QLatin1String("P");
    });
    for (int rec : month) t.itemm.markDeleted(rec);
    out.itemmDeleted = static_cast<int>(month.size());
    // These rows carry no month test: every reception row of the asset in this unit goes.
    const std::vector<int> recep = assetRows(t.recep, shown.unit, code);
    for (int rec : recep) t.recep.markDeleted(rec);
    out.recepDeleted = static_cast<int>(recep.size());
    tx.commit();
    return out;
}

// --- the document ------------------------------------------------------------------------------

DisposalDocument documentAfterDisposal(const AssetEntry& shown, const DisposalChoice& choice, long long number,
                                       const Record& row) {
    // Texts, dates and quantity come from the screen, and only the three amounts come from `row`.
    // A record without a definition, such as a default-made one, leaves the amounts at the
    // defaults of DisposalDocument.
    DisposalDocument d;
    d.number = number;
    d.date = choice.date;
    d.reason = choice.reason.trimmed();
    d.receipt = shown.receipt;
    d.additionDate = shown.date;
    d.unit = shown.unit;
    d.unitName = shown.unitName.trimmed();
    d.city = shown.nucleoName.trimmed();
    d.building = shown.ugralName.trimmed();
    d.office = shown.ubicaName.trimmed();
    d.rubro = shown.rubroName.trimmed();
    d.srubro = shown.srubroName.trimmed();
    d.finan = shown.finanName.trimmed();
    d.divi = shown.diviName.trimmed();
    d.respo = shown.respoName.trimmed();
    d.cargo = shown.respoCargo.trimmed();
    d.respoA = shown.respoAName.trimmed();
    d.cargoA = shown.respoACargo.trimmed();
    d.estado = shown.estado.trimmed();
    d.code = shown.code.trimmed();
    d.placa = shown.placa.trimmed();
    d.description = shown.description.trimmed();
    d.quantity = shown.quantity;
    if (row.def()) {
        d.value = row.num(QStringLiteral("VALORINI"));
        d.depreciation = row.num(QStringLiteral("DEPACUM"));
        d.remaining = static_cast<int>(n(row, "VIDRESTM"));
    }
    return d;
}

DisposalDocument documentFromRegister(const Record& row, const CatalogTables& c) {
    DisposalDocument d;
    // Text fields of the register row are read trimmed, so a field of spaces counts as blank in
    // the name lookups below.
    auto s = [&row](const char* f) { return row.str(QString::fromLatin1(f)).trimmed(); };
    const long long unit = n(row, "NO_DISTR"), city = n(row, "NO_NUCLEO"), bld = n(row, "NO_UGRAL");
    const long long office = n(row, "NO_UBICA"), rubro = n(row, "NO_RUBRO"), srubro = n(row, "NO_SRUBRO");
    d.number = n(row, "NO_BAJA");
    d.date = row.date(QStringLiteral("FE_BAJA"));
    d.reason = s("MOTIVO");
    d.receipt = n(row, "NO_RECE");
    d.additionDate = row.date(QStringLiteral("FE_RECE"));
    d.unit = static_cast<int>(unit);
    // A name stored blank: the catalog's present name, blank when its row is gone.
    auto name = [&](const char* stored, Table* t, const char* nameField,
                    const std::function<bool(const Record&)>& match) {
        // The stored name wins even if the catalog now has another, which keeps a reprint equal to
        // the first print. A catalog table that is null gives a blank name, as a missing row does.
        QString v = s(stored);
        if (!v.isEmpty()) return v;
        const auto found = firstRow(t, match);
        return found ? found->str(QString::fromLatin1(nameField)).trimmed() : QString();
    };
    d.unitName = name("NOM_DISTR", c.distr, "NOM_DISTR", [&](const Record& r) { return n(r, "NO_DISTR") == unit; });
    // Places are numbered within the place above them, so each lookup compares the whole chain.
    // Office 3 of building 1 is another office than office 3 of building 2; with the office number
    // alone, the first row found could belong elsewhere.
    d.city = name("NOM_NUCLEO", c.nucleo, "NOM_NUCLEO",
                  [&](const Record& r) { return n(r, "NO_DISTR") == unit && n(r, "NO_NUCLEO") == city; });
    d.building = name("NOM_UGRAL", c.ugral, "NOM_UGRAL", [&](const Record& r) {
        return n(r, "NO_DISTR") == unit && n(r, "NO_NUCLEO") == city && n(r, "NO_UGRAL") == bld;
    });
    d.office = name("NOM_UBICA", c.ubica, "NOM_UBICA", [&](const Record& r) {
        return n(r, "NO_DISTR") == unit && n(r, "NO_NUCLEO") == city && n(r, "NO_UGRAL") == bld &&
               n(r, "NO_UBICA") == office;
    });
    d.rubro = name("NOM_RUBRO", c.rubro, "NOM_RUBRO", [&](const Record& r) { return n(r, "NO_RUBRO") == rubro; });
    // Types are numbered within their category, so both numbers have to match.
    d.srubro = name("NOM_SRUBRO", c.srubro, "NOM_SRUBRO",
                    [&](const Record& r) { return n(r, "NO_RUBRO") == rubro && n(r, "NO_SRUBRO") == srubro; });
    d.finan = name("NOM_FINAN", c.finan, "NOM_FINAN",
                   [&](const Record& r) { return n(r, "NO_FINAN") == n(row, "NO_FINAN"); });
    d.divi = name("NOM_DIVI", c.divi, "NOM_DIVI", [&](const Record& r) { return n(r, "NO_DIVI") == n(row, "NO_DIVI"); });
    // Persons: the position only together with a name looked up.
    auto person = [&](const char* nameField, const char* cargoField, const char* numberField, QString& outName,
                      QString& outCargo) {
        outName = s(nameField);
        outCargo = s(cargoField);
        // A stored name keeps its stored position, even a blank one. Without a name both are
        // replaced from the catalog, or emptied when the person is not found, so a position left
        // in the row is never printed beside someone else's name.
        if (!outName.isEmpty()) return;
        const long long who = n(row, numberField);
        const auto found = firstRow(c.respo, [&](const Record& r) { return n(r, "NO_RESPO") == who; });
        outName = found ? found->str(QStringLiteral("NOM_RESPO")).trimmed() : QString();
        outCargo = found ? found->str(QStringLiteral("CARGO")).trimmed() : QString();
    };
    person("NOM_RESPO", "CARGO", "NO_RESPO", d.respo, d.cargo);
    // The authoriser's number is matched against NO_RESPO too: both persons come from the same
    // catalog.
    person("NOM_RESPOA", "CARGOA", "NO_RESPOA", d.respoA, d.cargoA);
    d.estado = s("ESTADO");
    d.code = s("CNO_CODIGO");
    d.placa = s("CNO_PLACA");
    d.description = s("DESCRIP");
    d.quantity = static_cast<int>(n(row, "CANTIDAD"));
    d.value = row.num(QStringLiteral("VALORINI"));
    d.depreciation = row.num(QStringLiteral("DEPACUM"));
    d.remaining = static_cast<int>(n(row, "VIDRESTM"));
    return d;
}

print::Variables disposalVariables(const DisposalDocument& d, Table* codig) {
    print::Variables v;
    // The values are passed on as the document holds them, except Val_Da_bsE, which is worked out:
    // a value of 1000.00 with a depreciation of 250.00 gives 750.00.
    auto set = [&v](const char* name, const data::Value& value) { v.set(QString::fromLatin1(name), value); };
    set("no_bajae", Decimal(d.number));
    set("fe_bajae", d.date);
    set("motivoe", d.reason);
    set("NO_RECEE", Decimal(d.receipt));
    set("fe_receE", d.additionDate);
    set("no_distrE", d.unit);
    set("Nom_UnidadE", d.unitName);
    set("Nom_CiudadE", d.city);
    set("Nom_EdificioE", d.building);
    set("Nom_OficinaE", d.office);
    set("Nom_RubroE", d.rubro);
    set("Nom_SRubroE", d.srubro);
    set("Nom_FinanE", d.finan);
    set("Nom_DiviE", d.divi);
    set("Nom_RespoE", d.respo);
    set("CargoE", d.cargo);
    set("Nom_RespoAE", d.respoA);
    set("CargoAE", d.cargoA);
    set("EstadoE", d.estado);
    set("CNo_CodigoE", d.code);
    set("CNo_PlacaE", d.placa);
    set("Cantidade", d.quantity);
    set("DescripE", d.description);
    set("Val_bsE", d.value);
    set("Da_bsE", d.depreciation);
    set("Val_Da_bsE", d.value - d.depreciation);
    set("VidRestm_hE", d.remaining);
    // Without `codig` the footer's variables are still set, only empty, so the print finds the
    // same names in both cases.
    const auto footers = codig ? catalogs::footerVariables(catalogs::FooterDocument::Disposal, *codig)
                               : catalogs::emptyFooterVariables(catalogs::FooterDocument::Disposal);
    for (const auto& [name, value] : footers) v.set(name, value);
    return v;
}

// --- the reprint list --------------------------------------------------------------------------

data::TableDef reprintListDef() {
    // Describes the working table behind the reprint list. fillReprintList() writes these fields
    // by name, so a field renamed or dropped here has to change there as well.
    data::TableDef def;
    def.name = QStringLiteral("IN_ARCH_TMPY");
    auto field = [&def](const char* name, char type, int width, int decimals = 0) {
        data::FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.width = width;
        f.decimals = decimals;
        def.fields.push_back(f);
    };
    field("CNO_CODIGO", 'C', 20);
    // fillReprintList() cuts the description to this same width; the two numbers have to change
    // together.
    field("DESCRIP", 'C', 150);
    field("VALORINI", 'N', 15, 2);
    field("DEPACUM", 'N', 15, 2);
    field("VALOR_R", 'N', 15, 2);
    field("VIDRESTM", 'N', 3);
    field("NOM_RUBRO", 'C', 50);
    field("NOM_SRUBRO", 'C', 50);
    field("NO_RUBRO", 'N', 10);
    field("NO_SRUBRO", 'N', 4);
    field("REG_ROW", 'N', 10);   // the register row the list row was copied from
    // Pairs of tag name and key expression. The long texts are ordered by their first 20
    // characters in capitals, so case does not matter, and texts that differ only from the 21st
    // character on share a key.
    const char* const keys[][2] = {
        {"CNO_CODIGO", "CNO_CODIGO"}, {"DESCRIP", "UPPER(LEFT(DESCRIP,20))"}, {"VALORINI", "VALORINI"},
        {"DEPACUM", "DEPACUM"},       {"VALOR_R", "VALOR_R"},                   {"VIDRESTM", "VIDRESTM"},
        {"NOM_RUBRO", "UPPER(LEFT(NOM_RUBRO,20))"}, {"NOM_SRUBRO", "UPPER(LEFT(NOM_SRUBRO,20))"},
    };
    for (const auto& k : keys) def.tags.push_back(data::TagDef{QString::fromLatin1(k[0]), QString::fromLatin1(k[1])});
    return def;
}

// Repeats the tag names of reprintListDef() in the same order; a tag added to one has to be added
// to the other. The list is built once, so the reference stays valid after the call.
const QStringList& reprintListTags() {
    static const QStringList tags = {"CNO_CODIGO", "DESCRIP", "VALORINI", "DEPACUM",
                                     "VALOR_R",    "VIDRESTM", "NOM_RUBRO", "NOM_SRUBRO"};
    return tags;
}

void fillReprintList(Table& bajas, Table* rubro, Table* srubro, Table& list) {
    // The register is copied to memory first, so the catalog searches and the appends below run
    // after the walk through it has ended.
    std::vector<std::pair<int, Record>> rows;
    bajas.forEach([&](int rec, const Record& r) {
        rows.emplace_back(rec, r);
        return true;
    });
    // Appends one list row per disposal and clears nothing beforehand, so the caller has to pass
    // an empty list; filling it twice would show each disposal twice.
    for (const auto& [rec, b] : rows) {
        Record r = list.blank();
        r.set(QStringLiteral("REG_ROW"), Decimal(rec));
        const long long cat = n(b, "NO_RUBRO"), type = n(b, "NO_SRUBRO");
        r.set(QStringLiteral("CNO_CODIGO"), b.str(QStringLiteral("CNO_CODIGO")));
        r.set(QStringLiteral("DESCRIP"), b.str(QStringLiteral("DESCRIP")).left(150));
        r.set(QStringLiteral("VALORINI"), b.num(QStringLiteral("VALORINI")));
        r.set(QStringLiteral("DEPACUM"), b.num(QStringLiteral("DEPACUM")));
        // The remaining value, by the same subtraction that disposalVariables() uses for the
        // printed document.
        r.set(QStringLiteral("VALOR_R"), b.num(QStringLiteral("VALORINI")) - b.num(QStringLiteral("DEPACUM")));
        r.set(QStringLiteral("VIDRESTM"), b.num(QStringLiteral("VIDRESTM")));
        r.set(QStringLiteral("NO_RUBRO"), Decimal(cat));
        r.set(QStringLiteral("NO_SRUBRO"), Decimal(type));
        // The list takes its names from the catalogs only, blank when the row is gone or the table
        // is null. The document prefers the names stored in the register, so after a renaming the
        // two can differ.
        const auto t = firstRow(srubro, [&](const Record& x) { return n(x, "NO_RUBRO") == cat && n(x, "NO_SRUBRO") == type; });
        r.set(QStringLiteral("NOM_SRUBRO"), t ? t->str(QStringLiteral("NOM_SRUBRO")).trimmed() : QString());
        const auto c = firstRow(rubro, [&](const Record& x) { return n(x, "NO_RUBRO") == cat; });
        r.set(QStringLiteral("NOM_RUBRO"), c ? c->str(QStringLiteral("NOM_RUBRO")).trimmed() : QString());
        list.append(r);
    }
}

std::variant<DisposalDocument, Notice> reprintDocument(Table& bajas, const QString& code, const CatalogTables& c,
                                                       int registerRow) {
    // Only spaces at the end are dropped; those at the start count, so " A1 " is looked up as "
    // A1". The comparison below is exact, also in case.
    QString want = code;
    while (want.endsWith(u' ')) want.chop(1);
    auto sameCode = [&](const Record& r) { return r.str(QStringLiteral("CNO_CODIGO")) == want; };
    std::optional<Record> row;
    // The row the list was made from, while it still holds that code; a
    // code disposed of twice has one list row per disposal.
    if (registerRow > 0 && registerRow <= bajas.recordCount() && !bajas.isDeleted(registerRow)) {
        Record r = bajas.read(registerRow);
        if (sameCode(r)) row = r;
    }
    // Reached when no usable row number came in, or when that row is deleted or now holds another
    // code. The first row with the code is taken then, which for a code disposed of twice is the
    // first of its disposals in the register.
    if (!row) row = firstRow(&bajas, sameCode);
    if (!row)
        return Notice{QStringLiteral("No Existe el Codigo   :") + code.trimmed(),
                      QStringLiteral("Impresion del Documento de Baja"), Icon::Information, {}};
    return documentFromRegister(*row, c);
}

}  // namespace assets
