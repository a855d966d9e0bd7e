// The run and the closing work on stored rows; field by field on records is
// the way they take for valuation rows with a memo field. Both ways must
// leave the same rows.

#include "Fixture.h"

#include "valuation/Closing.h"
#include "valuation/RowValuation.h"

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

// The rows of `fast`'s tables as `slow` holds them too: the same live rows,
// every field of `fast`'s structure with the same value.
void expectSameRows(const YearFolder& fast, const YearFolder& slow, const std::string& step) {
    for (const char* t : {"AF_ITEMS", "AF_ITEMM", "AF_ITEMSM", "AF_CIERR"}) {
        auto a = fast.open(t), b = slow.open(t);
        const std::vector<int> rows = a->scan();
        if (QByteArray(t) == "AF_ITEMS") {
            EXPECT_FALSE(rows.empty()) << step;
        }
        ASSERT_EQ(rows, b->scan()) << step << ": " << t;
        for (int r : rows) {
            const data::Record x = a->read(r), y = b->read(r);
            for (const auto& f : a->def().fields)
                EXPECT_EQ(x.get(f.name).toString(), y.get(f.name).toString())
                    << step << ": " << t << " row " << r << " " << f.name.toStdString();
        }
    }
}

TEST(StoredRows, RunAndClosingWriteTheSameRowsAsFieldByField) {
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
            if (y == &slow) withMemoRows(*y);
            fill(*y);
            if (c.memo) {
                auto t = y->open("AF_ITEMS");
                t->replace(1, {{QStringLiteral("OBSERV"), Value(QStringLiteral("Revisado en la toma física"))}});
            }
        }
        auto both = [&](const std::function<void(const YearFolder&)>& step, const std::string& what) {
            step(fast);
            step(slow);
            expectSameRows(fast, slow, name + ", " + what);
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
        YearFolder y;
        if (k == 1) withMemoRows(y);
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
