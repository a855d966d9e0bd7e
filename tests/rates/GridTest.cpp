// The year grids cn_tc and cn_ufv: column order, what "Grabar" stores,
// the text import, and the screen driven through its widgets.
#include "RatesFixture.h"

#include "rates/RateGridScreen.h"
#include "rates/RateScreens.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QFile>
#include <QPointer>

using namespace ratestest;

namespace {

class Grid : public RatesTest {
protected:
    // Grid column of calendar month m.
    static int column(const rates::YearGrid& g, int m) {
        for (int c = 0; c < 12; ++c)
            if (g.columnMonth(c) == m) return c;
        return -1;
    }
    static void setCell(rates::YearGrid& g, int day, int month, const char* v) {
        g.setCell(day - 1, column(g, month), dec(v));
    }
};

TEST_F(Grid, ColumnsFollowTheFiscalYear) {
    struct Case {
        QDate ini, fin;
        const char* first;
        const char* last;
    } cases[] = {
        {d(2024, 1, 1), d(2024, 12, 31), "Enero", "Diciembre"},
        {d(2023, 4, 1), d(2024, 3, 31), "Abril", "Marzo"},
        {d(2023, 7, 1), d(2024, 6, 30), "Julio", "Junio"},
        {d(2023, 10, 1), d(2024, 9, 30), "Octubre", "Septiembre"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        rates::YearGrid g(rates::Series::ExchangeRate, c.ini, c.fin);
        rates::YearGridModel model(g);
        EXPECT_EQ(model.columnCount(), 13);
        EXPECT_EQ(model.rowCount(), 31);
        EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Dia"));
        EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(c.first));
        EXPECT_EQ(model.headerData(12, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromUtf8(c.last));
        // The work table of the layouts: DIA, then the months in the same order.
        data::TableDef def = g.workTableDef();
        EXPECT_EQ(def.fields[0].name, QStringLiteral("DIA"));
        EXPECT_EQ(def.fields[1].name, QStringLiteral("MM%1").arg(c.ini.month()));
        // 29 February (2024 in every case) is a date; 30 February is not.
        EXPECT_EQ(g.cellDate(28, column(g, 2)), d(2024, 2, 29));
        EXPECT_FALSE(g.cellDate(29, column(g, 2)).isValid());
    }
}

TEST_F(Grid, ExchangeRateGrabarStoresOnlyChangedCells) {
    setFiscalYear(d(2023, 4, 1), d(2024, 3, 31));
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2023, 4, 3), "6.96");
    addTc(*tc, d(2023, 4, 4), "6.97");
    addTc(*tc, d(2023, 4, 5), "6.98");
    addTc(*tc, d(2023, 3, 31), "6.50");   // previous fiscal year: not shown

    rates::YearGrid g(rates::Series::ExchangeRate, session.fecha_inie, session.fecha_fine);
    g.load(*tc);
    EXPECT_EQ(g.cell(2, 0), dec("6.96"));          // 3 April, first column
    EXPECT_FALSE(g.isModified());

    // Meanwhile another workstation stores 5 April and 6 April.
    auto other = reopen(QStringLiteral("CN_TC"));
    rates::storeExchangeRate(*other, d(2023, 4, 5), dec("7.00"), wait);
    rates::storeExchangeRate(*other, d(2023, 4, 6), dec("7.01"), wait);

    setCell(g, 3, 4, "6.90");     // a rate changed
    setCell(g, 4, 4, "0");        // a rate emptied: stores 0
    setCell(g, 29, 2, "6.95");    // 29/02/2024
    setCell(g, 30, 2, "6.95");    // no such day
    setCell(g, 31, 4, "6.95");    // no such day
    EXPECT_TRUE(g.isModified());
    EXPECT_EQ(g.store(*tc, wait), 3);

    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2023, 4, 3)), dec("6.90"));
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2023, 4, 4)), Decimal());
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 2, 29)), dec("6.95"));
    // What the other workstation stored is kept.
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2023, 4, 5)), dec("7.00"));
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2023, 4, 6)), dec("7.01"));
    EXPECT_EQ(tc->scan().size(), 6u);   // 4 rows, 6 April, 29 February
    auto rows = rowsOf(*tc, QStringLiteral("TC"));
    EXPECT_EQ(rows[1], std::make_pair(d(2023, 4, 4), Decimal()));   // 0 stored, not removed
}

TEST_F(Grid, TwoRowsOfOneDateShowTheFirstAndGetTheValue) {
    auto tc = create(QStringLiteral("CN_TC"));
    addTc(*tc, d(2024, 5, 2), "6.91");
    addTc(*tc, d(2024, 5, 2), "6.92");
    rates::YearGrid g(rates::Series::ExchangeRate, session.fecha_inie, session.fecha_fine);
    g.load(*tc);
    EXPECT_EQ(g.cell(1, column(g, 5)), dec("6.91"));   // the row the lookups use
    setCell(g, 2, 5, "6.96");
    g.store(*tc, wait);
    auto rows = rowsOf(*tc, QStringLiteral("TC"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].second, dec("6.96"));
    EXPECT_EQ(rows[1].second, dec("6.96"));
}

TEST_F(Grid, UfvGrabarAndThePreviousYearBox) {
    auto ufv = create(QStringLiteral("CN_UFV"));
    rates::YearGrid empty(rates::Series::Ufv, session.fecha_inie, session.fecha_fine);
    empty.load(*ufv);
    EXPECT_EQ(empty.previousYear(), Decimal());
    // Only the previous-year value on an empty table: nothing to store it on.
    empty.setPreviousYear(dec("2.468100"));
    empty.store(*ufv, wait);
    EXPECT_TRUE(ufv->scan().empty());
    EXPECT_TRUE(empty.previousYearUnstored());
    EXPECT_TRUE(empty.isModified());  // the value is still to be stored

    // The row entered first holds 0 (appended by an older writer); the box
    // shows the earliest-dated row's value, the one the monthly run reads.
    addUfv(*ufv, d(2024, 1, 10), "2.47", "0");
    addUfv(*ufv, d(2024, 1, 2), "2.46", "2.4681");
    addUfv(*ufv, d(2024, 1, 3), "2.465", "2.4681");
    rates::YearGrid g(rates::Series::Ufv, session.fecha_inie, session.fecha_fine);
    g.load(*ufv);
    EXPECT_EQ(g.previousYear(), dec("2.4681"));
    setCell(g, 2, 1, "0");          // an emptied UFV leaves the stored one
    setCell(g, 4, 1, "2.4665");     // a new day
    g.setPreviousYear(dec("2.468200"));
    EXPECT_EQ(g.store(*ufv, wait), 1);
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 1, 2)), dec("2.46"));
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 1, 4)), dec("2.4665"));
    for (int recno : ufv->scan())
        EXPECT_EQ(ufv->value(recno, QStringLiteral("UFV_GESANT")).toDecimal(), dec("2.4682"));
    EXPECT_FALSE(g.previousYearUnstored());
}

// The previous-year box left as loaded is not written over a value that
// another workstation stored meanwhile; a new day takes the stored value.
TEST_F(Grid, AnUntouchedPreviousYearBoxKeepsAnotherWorkstationsValue) {
    auto ufv = create(QStringLiteral("CN_UFV"));
    addUfv(*ufv, d(2024, 1, 2), "2.46", "2.4681");
    addUfv(*ufv, d(2024, 1, 3), "2.465", "2.4681");
    rates::YearGrid g(rates::Series::Ufv, session.fecha_inie, session.fecha_fine);
    g.load(*ufv);
    for (int recno : ufv->scan())   // the other workstation's UFV editor
        ufv->replace(recno, {{QStringLiteral("UFV_GESANT"), data::Value(dec("2.4690"))}});
    setCell(g, 1, 1, "2.455");      // 1 January, a new day
    EXPECT_EQ(g.store(*ufv, wait), 1);
    ASSERT_EQ(ufv->scan().size(), 3u);
    for (int recno : ufv->scan())
        EXPECT_EQ(ufv->value(recno, QStringLiteral("UFV_GESANT")).toDecimal(), dec("2.4690")) << recno;
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 1, 1)), dec("2.455"));
    EXPECT_FALSE(g.previousYearUnstored());
}

TEST_F(Grid, TextFileLoadsTheGridOnly) {
    setFiscalYear(d(2023, 7, 1), d(2024, 6, 30));
    auto ufv = create(QStringLiteral("CN_UFV"));
    addUfv(*ufv, d(2023, 7, 2), "2.44", "2.43");
    const QString path = folder.file(QStringLiteral("ufv 2023.txt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("DIA|JUL|AGO\r\n"                                                  // heading
                "1|2.430001|2.440001||||||||||2.460030\r\n"                        // July .. June
                "2|2.430002\r\n"                                                    // short
                "\r\n"                                                              // empty
                "29||||||||2.450029|2.460029||||9|8\n"                              // Feb, Mar; past 13th
                "30||||||||2.450030\n");                                            // 30 February
    }
    rates::YearGrid g(rates::Series::Ufv, session.fecha_inie, session.fecha_fine);
    g.load(*ufv);
    EXPECT_EQ(rates::importTextFile(QString(), g).notice.text,
              QStringLiteral("INGRESE LA RUTA (UFV) EN FORMATO TXT "));
    EXPECT_EQ(rates::importTextFile(folder.file(QStringLiteral("none.txt")), g).notice.text,
              QStringLiteral("NO EXISTEN DATOS EN LA RUTA ( ") + folder.file(QStringLiteral("none.txt")) +
                  QStringLiteral(" )"));
    rates::ImportResult r = rates::importTextFile(path, g);
    ASSERT_EQ(r.status, rates::ImportResult::Done);
    EXPECT_EQ(r.notice.text, QStringLiteral("COPIA CONCLUIDA "));
    ASSERT_EQ(g.rowCount(), 6);
    EXPECT_EQ(g.row(0).dia, 0);                       // heading: a row of zeros
    EXPECT_EQ(g.row(1).mm[7], dec("2.430001"));       // second field: July
    EXPECT_EQ(g.row(1).mm[8], dec("2.440001"));
    EXPECT_EQ(g.row(1).mm[6], dec("2.460030"));       // thirteenth field: June
    EXPECT_EQ(g.row(2).mm[7], dec("2.430002"));
    EXPECT_EQ(g.row(3).dia, 0);
    EXPECT_EQ(g.row(4).mm[2], dec("2.450029"));       // 29 February 2024
    EXPECT_EQ(g.row(4).mm[3], dec("2.460029"));
    EXPECT_EQ(g.row(4).mm[6], Decimal());             // fields past the thirteenth ignored
    // The table is untouched until "Grabar".
    EXPECT_EQ(rates::ufvOn(*ufv, d(2023, 7, 1)), Decimal());

    g.store(*ufv, wait);
    EXPECT_EQ(rates::ufvOn(*ufv, d(2023, 7, 1)), dec("2.430001"));
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 6, 1)), dec("2.460030"));
    EXPECT_EQ(rates::ufvOn(*ufv, d(2023, 7, 2)), dec("2.430002"));
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 2, 29)), dec("2.450029"));
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 3, 29)), dec("2.460029"));
    EXPECT_EQ(ufv->scan().size(), 6u);   // 30 February and the zero rows store nothing
}

// A value the grid would show but "Grabar" could never store, or a cell
// that cannot be read, is refused when the file is read, naming its line
// and column; the grid keeps what it showed.
TEST_F(Grid, TextFileWithAValueThatCannotBeTakenIsRefused) {
    auto ufv = create(QStringLiteral("CN_UFV"));
    addUfv(*ufv, d(2024, 1, 2), "2.46", "2.4681");
    struct Case {
        const char* what;
        QByteArray text;
        QString fault;
    } cases[] = {
        {"negative", "1|2.46|2.47\n2|2.46|-2.470001\n", QStringLiteral("línea 2, columna 3 (Febrero): -2.470001, valor negativo")},
        {"negative in a heading", "DIA|-1\n", QStringLiteral("línea 1, columna 2 (Enero): -1, valor negativo")},
        {"text in a day's line", "1|2.46\n\n3|||2,48\n", QStringLiteral("línea 3, columna 4 (Marzo): 2,48, no es un número")},
        {"more than a cell holds", "31||||||||||||123.5\n", QStringLiteral("línea 1, columna 13 (Diciembre): 123.5, mayor a lo que admite la celda")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.file(QStringLiteral("ufv.txt"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.text);
        }
        rates::YearGrid g(rates::Series::Ufv, session.fecha_inie, session.fecha_fine);
        g.load(*ufv);
        const rates::ImportResult r = rates::importTextFile(path, g);
        EXPECT_EQ(r.status, rates::ImportResult::Refused);
        EXPECT_EQ(r.notice.text, QStringLiteral("NO SE PUEDE LEER EL ARCHIVO ( ") + path + QStringLiteral(" ), ") +
                                     c.fault + QStringLiteral(".\nCORRIJA EL ARCHIVO; NO SE CARGÓ NINGÚN DATO. "));
        EXPECT_EQ(r.notice.focus, QStringLiteral("txtrutatxt"));
        ASSERT_EQ(g.rowCount(), 31);
        EXPECT_EQ(g.row(1).mm[1], dec("2.46"));
        EXPECT_FALSE(g.isModified());
    }
}

// --- the screen ------------------------------------------------------------

class GridScreen : public RatesTest {
protected:
    CountingMenuLock menu;
    std::unique_ptr<shell::ScreenContext> ctx;

    void SetUp() override {
        RatesTest::SetUp();
        ctx.reset(new shell::ScreenContext{session, nullptr, nullptr, {}, {}, nullptr});
        ctx->menuLock = &menu;
    }
    template <class T>
    static T* child(QWidget* w, const char* name) {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void edit(rates::RateGridScreen& s, int row, int col, const QString& text) {
        QAbstractItemModel* m = s.view()->model();
        ASSERT_TRUE(m->setData(m->index(row, col), text, Qt::EditRole));
    }
};

TEST_F(GridScreen, ExchangeRateEditorShowsStoresAndCloses) {
    setFiscalYear(d(2023, 4, 1), d(2024, 3, 31));
    {
        auto tc = create(QStringLiteral("CN_TC"));
        addTc(*tc, d(2023, 4, 1), "6.96");
    }
    auto* s = new rates::RateGridScreen(rates::Series::ExchangeRate, *ctx);
    QPointer<QWidget> alive(s);
    ASSERT_TRUE(s->isReady());
    s->show();
    EXPECT_EQ(menu.inputs, 1);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("       MODULO : Activos Fijos"));
    EXPECT_EQ(child<QLabel>(s, "lbl_titulo")->text(),
              QStringLiteral("TIPO CAMBIO EN Bs. POR UNIDAD DE DOLARES AMERICANOS               GESTION :   "
                             "01/04/2023   -   31/03/2024"));
    QAbstractItemModel* m = s->view()->model();
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Abril"));
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), QStringLiteral("6.96000"));
    EXPECT_EQ(m->data(m->index(1, 1)).toString(), QString());   // 0 shows blank
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), QStringLiteral("01"));
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);

    edit(*s, 28, 11, QStringLiteral("6.97"));   // 29 February 2024 under "Febrero"
    // "Genera tc" asks before the edit is discarded; No keeps it.
    msg.answers = {false};
    child<QPushButton>(s, "cmd_genera")->click();
    EXPECT_EQ(msg.entries.back().kind, shell::RecordingMessenger::Entry::Ask);
    EXPECT_EQ(m->data(m->index(28, 11)).toString(), QStringLiteral("6.97000"));
    // "Reporte" asks as well; No keeps the editor open.
    msg.answers = {false};
    child<QPushButton>(s, "cmd_reporte")->click();
    EXPECT_TRUE(alive);
    EXPECT_EQ(menu.outputs, 0);
    // The editor has no close box; closing it through the window manager
    // asks before the edit is lost, and No keeps the editor and the edit.
    msg.answers = {false};
    const std::size_t asked = msg.entries.size();
    s->close();
    QApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(s->isVisible());
    ASSERT_EQ(msg.entries.size(), asked + 1);
    EXPECT_EQ(msg.entries.back().kind, shell::RecordingMessenger::Entry::Ask);
    EXPECT_EQ(m->data(m->index(28, 11)).toString(), QStringLiteral("6.97000"));
    EXPECT_EQ(menu.outputs, 0);

    child<QPushButton>(s, "cmd_grabar")->click();
    QApplication::processEvents();
    EXPECT_EQ(menu.outputs, 1);
    EXPECT_FALSE(alive && alive->isVisible());
    auto tc = reopen(QStringLiteral("CN_TC"));
    EXPECT_EQ(rates::exchangeRateOn(*tc, d(2024, 2, 29)), dec("6.97"));
    EXPECT_EQ(tc->scan().size(), 2u);
}

TEST_F(GridScreen, CancelledLockWaitStoresNothingAndGrabarCanBeRepeated) {
    setFiscalYear(d(2023, 4, 1), d(2024, 3, 31));
    {
        auto tc = create(QStringLiteral("CN_TC"));
        addTc(*tc, d(2023, 4, 1), "6.96");
    }
    auto* s = new rates::RateGridScreen(rates::Series::ExchangeRate, *ctx);
    QPointer<QWidget> alive(s);
    ASSERT_TRUE(s->isReady());
    s->show();
    edit(*s, 1, 1, QStringLiteral("6.97"));   // 2 April 2023
    auto holder = reopen(QStringLiteral("CN_TC"));   // another workstation holds the table
    ASSERT_TRUE(holder->tryLock());
    msg.cancelLockAfter = 3;
    child<QPushButton>(s, "cmd_grabar")->click();
    EXPECT_EQ(msg.lockWaits, 3);
    EXPECT_TRUE(msg.lastShown().startsWith(QStringLiteral("Operación cancelada"))) << msg.lastShown().toStdString();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(menu.outputs, 0);
    {
        auto tc = reopen(QStringLiteral("CN_TC"));
        EXPECT_EQ(tc->scan().size(), 1u);
    }
    holder->unlock();
    child<QPushButton>(s, "cmd_grabar")->click();
    QApplication::processEvents();
    EXPECT_EQ(menu.outputs, 1);
    auto tc = reopen(QStringLiteral("CN_TC"));
    EXPECT_EQ(tc->scan().size(), 2u);
}

TEST_F(GridScreen, UfvEditorBoxAndCloseBox) {
    {
        auto ufv = create(QStringLiteral("CN_UFV"));
        addUfv(*ufv, d(2024, 1, 2), "2.46", "2.4681");
    }
    auto* s = new rates::RateGridScreen(rates::Series::Ufv, *ctx);
    QPointer<QWidget> alive(s);
    ASSERT_TRUE(s->isReady());
    s->show();
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Módulo de Contabilidad") + QString(40, QLatin1Char(' ')) +
                                    QStringLiteral("Usuario: ADMIN"));
    EXPECT_EQ(child<QLineEdit>(s, "txtfecha_ant")->text(), QStringLiteral("31/12/2023"));
    QLineEdit* box = child<QLineEdit>(s, "txtufv_ant");
    EXPECT_EQ(box->text(), QStringLiteral("2.468100"));
    box->setText(QStringLiteral("2.4682"));
    edit(*s, 0, 1, QStringLiteral("3.5"));
    EXPECT_TRUE(s->grid().isModified());
    // The close box asks before the edits are lost, as the exchange-rate
    // editor does: No keeps the editor and the edits.
    msg.answers = {false};
    s->close();
    QApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(msg.entries.back().kind, shell::RecordingMessenger::Entry::Ask);
    EXPECT_TRUE(msg.entries.back().text.startsWith(QStringLiteral("Los datos modificados")));
    EXPECT_EQ(s->view()->model()->data(s->view()->model()->index(0, 1)).toString(), QStringLiteral("3.500000"));
    EXPECT_EQ(menu.outputs, 0);
    // Yes: closed without storing.
    msg.answers = {true};
    s->close();
    QApplication::processEvents();
    EXPECT_EQ(menu.outputs, 1);
    auto ufv = reopen(QStringLiteral("CN_UFV"));
    EXPECT_EQ(rates::previousYearUfv(*ufv), dec("2.4681"));
    EXPECT_EQ(rates::ufvOn(*ufv, d(2024, 1, 1)), Decimal());
}

TEST_F(GridScreen, UfvEditorReportsAPreviousYearValueWithNowhereToGo) {
    create(QStringLiteral("CN_UFV"));  // no row
    auto* s = new rates::RateGridScreen(rates::Series::Ufv, *ctx);
    QPointer<QWidget> alive(s);
    ASSERT_TRUE(s->isReady());
    s->show();
    child<QLineEdit>(s, "txtufv_ant")->setText(QStringLiteral("2.4682"));
    child<QPushButton>(s, "cmd_grabar")->click();
    QApplication::processEvents();
    EXPECT_EQ(msg.lastShown(), rates::kPreviousYearUnstored);
    EXPECT_TRUE(alive && alive->isVisible());  // open, the value still typed
    EXPECT_EQ(menu.outputs, 0);
    // With a day's UFV it goes through.
    edit(*s, 1, 1, QStringLiteral("2.4665"));
    child<QPushButton>(s, "cmd_grabar")->click();
    QApplication::processEvents();
    EXPECT_EQ(menu.outputs, 1);
    auto ufv = reopen(QStringLiteral("CN_UFV"));
    EXPECT_EQ(rates::previousYearUfv(*ufv), dec("2.4682"));
}

TEST_F(GridScreen, MissingTableIsReported) {
    auto* s = new rates::RateGridScreen(rates::Series::ExchangeRate, *ctx);
    EXPECT_FALSE(s->isReady());
    EXPECT_EQ(msg.entries.back().kind, shell::RecordingMessenger::Entry::Show);
    s->close();
    QApplication::processEvents();
    EXPECT_EQ(menu.inputs, menu.outputs);
}

TEST_F(GridScreen, RegisteredByName) {
    shell::ScreenRegistry registry;
    rates::registerScreens(registry);
    EXPECT_TRUE(registry.has(QStringLiteral("cn_tc")));
    EXPECT_TRUE(registry.has(QStringLiteral("cn_ufv")));
}

}  // namespace
