// The category quick-add af_arubro with its ledger accounts, and the
// chart-of-accounts picker cn_bctac.
#include "DialogsFixture.h"

#include "dialogs/AccountPicker.h"
#include "dialogs/CategoryQuickAdds.h"
#include "dialogs/Dialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace dialogstest;
using dialogs::AccountPicker;
using dialogs::CategoryQuickAdd;
using Entry = shell::RecordingMessenger::Entry;

namespace {

// Shared state for the quick-add tests: an empty category table, one CN_CODIG row filled with
// earlier accounts, and a chart holding groups 1, 4 and 5. The tests hand the three open tables to
// the dialog and then read the same tables back, so a write shows up without reopening anything.
// The chart rows are counted, ordered and addressed by record number further down, so adding or
// moving one changes expected results.
class CategoryAdd : public DialogsTest {
protected:
    CategoryAdd() {
        rubro = open("AF_RUBRO");
        cnCodig = open("CN_CODIG");
        pctas = open("CN_PCTAS");
        // A CN_CODIG row holding accounts from before.
        data::Record r = cnCodig->blank();
        // Seven account pairs, all set to the same marker, so a later test can tell a pair the
        // dialog wrote from one it left alone.
        for (const char* f : {"COD_AF", "COD_DA", "COD_GASDEP", "COD_AXI_I", "COD_AXI_E",
                              "COD_DC_I", "COD_DC_E"})
            r.set(f, "OLD");
        r.set("NOM_AF", "VIEJA");
        r.set("EMPRESA", "DEMO");
        cnCodig->append(r);
        account("1", "ACTIVO", "");
        // This is the second account added, which makes it record 2 of CN_PCTAS; a later test
        // renames it by that number.
        account("1.2.01", "MUEBLES Y ENSERES", "S");
        account("1.2.02", "DEPRECIACION ACUMULADA MUEBLES", "S");
        // CLV "T" marks a summary account and "S" a detail account. Only the "S" ones may end up
        // in a row of the dialog.
        account("1.2", "ACTIVO FIJO", "T");
        account("4.1.01", "AJUSTE POR INFLACION", "S");
        account("5.1", "GASTOS OPERATIVOS", "T");
        account("5.1.01", "DEPRECIACION DEL EJERCICIO", "S");
        // Mixed case on purpose: the chart search for "cambio" has to find this name.
        account("5.1.02", "Diferencia de Cambio", "S");
    }
    // Only the code matters to the callers; the other fields keep their blank values.
    void category(long long code) {
        add(*rubro, {{"NO_RUBRO", Decimal(code)}, {"NOM_RUBRO", "R"}});
    }
    std::unique_ptr<Table> rubro, cnCodig, pctas;
};

// The proposal is the highest code plus one, not the first gap: codes 1 to 7 and 12 give 13, where
// the first free code would be 8. An empty table proposes 1.
TEST_F(CategoryAdd, ProposesTheHighestCodePlusOne) {
    struct Case {
        std::vector<long long> existing;
        QString proposed;
    } const cases[] = {{{}, "1"}, {{1, 2, 3, 4, 5, 6, 7, 12}, "13"}};
    for (const Case& c : cases) {
        // Rows of an earlier case are marked deleted, so each case counts from its own codes only.
        for (int recno : rubro->scan()) rubro->markDeleted(recno);
        for (long long code : c.existing) category(code);
        // Built after the rows are in place, because the proposed code is already in the box when
        // the constructor returns; the dialog is never shown here.
        CategoryQuickAdd dlg(session, *rubro, *cnCodig, *pctas);
        EXPECT_EQ(dlg.codeBox()->text(), c.proposed);
        EXPECT_EQ(dlg.lifeBox()->text(), QStringLiteral("0"));
        EXPECT_EQ(dlg.rateBox()->text(), QStringLiteral("0.00"));
        EXPECT_FALSE(dlg.depreciateBox()->isChecked());
        EXPECT_TRUE(dlg.accountCode(0)->text().isEmpty());  // CN_CODIG is not shown
        EXPECT_EQ(dlg.focusWidget(), dlg.codeBox());
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("KELDORA       MODULO : Activos Fijos"));
        EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    }
}

// The rate is 100 divided by the life in years, to two decimals: 4 gives 25.00 and 3 gives 33.33.
// An empty or negative life is turned into 0, and a life of 0 gives a rate of 0.00 instead of a
// division.
TEST_F(CategoryAdd, RateFollowsTheLife) {
    struct Case {
        const char* typed;
        QString life, rate;
    } const cases[] = {
        {"4", "4", "25.00"}, {"0", "0", "0.00"}, {"", "0", "0.00"}, {"-3", "0", "0.00"},
        {"3", "3", "33.33"}, {"1", "1", "100.00"},
    };
    // One dialog serves all the cases, so the "0" after the "4" also shows that an earlier rate is
    // replaced and not left standing.
    CategoryQuickAdd dlg(session, *rubro, *cnCodig, *pctas);
    dlg.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        dlg.lifeBox()->setFocus();
        dlg.lifeBox()->setText(QString::fromUtf8(c.typed));
        // Called directly in place of leaving the box with the keyboard; setText alone stands for
        // typing and the checks below look at the state after leaving.
        dlg.lifeLeft();
        EXPECT_EQ(dlg.lifeBox()->text(), c.life);
        EXPECT_EQ(dlg.rateBox()->text(), c.rate);
    }
}

// With a life of 0 the click is undone and answered with one message; once a life of 5 has been
// entered the same click holds. The revalue box is clicked as well to show that it raises no
// message.
TEST_F(CategoryAdd, DepreciateNeedsALife) {
    CategoryQuickAdd dlg(session, *rubro, *cnCodig, *pctas);
    dlg.show();
    QTest::mouseClick(dlg.depreciateBox(), Qt::LeftButton);
    EXPECT_FALSE(dlg.depreciateBox()->isChecked());
    ASSERT_EQ(msg.entries.size(), 1u);
    EXPECT_EQ(msg.entries[0].text,
              QStringLiteral("ERROR!!! No Debe depreciarse por que No EXISTE Vida Util del Bien"));
    EXPECT_EQ(msg.entries[0].title, QStringLiteral("Rubro Contable"));
    EXPECT_EQ(msg.entries[0].icon, shell::Icon::Information);

    // Dropped here so that the check for no messages at the end covers the second half only.
    msg.entries.clear();
    dlg.lifeBox()->setText("5");
    dlg.lifeLeft();
    QTest::mouseClick(dlg.depreciateBox(), Qt::LeftButton);
    EXPECT_TRUE(dlg.depreciateBox()->isChecked());
    QTest::mouseClick(dlg.revalueBox(), Qt::LeftButton);
    EXPECT_TRUE(dlg.revalueBox()->isChecked());
    EXPECT_TRUE(msg.entries.empty());
}

// Each case breaks one more rule further down the list while the earlier ones pass, and the
// message shows which check answered. The first case has both a code of 0 and an empty name, and
// the code is the one reported. A refusal must leave the dialog open, put the focus on the box to
// correct and write nothing.
TEST_F(CategoryAdd, AcceptRefusesInOrder) {
    // Makes code 4 taken for the "code in use" case, and is the single row the scan below expects
    // to find afterwards.
    category(4);
    struct Case {
        const char* what;
        const char* code;
        const char* name;
        const char* life;
        bool depreciate;
        QString text, focus;
    };
    // The life limit follows from months: 83 years are 996 months and fit within 999, while 84
    // years would be 1008. A life of 99 is therefore refused even with the depreciation box
    // marked.
    const Case cases[] = {
        {"code 0", "0", "", "0", false, "Ingrese el Código ", "txtno_NCAMPO"},
        {"name empty", "5", "", "0", false, "Ingrese el nombre ", "txtnom_CCAMPO"},
        {"life without Deprecia", "5", "EQUIPOS", "6", false,
         "ERROR!!! Existe Vida Util, Debe Marcar la casilla de depreciacion ", "Chk_Deprecia"},
        {"code in use", "4", "EQUIPOS", "0", false, "Código  ya existente ", "txtno_NCAMPO"},
        {"life longer than the assets' 999 months", "5", "EQUIPOS", "99", true,
         "ERROR!!! La Vida Util 99 años excede el maximo de 83 años (996 meses) ", "TxtNo_NCAMPO1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msg.entries.clear();
        CategoryQuickAdd dlg(session, *rubro, *cnCodig, *pctas);
        dlg.show();
        dlg.codeBox()->setText(c.code);
        dlg.nameBox()->setText(c.name);
        dlg.lifeBox()->setText(c.life);
        dlg.lifeLeft();
        dlg.depreciateBox()->setChecked(c.depreciate);
        dlg.okButton()->click();
        // A stop here keeps back() from being called on an empty list when no refusal was
        // reported.
        ASSERT_FALSE(msg.entries.empty());
        EXPECT_EQ(msg.entries.back().text, c.text);
        EXPECT_EQ(msg.entries.back().title, QStringLiteral("Entra de datos"));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.focusWidget()->objectName(), c.focus);
        EXPECT_EQ(rubro->scan().size(), 1u);
        dlg.cancelButton()->click();
        // Cancelling hands back "*" in place of a code, the same mark the pickers use.
        EXPECT_EQ(dlg.result(), QStringLiteral("*"));
    }
    // None of the refusals reached the ledger accounts either; record 1 still holds the marker
    // from the fixture.
    EXPECT_EQ(cnCodig->read(1).str("COD_AF"), QStringLiteral("OLD"));
}

// A picked code is accepted only if it exists in the chart, is a detail account and belongs to the
// row's group. A wrong group or level and a "*" leave the row as it was, while a code that does
// not exist clears it.
TEST_F(CategoryAdd, PickedAccountIsCheckedForGroupAndLevel) {
    struct Case {
        const char* what;
        int row;           // 0 asset account (group 1), 2 expense (group 5)
        QString returned;  // what the chart picker hands back
        QString code, name;  // the row afterwards
        QString message;
        // Compared only when a message is expected; in the cases without one the value is a
        // filler.
        Entry::Kind kind;
    };
    // The order matters because the dialog is shared: the first case puts 1.2.01 in row 0, and the
    // next refusals are expected to leave exactly that. Row 2 has had no successful pick, so its
    // refusal leaves it empty.
    const Case cases[] = {
        {"detail account of the group", 0, "1.2.01", "1.2.01", "MUEBLES Y ENSERES", {}, Entry::Show},
        {"another group", 0, "5.1.01", "1.2.01", "MUEBLES Y ENSERES",
         "El código debe ser del GRUPO (ACTIVO)    ", Entry::Wait},
        {"summary account", 0, "1.2", "1.2.01", "MUEBLES Y ENSERES",
         "Seleccione una cuenta de DETALLE  (S=Sub-Cuenta)", Entry::Wait},
        {"expense row, income account", 2, "4.1.01", "", "",
         "El código debe ser del GRUPO (EGRESO)    ", Entry::Wait},
        {"Salir", 0, "*", "1.2.01", "MUEBLES Y ENSERES", {}, Entry::Show},
        {"only the beginning of a code", 0, "1.2.0", "", "", "Código inexistente", Entry::Show},
    };
    CategoryQuickAdd dlg(session, *rubro, *cnCodig, *pctas);
    dlg.show();
    QStringList groups;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msg.entries.clear();
        // Filling the row first makes the empty result meaningful: it proves that the failed pick
        // removed an account, whatever the earlier cases left there.
        if (QString(c.what) == "only the beginning of a code") {
            // the row holds an account before the failed pick
            dlg.accountPicker = [](const QString&) { return QStringLiteral("1.2.01"); };
            dlg.searchButton(c.row)->click();
            msg.entries.clear();
        }
        dlg.accountPicker = [&](const QString& group) {
            // Joins the group passed as argument with the one stored in the session, so "11" means
            // both were 1 at the moment the picker was called.
            groups << group + session.cn_bctag;
            return c.returned;
        };
        dlg.searchButton(c.row)->click();
        EXPECT_EQ(dlg.accountCode(c.row)->text(), c.code);
        EXPECT_EQ(dlg.accountName(c.row)->text(), c.name);
        // The focus goes back to the code box of the row whether the pick was taken, refused or
        // cancelled.
        EXPECT_EQ(dlg.focusWidget(), dlg.accountCode(c.row));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(msg.entries.empty());
        } else {
            ASSERT_EQ(msg.entries.size(), 1u);
            EXPECT_EQ(msg.entries[0].text, c.message);
            EXPECT_EQ(msg.entries[0].kind, c.kind);
            if (c.kind == Entry::Show) {
                EXPECT_EQ(msg.entries[0].title, QStringLiteral("Plan de cuentas"));
            }
        }
    }
    // Each row's search button tells the picker its group.
    EXPECT_EQ(groups.front(), QStringLiteral("11"));
    // The income account case is the one that presses the button of row 2, the expense row, which
    // asks for group 5.
    EXPECT_TRUE(groups.contains(QStringLiteral("55")));
}

// Follows one successful "Aceptar" from the boxes to both tables. The category is saved and
// confirmed first; the question about replacing a stored account comes after it, and the dialog
// closes with the new code as its result.
TEST_F(CategoryAdd, AcceptWritesTheCategoryThenTheLedgerAccounts) {
    CategoryQuickAdd dlg(session, *rubro, *cnCodig, *pctas);
    dlg.show();
    dlg.codeBox()->setText("14");
    dlg.nameBox()->setText("  Muebles y Enseres");
    dlg.lifeBox()->setText("10");
    dlg.lifeLeft();
    QTest::mouseClick(dlg.depreciateBox(), Qt::LeftButton);
    QTest::mouseClick(dlg.revalueBox(), Qt::LeftButton);
    dlg.accountPicker = [](const QString&) { return QStringLiteral("1.2.01"); };
    // The row takes its name from the chart at this point, before the rename below, so the name
    // stored later can only have come from a second look at the chart.
    dlg.searchButton(0)->click();
    // The account is renamed in the chart before "Aceptar".
    pctas->replace(2, {{"NOMBRE", " MUEBLES, ENSERES "}});
    // Leaves only the messages raised by "Aceptar", which the checks below address by position.
    msg.entries.clear();
    // One answer is enough: only the asset row was picked, so only one stored pair can be in
    // question.
    msg.answers = {true};  // the asset account replaces the stored one
    dlg.okButton()->click();

    // The position of the two entries proves the order: the confirmation of the category comes
    // before the question on the ledger account.
    ASSERT_EQ(msg.entries.size(), 2u);
    EXPECT_EQ(msg.entries[0].text, QStringLiteral("Datos ingresados  "));
    EXPECT_EQ(msg.entries[1].kind, Entry::Ask);
    EXPECT_EQ(msg.entries[0].title, QStringLiteral("Entra de datos"));
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QStringLiteral("14"));
    // The result is also left in the session, where a caller can read it.
    EXPECT_EQ(session.cod_cta_, QStringLiteral("14"));

    ASSERT_EQ(rubro->scan().size(), 1u);
    const data::Record r = rubro->read(rubro->scan().front());
    EXPECT_EQ(r.num("NO_RUBRO"), Decimal(14));
    EXPECT_EQ(r.str("NOM_RUBRO"), QStringLiteral("  Muebles y Enseres"));  // as typed
    EXPECT_EQ(r.num("VIDAUTIL"), Decimal(10));
    // The rate belonging to a life of 10 years: 100 / 10.
    EXPECT_EQ(r.num("COEFICIENT"), Decimal(10));
    EXPECT_TRUE(r.flag("DEPRECIAR"));
    EXPECT_TRUE(r.flag("ACTUALIZAR"));
    EXPECT_EQ(r.str("METODO"), QStringLiteral("LINEAL"));
    EXPECT_EQ(r.str("PREFIJO_CD"), QString());

    // Only the asset account was picked and the user let it replace the
    // stored one: the other six pairs keep what they held; the name is the
    // one stored at "Aceptar".
    ASSERT_EQ(cnCodig->scan().size(), 1u);
    const data::Record c = cnCodig->read(1);
    EXPECT_EQ(c.str("COD_AF"), QStringLiteral("1.2.01"));
    // The chart name had a blank on each side and is stored trimmed, unlike the category name
    // above, which keeps its leading blanks.
    EXPECT_EQ(c.str("NOM_AF"), QStringLiteral("MUEBLES, ENSERES"));
    for (const char* f : {"COD_DA", "COD_GASDEP", "COD_AXI_I", "COD_AXI_E", "COD_DC_I", "COD_DC_E"})
        EXPECT_EQ(c.str(f), QStringLiteral("OLD")) << f;
    EXPECT_EQ(c.str("EMPRESA"), QStringLiteral("DEMO"));
}

// Decides pair by pair what happens to CN_CODIG: an unpicked pair is kept, a blank one is filled,
// the same code is written again with its current name, and a different code replaces the stored
// one only after a Yes. A No protects that pair alone; the expense account picked with it is still
// written.
TEST_F(CategoryAdd, AcceptWritesOnlyThePickedAccounts) {
    // CN_CODIG holds COD_AF 1210 and COD_DA 1290 (the other pairs blank).
    struct Case {
        const char* what;
        std::vector<std::pair<int, QString>> picks;  // row, account picked
        std::deque<bool> answers;                    // to the replace question
        bool asked;
        QString af, nomAf, da, gasdep;               // CN_CODIG afterwards
    };
    const Case cases[] = {
        {"nothing picked keeps every stored pair", {}, {}, false, "1210", "MUEBLES", "1290", ""},
        {"a blank pair is filled without a question", {{2, "5.1.01"}}, {}, false, "1210",
         "MUEBLES", "1290", "5.1.01"},
        {"the same account again needs no question", {{0, "1210"}}, {}, false, "1210",
         "MUEBLES Y ENSERES (NUEVO)", "1290", ""},
        {"replacing a stored pair: Yes", {{0, "1.2.01"}, {2, "5.1.01"}}, {true}, true, "1.2.01",
         "MUEBLES Y ENSERES", "1290", "5.1.01"},
        {"replacing a stored pair: No keeps it", {{0, "1.2.01"}, {2, "5.1.01"}}, {false}, true,
         "1210", "MUEBLES", "1290", "5.1.01"},
    };
    // The stored code has to exist in the chart to be picked again, and its name differs from the
    // stored MUEBLES so that the refreshed name can be seen.
    account("1210", "MUEBLES Y ENSERES (NUEVO)", "S");
    long long code = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts record 1 back to the same starting point, since each case may have changed it.
        cnCodig->replace(1, {{"COD_AF", "1210"}, {"NOM_AF", "MUEBLES"}, {"COD_DA", "1290"},
                             {"NOM_DA", "DEPRECIACION"}, {"COD_GASDEP", ""}, {"NOM_GASDEP", ""},
                             {"COD_AXI_I", ""}, {"COD_AXI_E", ""}, {"COD_DC_I", ""},
                             {"COD_DC_E", ""}});
        CategoryQuickAdd dlg(session, *rubro, *cnCodig, *pctas);
        dlg.show();
        // Every accepted case adds a category, and a code in use is refused, so the cases use 21,
        // 22 and so on.
        dlg.codeBox()->setText(QString::number(++code));
        dlg.nameBox()->setText("EQUIPOS");
        for (const auto& [row, account] : c.picks) {
            // Replaced before each click, because the dialog calls whatever picker is set when the
            // button is pressed. The reference to the account stays valid for that click.
            dlg.accountPicker = [&](const QString&) { return account; };
            dlg.searchButton(row)->click();
        }
        msg.entries.clear();
        msg.answers = c.answers;
        dlg.okButton()->click();
        EXPECT_FALSE(dlg.isVisible());
        bool asked = false;
        for (const Entry& e : msg.entries)
            if (e.kind == Entry::Ask) {
                asked = true;
                // The question has to name the stored code, so the user can see what would be
                // lost.
                EXPECT_TRUE(e.text.contains("1210")) << e.text.toStdString();
            }
        EXPECT_EQ(asked, c.asked);
        const data::Record r = cnCodig->read(1);
        EXPECT_EQ(r.str("COD_AF"), c.af);
        EXPECT_EQ(r.str("NOM_AF"), c.nomAf);
        EXPECT_EQ(r.str("COD_DA"), c.da);
        EXPECT_EQ(r.str("NOM_DA"), QStringLiteral("DEPRECIACION"));
        EXPECT_EQ(r.str("COD_GASDEP"), c.gasdep);
        for (const char* f : {"COD_AXI_I", "COD_AXI_E", "COD_DC_I", "COD_DC_E"})
            EXPECT_EQ(r.str(f), QString()) << f;
    }
}

// The group fixes the first digit of what can be listed, and each box narrows the list within it.
// A name search leaves out summary accounts: "activo" matches ACTIVO and ACTIVO FIJO, yet neither
// is a detail account, so nothing is listed. A code search keeps them but compares from the start
// of the code: "2.01" does not find 1.2.01.
TEST_F(CategoryAdd, ChartPickerListsTheGroupAndSearches) {
    struct Case {
        const char* what;
        QString group;
        const char* name;
        const char* code;
        QStringList listed;
    };
    const Case cases[] = {
        {"starting list of the expense group", "5", "", "", {"5.1", "5.1.01", "5.1.02"}},
        {"name search: detail accounts only", "1", "  acTIVO ", "", {}},
        {"name search anywhere in the name", "5", "cambio", "", {"5.1.02"}},
        {"code search lists summary accounts too", "1", "", "1.2", {"1.2", "1.2.01", "1.2.02"}},
        {"code search in the middle", "5", "", "5.1.0", {"5.1.01", "5.1.02"}},
        {"a term of another first digit", "1", "", "2.01", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccountPicker p(session, c.group);
        p.show();
        // An empty term types nothing, so each case uses one box at most and the first case sees
        // the starting list.
        QTest::keyClicks(p.nameBox(), QString::fromUtf8(c.name));
        QTest::keyClicks(p.codeBox(), QString::fromUtf8(c.code));
        if (*c.code) {
            EXPECT_TRUE(p.nameBox()->text().isEmpty());
        }
        EXPECT_EQ(p.codes(), c.listed);
        // Emptying the box shows the starting list again.
        p.nameBox()->clear();
        p.codeBox()->clear();
        // Group 5 has three accounts in the fixture and group 1 has four, summary accounts
        // included.
        EXPECT_EQ(p.codes().size(), c.group == "5" ? 3 : 4);
        p.cancel();
    }
}

// Row 0 of this list is the summary account 5.1 and row 1 the detail account 5.1.01, so the rows
// clicked below depend on code order.
TEST_F(CategoryAdd, ChartPickerChoosesByDoubleClickOnTheCodeAndByEnter) {
    AccountPicker p(session, "5");
    p.show();
    EXPECT_EQ(p.windowTitle(), QString(43, ' ') + "P L A N   D E  C U E N T AS ");
    // Detail accounts in blue, summary accounts in black.
    EXPECT_NE(p.grid()->item(1, 0)->foreground().color(), p.grid()->item(0, 0)->foreground().color());
    doubleClickCell(p.grid(), 1, 1);
    EXPECT_TRUE(p.isVisible()) << "a double-click on a name chose";
    // Enter in a search box only moves into the list, to the column of that box: 1 for the name, 0
    // for the code.
    pressEnter(p.nameBox());
    EXPECT_EQ(p.grid()->currentColumn(), 1);
    pressEnter(p.codeBox());
    EXPECT_EQ(p.grid()->currentColumn(), 0);
    doubleClickCell(p.grid(), 1, 0);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.result(), QStringLiteral("5.1.01"));

    // Enter chooses the current row, from the code column and from the name
    // column that Enter in the name box leads to.
    for (bool byName : {false, true}) {
        AccountPicker q(session, "5");
        q.show();
        // Narrows the list to a single account, so the current row is known before Enter is
        // pressed.
        QTest::keyClicks(q.codeBox(), "5.1.02");
        pressEnter(byName ? q.nameBox() : q.codeBox());
        EXPECT_EQ(q.grid()->currentColumn(), byName ? 1 : 0);
        pressEnter(q.grid());
        EXPECT_FALSE(q.isVisible()) << byName;
        EXPECT_EQ(q.result(), QStringLiteral("5.1.02")) << byName;
    }

    // Salir, by name: "*".
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<AccountPicker*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->close();  // no close box
        EXPECT_TRUE(d->isVisible());
        d->findChild<QPushButton*>("Cmd_salir")->click();
    });
    EXPECT_EQ(dialogs::cn_bctac(session, "1"), QStringLiteral("*"));
    EXPECT_EQ(session.cn_bctag, QStringLiteral("1"));
}

}  // namespace
