// The run and the closing work on stored rows; field by field on records is
// the way they take for structures they cannot work on as stored. Both ways
// must leave the same files, byte for byte.

#include "Fixture.h"

#include "valuation/Closing.h"
#include "valuation/RowValuation.h"

#include <QFile>

namespace {

using namespace vt;
using valuation::ClosingOutcome;
using valuation::RunOutcome;

// A register of assets of every kind the valuation tells apart.
void fill(const YearFolder& y) {
    y.add("AF-001");                                                          // revalued and depreciated
    y.add("AF-002", {{"NO_RUBRO", kLand}, {"VIDUTILM", 0}, {"VIDRESTM", 0}, {"DEPACUM", dec("0.00")},
                     {"DEPACUMS", dec("0.00")}, {"DEPRECIAR", 0}, {"DESCRIP", "TERRENO CAÑADA ÁREA NORTE"}});
    y.add("AF-003", {{"NO_RUBRO", kPlain}, {"ACTUALIZAR", 0}, {"VIDRESTM", 1}});   // its last month
    y.add("AF-004", {{"VIDRESTM", 0}, {"SW_VAL_LIB", 1}, {"DEPACUM", dec("11999.00")},
                     {"DEPACUMS", dec("1724.00")}});                           // used up, held at 1
    y.add("AF-005", {{"NEW_ALTA", 1}, {"FE_COMP", QDate(2024, 1, 10)}, {"TASA", dec("6.960")},
                     {"UFV", dec("2.468123")}});                               // added this month
    const int disposed = y.add("AF-006");
    y.open("AF_ITEMS")->markDeleted(disposed);
    y.add("AF-007", {{"NO_DISTR", 2}, {"CORRE", "00002"}, {"VALORINI", dec("0.00")}, {"VALORINIS", dec("0.00")},
                     {"DEPACUM", dec("0.00")}, {"DEPACUMS", dec("0.00")}});
}

// A table file's bytes but the header's date and change counter.
QByteArray stored(const YearFolder& y, const char* table, const char* ext = "DBF") {
    const QString path = Table::findFile(y.path, table, ext);
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    QByteArray b = f.readAll();
    if (QByteArray(ext) == "DBF" && b.size() >= 32) {
        b.replace(1, 3, "   ");
        b.replace(16, 4, "    ");
    }
    return b;
}

void expectSameFiles(const YearFolder& fast, const YearFolder& slow, const std::string& step) {
    for (const char* t : {"AF_ITEMS", "AF_ITEMM", "AF_ITEMSM", "AF_CIERR"}) {
        const QByteArray rows = stored(fast, t);
        EXPECT_GT(rows.size(), 32) << step << ": " << t;
        EXPECT_EQ(rows, stored(slow, t)) << step << ": " << t;
        EXPECT_EQ(stored(fast, t, "FPT"), stored(slow, t, "FPT")) << step << ": " << t << " memo";
    }
}

struct FieldByField {
    explicit FieldByField(bool on) { valuation::detail::fieldByField = on; }
    ~FieldByField() { valuation::detail::fieldByField = false; }
};

TEST(StoredRows, RunAndClosingWriteTheSameFilesAsFieldByField) {
    struct Case {
        int kind;
        const char *i0, *i1;
        bool memo;   // a register file with a memo field of its own
    };
    const Case cases[] = {
        {2, "2.466760", "2.474810", false},
        {1, "6.960", "6.970", false},
        {2, "2.466760", "2.474810", true},
    };
    for (const Case& c : cases) {
        const std::string name = "kind " + std::to_string(c.kind) + (c.memo ? ", memo" : "");
        YearFolder fast(1, c.kind), slow(1, c.kind);
        for (const YearFolder* y : {&fast, &slow}) {
            if (c.memo) {
                data::TableDef def = *data::findTableDef("AF_ITEMS");
                def.fields.push_back({QStringLiteral("OBSERV"), 'M', 10, 0});
                Table::create(y->path, def, true);
            }
            fill(*y);
            if (c.memo) {
                auto t = y->open("AF_ITEMS");
                t->replace(1, {{QStringLiteral("OBSERV"), Value(QStringLiteral("Revisado en la toma física"))}});
            }
        }
        auto both = [&](const std::function<void(const YearFolder&)>& step, const std::string& what) {
            step(fast);
            {
                FieldByField on(true);
                step(slow);
            }
            expectSameFiles(fast, slow, name + ", " + what);
        };
        const auto in = monthInput(1, c.kind, c.i0, c.i1);
        auto run = [&](const YearFolder& y) { EXPECT_EQ(runYes(y, in).status, RunOutcome::Status::Done); };
        both(run, "first run");
        both(run, "run again unchanged");
        both([&](const YearFolder& y) {
            y.open("AF_ITEMS")->replace(3, {{QStringLiteral("VALORINI"), Value(dec("15000.00"))}});
            run(y);
        }, "run again after a change");
        both([&](const YearFolder& y) {
            shell::RecordingMessenger msg;
            msg.answers = {true};
            EXPECT_EQ(valuation::closeMonth(y.path, 12, msg).status, ClosingOutcome::Status::Done);
        }, "closing");
    }
}

// A register changed after the run is told apart the same way.
TEST(StoredRows, ClosingRefusesAChangedRegisterWithTheSameMessage) {
    QString told[2];
    for (int k = 0; k < 2; ++k) {
        FieldByField on(k == 1);
        YearFolder y;
        fill(y);
        ASSERT_EQ(runYes(y, monthInput(1, 2, "2.466760", "2.474810")).status, RunOutcome::Status::Done);
        y.open("AF_ITEMS")->replace(2, {{QStringLiteral("DEPACUM"), Value(dec("5.00"))}});
        y.open("AF_ITEMS")->replace(4, {{QStringLiteral("NO_RESPO"), Value(9)}});
        shell::RecordingMessenger msg;
        EXPECT_EQ(valuation::closeMonth(y.path, 12, msg).status, ClosingOutcome::Status::Refused);
        ASSERT_EQ(msg.shown().size(), 1u);
        told[k] = msg.shown().front();
    }
    EXPECT_EQ(told[0], told[1]);
    EXPECT_TRUE(told[0].contains("2 Activos Fijos cambiaron")) << told[0].toStdString();
}

}  // namespace
