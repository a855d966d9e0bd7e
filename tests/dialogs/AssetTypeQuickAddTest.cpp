// The asset-type quick-add af_asrubro.
#include "DialogsFixture.h"

#include "dialogs/CategoryQuickAdds.h"
#include "dialogs/Dialogs.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace dialogstest;
using dialogs::AssetTypeQuickAdd;

namespace {

// Opens the type table once and hands the same handle to the row helper and to the dialogs, so
// rows filed by type() are there when a dialog works out its next number.
class TypeAdd : public DialogsTest {
protected:
    TypeAdd() { srubro = open("AF_SRUBRO"); }
    // Files a bare row: the proposed number depends on the two numbers, so every name is just T.
    void type(long long category, long long number) {
        add(*srubro, {{"NO_RUBRO", Decimal(category)}, {"NO_SRUBRO", Decimal(number)},
                      {"NOM_SRUBRO", "T"}});
    }
    std::unique_ptr<Table> srubro;
};

TEST_F(TypeAdd, NumberedAfterTheCategorysHighestType) {
    // Nine types make the next number 10, which shows that the highest is taken as a number and
    // not as text.
    for (int n = 1; n <= 9; ++n) type(3, n);
    type(4, 1);
    type(5, 1);
    type(5, 2);
    type(5, 5);
    // Category 7 has no types and starts at 1. Category 5 holds 1, 2 and 5 and gets 6: the gap at
    // 3 is not filled. Other categories do not count.
    struct Case {
        long long category;
        long long proposed;
    } const cases[] = {{7, 1}, {5, 6}, {4, 2}, {3, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        AssetTypeQuickAdd dlg(session, *srubro, c.category, "RUBRO");
        EXPECT_EQ(dlg.proposedCode(), c.proposed);
        EXPECT_TRUE(dlg.findChild<QLineEdit*>("txtno_NCAMPO")->isReadOnly());
        // The code box is read-only, so the cursor starts in the name box.
        EXPECT_EQ(dlg.focusWidget(), dlg.nameBox());
    }
}

TEST_F(TypeAdd, RefusalsKeepTheProposedCode) {
    struct Case {
        const char* what;
        // Category 0 stands for none chosen, and a category name of blanks only is refused in the
        // same way.
        long long category;
        const char* categoryName;
        const char* name;
        QString text;
        shell::Icon icon;
    } const cases[] = {
        {"empty name", 5, "EQUIPOS", "", "Ingrese el nombre ", shell::Icon::Information},
        {"no category", 0, "", "SILLAS", "Seleccione Rubro", shell::Icon::None},
        {"category without a name", 5, "   ", "SILLAS", "Seleccione Rubro", shell::Icon::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is shared by the cases, so it is emptied for the count of one message to
        // belong to this case alone.
        msg.entries.clear();
        AssetTypeQuickAdd dlg(session, *srubro, c.category, c.categoryName);
        dlg.show();
        dlg.nameBox()->setText(c.name);
        dlg.okButton()->click();
        ASSERT_EQ(msg.entries.size(), 1u);
        EXPECT_EQ(msg.entries[0].text, c.text);
        EXPECT_EQ(msg.entries[0].title, QStringLiteral("Entra de datos"));
        EXPECT_EQ(msg.entries[0].icon, c.icon);
        // After a refusal the dialog stays open with the same code, and no row has been written.
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.proposedCode(), 1);
        EXPECT_TRUE(srubro->scan().empty());
        dlg.cancelButton()->click();
        // The asterisk is the result of a cancelled dialog, so callers can tell it from a type
        // number.
        EXPECT_EQ(dlg.result(), QStringLiteral("*"));
    }
}

TEST_F(TypeAdd, ATypeFiledMeanwhileIsRefusedAndReopeningProposesTheNext) {
    for (int n = 1; n <= 5; ++n) type(5, n);
    AssetTypeQuickAdd dlg(session, *srubro, 5, "EQUIPOS");
    dlg.show();
    EXPECT_EQ(dlg.proposedCode(), 6);
    // Filed after the dialog proposed 6, so only a fresh look at the table when OK is pressed can
    // find the clash.
    type(5, 6);  // another workstation
    dlg.nameBox()->setText("SILLAS");
    dlg.okButton()->click();
    EXPECT_EQ(msg.lastShown(), QStringLiteral("Código  ya existente "));
    EXPECT_TRUE(dlg.isVisible());
    dlg.cancelButton()->click();
    AssetTypeQuickAdd again(session, *srubro, 5, "EQUIPOS");
    // The number is worked out when a dialog is built; the refused one is not renumbered, but a
    // new one sees type 6 and proposes 7.
    EXPECT_EQ(again.proposedCode(), 7);
}

TEST_F(TypeAdd, AcceptedTypeByNameRefillsTheTypeList) {
    type(5, 1);
    // A row of another category, which must affect neither the new number nor the refilled list.
    type(6, 1);
    auto typeList = copyOf("AF_SRUBRO");
    // The call below blocks in the dialog's own event loop, so the steps are queued beforehand and
    // run once it is up. An assertion in here leaves only the lambda, not the test.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<AssetTypeQuickAdd*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->categoryBox()->text(), QStringLiteral("EQUIPOS DE COMPUTACION"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("KELDORA       MODULO : Activos Fijos"));
        // Closing the window must be ignored; the dialog ends through its buttons.
        d->close();  // no close box
        EXPECT_TRUE(d->isVisible());
        d->nameBox()->setText("  Impresoras ");
        d->okButton()->click();
    });
    const QString result = dialogs::af_asrubro(session, *srubro, 5, "  EQUIPOS DE COMPUTACION ",
                                               &typeList->table());
    EXPECT_EQ(result, QStringLiteral("2"));
    // The new number is returned and also left in the session.
    EXPECT_EQ(session.cod_cta_, QStringLiteral("2"));
    EXPECT_EQ(msg.lastShown(), QStringLiteral("Datos ingresados  "));
    // The new row: the type name as typed, the category name trimmed.
    const data::Record r = srubro->read(srubro->scan().back());
    EXPECT_EQ(r.num("NO_RUBRO"), Decimal(5));
    EXPECT_EQ(r.num("NO_SRUBRO"), Decimal(2));
    // The leading blanks stay as typed; the trailing one is not part of the value read back.
    EXPECT_EQ(r.str("NOM_SRUBRO"), QStringLiteral("  Impresoras"));
    EXPECT_EQ(r.str("NOM_RUBRO"), QStringLiteral("EQUIPOS DE COMPUTACION"));
    // The type list holds the category's types as they were at opening.
    EXPECT_EQ(typeList->table().scan().size(), 1u);
}

TEST_F(TypeAdd, ACategoryWithNoTypeNumberLeftIsRefusedBeforeTheDialogOpens) {
    // The highest number is already the four-digit maximum, so the next would be 10000.
    type(6, 9999);
    bool opened = false;
    // A guard: if the dialog did open, this notes it and cancels it, so the test fails instead of
    // hanging.
    QTimer::singleShot(0, [&] {
        if (auto* d = qobject_cast<AssetTypeQuickAdd*>(QApplication::activeModalWidget())) {
            opened = true;
            d->cancelButton()->click();
        }
    });
    const QString result = dialogs::af_asrubro(session, *srubro, 6, "VEHICULOS", nullptr);
    // No event loop has to run during a refusal, so the queued timer may still be waiting. It is
    // run here, while the local flag it writes to still exists.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(result, QStringLiteral("*"));
    EXPECT_EQ(msg.lastShown(), QStringLiteral("El Código 10000 excede el máximo de 9999 que admite el "
                                              "registro de activos. No se puede adicionar "));
    EXPECT_EQ(srubro->scan().size(), 1u);
}

}  // namespace
