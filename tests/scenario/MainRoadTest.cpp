// The main road of a year, driven through the real screens as a user drives
// them: keys typed into the boxes, the focus moved with Tab and clicks (so
// every box left runs its own check), buttons pressed, the message boxes
// answered from a script, and a second workstation on the same year folder.
// After each step the stored rows are read back from the tables.
//
// One test: each step works on what the steps before it stored. A failure
// names its step ("step 3 ..." in the trace); a step that cannot go on
// stops the road there.

#include "Template.h"
#include "assets/AdditionScreen.h"
#include "assets/DisposalScreen.h"
#include "assets/ModifyScreen.h"
#include "assets/FormDialogs.h"
#include "catalogs/CatalogRules.h"
#include "catalogs/CategoryScreen.h"
#include "catalogs/FlatScreen.h"
#include "catalogs/HierarchyRules.h"
#include "catalogs/HierarchyScreen.h"
#include "data/Table.h"
#include "inventory/Fixture.h"
#include "inventory/InventoryScreen.h"
#include "launcher/Company.h"
#include "launcher/Register.h"
#include "reports/ReportScreen.h"
#include "shell/Desktop.h"
#include "shell/Keyboard.h"
#include "shell/Login.h"
#include "shell/MainMenu.h"
#include "shell/Messages.h"
#include "shell/Startup.h"
#include "shell/UserScreens.h"
#include "support/Desk.h"
#include "support/Hands.h"
#include "support/PdfShelf.h"
#include "support/TestSupport.h"
#include "transfers/TransferScreen.h"
#include "transfers/TransfersFixture.h"
#include "valuation/ClosingScreen.h"
#include "valuation/OpeningScreen.h"
#include "valuation/RunScreen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>

namespace {

using assets::Catalog;
using data::Decimal;
using data::Record;
using data::Table;
using testsupport::Hands;
using testsupport::settle;
using testsupport::WhenModal;

// Amounts go in as decimal text, so an expected figure such as 850.50 does not pass through a
// binary double before it is compared with a stored one.
Decimal dec(const char* s) { return Decimal::fromString(QString::fromLatin1(s)); }

// The asset form's pickers answer from a script (a list choice is a choice
// of a code); the quick-adds open the program's own dialogs, which the step
// fills in through their boxes.
struct FormScript : assets::FormDialogs {
    explicit FormScript(shell::Session& s) : real(s) {}
    // One queue of codes for each catalog. A step assigns the whole queue just before it presses
    // the picker, which also throws away answers left from an earlier press. A catalog that was
    // not scripted gets an empty queue through operator[] and so falls to the "*" answer.
    std::map<Catalog, std::deque<QString>> picks;
    std::deque<QString> pictures;
    assets::QtFormDialogs real;
    // Takes the next scripted answer off the front. An empty queue answers "*" instead of reading
    // from an empty deque, so pressing a picker more often than was scripted shows up later as a
    // wrong value in the form and does not crash the test.
    static QString next(std::deque<QString>& q) {
        if (q.empty()) return QStringLiteral("*");
        QString r = q.front();
        q.pop_front();
        return r;
    }
    QString pick(Catalog c, const assets::DialogContext&, assets::FormTables&, QWidget*) override {
        return next(picks[c]);
    }
    // This goes to the real dialog, which runs inside the button press that asked for it. A step
    // therefore has to arm a WhenModal before it presses the button, or nobody would answer the
    // dialog.
    QString quickAdd(Catalog c, const assets::DialogContext& ctx, assets::FormTables& t, QWidget* parent) override {
        return real.quickAdd(c, ctx, t, parent);
    }
    // The calendar reports that nothing was chosen, because the steps type dates into the boxes as
    // digits, for example 15012026 for 15 January 2026.
    bool calendar(int, int, QDate&, QWidget*) override { return false; }
    QString oneDate(bool, Table&, const QDate&, const Decimal&, QWidget*) override { return QStringLiteral("*"); }
    QString pictureFile(const QString&, QWidget*) override { return next(pictures); }
    void showPicture(const QString&, QWidget*) override {}
};

// One workstation: a session over the year folder, its messenger and menu.
struct Workstation : testsupport::Desk {
    // Both company name fields are filled by hand, since a workstation made here does not pass
    // through the login. The category report printed in step 4 is expected to begin with this same
    // name.
    Workstation(const QString& year, const QString& root) : testsupport::Desk(year, root) {
        session.empresa_ = session.diario1 = QStringLiteral("COMERCIAL ANDINA S.R.L.");
    }
};

// The rows of one asset in the three tables an addition writes.
const char* const kAssetTables[] = {"AF_ITEMS", "AF_ALTAS", "AF_RECEP"};

// Holds what the steps share: the installation folder, the year folder, the two workstations on it
// and the documents printed so far. The helpers read the tables through `year`, so they are of use
// once step 1 has set it, and they go on reading 2026 after step 8 has made 2027.
class MainRoad : public ::testing::Test {
protected:
    // Makes an installation that has no company yet. `year`, `desk` and `other` stay empty until
    // step 1 creates the first company. A failed assertion here keeps GoogleTest from running the
    // test body at all.
    void SetUp() override {
        root = parent.file(QStringLiteral("VOLMINAR"));
        const QString error = install::makeInstallation(root, QStringLiteral("ADMIN"), QStringLiteral("X1"),
                                                        testsupport::sourceDir() + QStringLiteral("/install/bmp"));
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    // A step that stopped halfway may leave screens open. They are hidden and not closed: hide()
    // sends no close event, so no screen gets the chance to ask a question that has no scripted
    // answer.
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets()) w->hide();
        settle();
    }

    // Runs one step of the road under its name (every failure in it says
    // "step <name>"); a fatal failure stops the road after it.
    void step(const char* name, const std::function<void()>& body) {
        SCOPED_TRACE(std::string("step ") + name);
        std::cout << "[   STEP   ] " << name << std::endl;
        // A failed ASSERT inside the body returns from the lambda alone, not from the test. For
        // this reason the failure is looked up after the call, and the test body has to look it up
        // again to leave the road.
        body();
        if (HasFatalFailure()) ADD_FAILURE() << "the road stops at step " << name;
    }

    // --- the stored rows -------------------------------------------------------------------
    std::unique_ptr<Table> open(const QString& table) const { return Table::open(year, table); }
    // Opens the table afresh at each call and closes it on return, so the rows are what the
    // screens have stored by then and not a view kept from earlier. The table must exist, as the
    // result of the open is used at once. Rows come in the order of the scan, on which the checks
    // by position in step 2 depend.
    std::vector<Record> rows(const QString& table) const {
        auto t = open(table);
        std::vector<Record> out;
        for (int rec : t->scan()) out.push_back(t->read(rec));
        return out;
    }
    // The stored code is trimmed before the comparison, so `code` must be passed without blanks
    // around it. All matching rows are returned, which lets a caller tell a missing row from a
    // doubled one by the size.
    std::vector<Record> rowsOf(const QString& table, const QString& code) const {
        std::vector<Record> out;
        for (const Record& r : rows(table))
            if (r.str(QStringLiteral("CNO_CODIGO")).trimmed() == code) out.push_back(r);
        return out;
    }
    // Expects exactly one row. GoogleTest allows no ASSERT in a function that returns a value, so
    // a missing row is reported as an ordinary failure and an empty record is handed back. With
    // duplicates the first row is returned.
    Record item(const QString& code) const {
        auto r = rowsOf(QStringLiteral("AF_ITEMS"), code);
        EXPECT_EQ(r.size(), 1u) << "AF_ITEMS rows of " << code.toStdString();
        return r.empty() ? Record{} : r.front();
    }
    // AF_ITEMS, AF_ALTAS and AF_RECEP rows of one asset.
    std::vector<Record> assetRows(const QString& code) const {
        std::vector<Record> out;
        for (const char* t : kAssetTables) {
            auto r = rowsOf(QString::fromLatin1(t), code);
            EXPECT_EQ(r.size(), 1u) << t << " rows of " << code.toStdString();
            // A missing row is replaced by an empty record, so each table keeps its position in
            // the list. expectSameRows depends on this: it takes index 0 to be AF_ITEMS.
            out.push_back(r.empty() ? Record{} : r.front());
        }
        return out;
    }
    // Every field of `after` as in `before`, the differences named.
    // (A full save names the stored picture by the asset's code in AF_ITEMS.NOM_IMAGEN.)
    static void expectSameRows(const std::vector<Record>& before, const std::vector<Record>& after,
                               const QString& what) {
        ASSERT_EQ(before.size(), after.size()) << what.toStdString();
        for (size_t t = 0; t < before.size(); ++t) {
            // A record without a definition is the placeholder for a missing row. assetRows has
            // already reported it, so the comparison passes over it and does not read fields that
            // are not there.
            if (!before[t].def() || !after[t].def()) continue;
            for (int i = 0; i < before[t].size(); ++i) {
                const QString field = before[t].def()->fields[static_cast<size_t>(i)].name;
                // The exception holds for the first table alone. A field of this name in either of
                // the other two tables would still be compared.
                if (t == 0 && field == QLatin1String("NOM_IMAGEN")) continue;
                EXPECT_TRUE(before[t].at(i) == after[t].at(i))
                    << what.toStdString() << ": " << before[t].def()->name.toStdString() << "."
                    << before[t].def()->fields[static_cast<size_t>(i)].name.toStdString() << " was "
                    << before[t].at(i).toString().toStdString() << ", now " << after[t].at(i).toString().toStdString();
            }
        }
    }
    // Joins the states of the months into one string in which the position is the month. After
    // January is closed it reads SPNNNNNNNNNN: S for the closed month, P for the one now open, N
    // for the ten still to come. Each state is trimmed, so a blank one would shorten the string
    // and fail the comparison.
    QString monthStates() const {
        QString s;
        for (const Record& r : rows(QStringLiteral("AF_CTRLM"))) s += r.str(QStringLiteral("PROCESADO")).trimmed();
        return s;
    }

    // --- the asset screens -----------------------------------------------------------------
    template <class S>
    S* openForm(Workstation& w, FormScript*& script) {
        // The screen is handed out as a raw pointer and leaveForm deletes it. Deletion on close is
        // switched off because leaveForm still asks whether the screen is visible after Salir, and
        // then deletes it itself.
        auto* s = new S(w.context());
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        auto d = std::make_unique<FormScript>(w.session);
        // The screen takes over the script, and the caller keeps a plain pointer for filling the
        // queues. That pointer is good for as long as the screen lives, so it must not be used
        // after leaveForm.
        script = d.get();
        s->setDialogs(std::move(d));
        // Printing is replaced by drawing into the test's PDF shelf, where the steps count the
        // documents and read their text. This is set before start(), so the screen has its
        // scripted dialogs and printer from the first moment.
        s->setPrinter([this](const QString& layout, const print::RowSource& r, const print::Variables& v,
                             print::Output) { return pdfs.render(layout, r, v); });
        EXPECT_TRUE(s->start());
        testsupport::showActive(s);
        return s;
    }
    // Salir, answered Yes.
    void leaveForm(Workstation& w, QWidget* s, Hands& h) {
        // Assigning the list, and not adding to it, drops answers that an earlier action did not
        // use up, so the Yes goes to the question of Salir. On return both the screen and its
        // script are gone, and `h` has to be pointed at another screen before it is used again.
        w.msg.answers = {true};
        h.click(QStringLiteral("Cmd_exit"));
        EXPECT_FALSE(s->isVisible()) << "the screen stays after Salir";
        delete s;
        settle();
    }
    // The description typed, then "Guardar" without the certificate: the
    // addition of `code` must be reported as stored.
    void describeAndSave(Hands& h, Workstation& w, const QString& description, const char* code,
                         const QString& told = QStringLiteral("ACTIVO FIJO  DADO DE ALTA")) {
        h.typeAt(QStringLiteral("txtDescrip"), description);
        w.msg.answers = {false};
        // The log is emptied just before the save, so the comparison below sees what this save
        // said and nothing older. It compares the whole list, so an extra notice fails the step as
        // much as a wrong text does.
        w.msg.entries.clear();
        h.pressAt(QStringLiteral("cmd_save"));
        EXPECT_EQ(w.msg.shown(), std::vector<QString>{told}) << "the save of " << code;
        // The test runs with Enter pressing the button that has the focus. If a save left the
        // focus on a button, the next Enter would press it by accident, so the focus must have
        // moved elsewhere.
        EXPECT_FALSE(qobject_cast<QAbstractButton*>(QApplication::focusWidget()))
            << "after the save of " << code << " the focus is on the button " << h.focusName().toStdString();
    }
    // A new asset type through the quick-add dialog beside the type.
    void quickAddType(Hands& h, const QString& name) {
        {
            // The watcher is armed before the press because the press returns after the dialog has
            // closed, so the boxes must be filled from inside it. The surrounding block ends the
            // watcher before the form is read.
            WhenModal typeAdd([name](QWidget* dlg) {
                testsupport::showActive(dlg);
                Hands q(dlg);
                EXPECT_EQ(q.focusName(), QStringLiteral("txtnom_CCAMPO"));
                q.typeHere(name);
                q.pressAt(QStringLiteral("cmd_ok"));
            });
            h.pressAt(QStringLiteral("Cmd_Asrubro"));
        }
        // Closing the dialog is not enough: the new type must also have been taken over into the
        // form, as if it had been picked from the list.
        EXPECT_EQ(h.text(QStringLiteral("TxtNom_srubro")), name);
    }
    // A category and its type through their pickers.
    void pickCategory(Hands& h, FormScript& d, const char* category, const char* type) {
        // The category is picked before its type, in the order of the form. Each queue is filled
        // right before its own button is pressed.
        d.picks[Catalog::Rubro] = {QString::fromLatin1(category)};
        h.pressAt(QStringLiteral("Cmd_Brubro"));
        d.picks[Catalog::Srubro] = {QString::fromLatin1(type)};
        h.pressAt(QStringLiteral("Cmd_Bsrubro"));
    }
    // The place and people of an asset through the pickers, in screen order.
    void pickPlaceAndPeople(Hands& h, FormScript& d, const char* office = "1") {
        // The codes are those step 2 gave out: office 1 is CONTABILIDAD and 2 is GERENCIA, person
        // 1 is the one with the long name and 2 is ANA LOPEZ. Each catalog gets one answer and has
        // one button in the list below, so the order in which the queues are filled does not
        // matter.
        d.picks[Catalog::Nucleo] = {QStringLiteral("1")};
        d.picks[Catalog::Ugral] = {QStringLiteral("1")};
        d.picks[Catalog::Ubica] = {QString::fromLatin1(office)};
        d.picks[Catalog::Divi] = {QStringLiteral("1")};
        d.picks[Catalog::Finan] = {QStringLiteral("1")};
        d.picks[Catalog::Respo] = {QStringLiteral("1")};
        d.picks[Catalog::RespoA] = {QStringLiteral("2")};
        for (const char* b : {"Cmd_BNucleo", "Cmd_BUgral", "Cmd_Bubica", "Cmd_BDivi", "Cmd_BFinan", "Cmd_Brespo",
                              "Cmd_BrespoA"})
            h.pressAt(QString::fromLatin1(b));
    }
    // Goes to an asset of the shown unit through the go-to panel.
    void goTo(Hands& h, const QString& code) {
        // The code shown afterwards is checked, because a search that found nothing could leave
        // another asset on the form and the following edit would then work on the wrong row.
        h.click(QStringLiteral("cmd_go"));
        h.type(QStringLiteral("TxtCno_codigob"), code);
        h.key(Qt::Key_Return);
        EXPECT_EQ(h.text(QStringLiteral("TxtCno_codigo")).trimmed(), code);
    }

    // The monthly run of `month` through its screen, answered Yes.
    void runMonth(Workstation& w, int month) {
        // A guarded pointer, because the run screen deletes itself when the run has ended. It
        // turns null at that moment, which the check after settle() reads, and deleting a null
        // pointer does nothing.
        QPointer<valuation::RunScreen> s = new valuation::RunScreen(w.context());
        ASSERT_TRUE(s->isReady());
        testsupport::showActive(s);
        Hands h(s);
        h.click(QStringLiteral("opt_mes_%1").arg(month));
        w.msg.entries.clear();
        w.msg.answers = {true};
        h.click(QStringLiteral("cmd_aceptar"));
        EXPECT_EQ(w.msg.lastShown(), QStringLiteral("Proceso de actualizacion y Depreciacion Concluido"))
            << "the run of month " << month;
        settle();
        EXPECT_TRUE(s.isNull()) << "the run screen stays";
        delete s.data();
    }
    // The closing through its screen, answered Yes; the message it ends with.
    QString closeMonth(Workstation& w) {
        // One helper for both outcomes. A closing that succeeds may take its screen away, while a
        // refused one can leave it open, so the guarded pointer is asked each time before the
        // screen is touched.
        QPointer<valuation::ClosingScreen> s = new valuation::ClosingScreen(w.context());
        testsupport::showActive(s);
        s->start();
        Hands h(s);
        w.msg.entries.clear();
        w.msg.answers = {true};
        h.click(QStringLiteral("cmd_aceptar"));
        // The text is copied before anything else happens, because leaving a screen that stayed
        // open may bring up further messages and the caller wants the one about the closing.
        const QString said = w.msg.lastShown();
        settle();
        if (s) {
            // The screen is still there, so it is left through its cancel button with a Yes ready
            // for the question. The pointer may have turned null by the time of the delete, which
            // is then harmless.
            w.msg.answers = {true};
            if (auto* c = s->findChild<QPushButton*>(QStringLiteral("cmd_cancelar")); c && c->isEnabled()) c->click();
            settle();
            delete s.data();
        }
        return said;
    }

    // Declared first and so destroyed last: the workstations below work on folders inside this one
    // and are gone before it is removed.
    testsupport::TempFolder parent;
    // Keeps each document printed in the test. A step notes the number of prints before it presses
    // a button and expects one more afterwards, then reads the last one.
    testsupport::PdfShelf pdfs;
    QString root, year;
    // Two users of the same year folder, each with its own session and messages. Step 1 creates
    // them once the year exists. `other` serves to save an entry between the moment `desk` read
    // the data and the moment it saves.
    std::unique_ptr<Workstation> desk, other;
};

// An amount as the printed documents show it: 26,730.50.
QString shownAmount(const Decimal& d) {
    // Commas are put in from the decimal point leftwards, which leaves the positions still to be
    // visited unmoved. For 1234567.89 the point is at 7: commas go in at 4 and at 1, giving
    // 1,234,567.89. The sign is taken off first, as in -123.45 the point is at 4 and a comma would
    // land at 1, right after the minus. For 123.45 the index starts at 0 and nothing is inserted.
    QString t = d.toString(2);
    const bool negative = t.startsWith(u'-');
    if (negative) t.remove(0, 1);
    for (int i = t.indexOf(u'.') - 3; i > 0; i -= 3) t.insert(i, u',');
    return negative ? QStringLiteral("-") + t : t;
}

// The line of a printed text that holds `mark`, its blanks squeezed.
QString lineWith(const QString& text, const QString& mark) {
    // The first matching line wins, so `mark` must be specific enough. Runs of blanks become one,
    // which lets a caller compare a row of columns with values joined by single blanks. Without a
    // match the result is empty, and the checks on it fail or report the missing line.
    for (const QString& l : text.split(u'\n'))
        if (l.contains(mark)) return l.simplified();
    return {};
}

// A tiny picture file to attach.
QString pictureFile(const QString& folder) {
    // The file type comes from the suffix of the name. Step 3 expects the stored copy to carry the
    // extension in capitals, PNG, and the code of the asset as its name.
    const QString path = QDir(folder).filePath(QStringLiteral("foto-pc.png"));
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    img.save(path);
    return path;
}

TEST_F(MainRoad, FromANewCompanyToItsSecondYear) {
    // As in the running program: what is typed into the boxes comes out in
    // capitals, whatever the keyboard's Caps Lock.
    shell::UpperCaseTyping capitals;
    // Enter presses the button that has the focus.
    shell::EnterPressesButton enterOnButtons;
    const QString longName = QStringLiteral("MARIA DE LOS ANGELES QUISPES MAMANI DE LA TORRE Y SANTA CRUZ");
    // Guards the test's own data: the later check that the name was not cut means something when
    // the name really has the full length.
    ASSERT_EQ(longName.size(), 60);

    step("1 the launcher's rules make the company and its first year; the start-up and the login open it "
         "(a typed rate stored, a proposed rate left alone storing nothing)",
         [&] {
        auto reg = Table::open(root, QStringLiteral("EMPRESAS"));
        launcher::CompanyData data;
        data.name = QStringLiteral("COMERCIAL ANDINA S.R.L.");
        data.city = QStringLiteral("La Paz");
        auto made = launcher::createCompany(root, *reg, data::sleepingWait(), data, launcher::fiscalYear(2026, 1));
        // The result holds either the year that was made or a notice that says why not. The notice
        // is read in the failure message, which GoogleTest evaluates just when the assertion
        // fails, so it is not asked for while the result is a year.
        ASSERT_TRUE(std::holds_alternative<launcher::MadeYear>(made)) << std::get<shell::Notice>(made).text.toStdString();
        const auto& m = std::get<launcher::MadeYear>(made);
        EXPECT_EQ(m.code, QStringLiteral("01"));
        EXPECT_TRUE(m.notices.empty());
        year = m.yearFolder;
        EXPECT_EQ(QDir(year).absolutePath(), QDir(root + QStringLiteral("/01-EMPRE/2026")).absolutePath());
        EXPECT_TRUE(QFile::exists(year + QStringLiteral("/VOLMINAR.EXE")));
        EXPECT_EQ(monthStates(), QStringLiteral("PNNNNNNNNNNN"));
        EXPECT_TRUE(rows(QStringLiteral("CN_TC")).empty());
        // The picture folder lies beside the year folders of the company and not inside one of
        // them. Step 3 looks for the stored picture in this place.
        EXPECT_EQ(rows(QStringLiteral("AF_CODIG")).at(0).str("RUTA_IMAGE").trimmed(),
                  QStringLiteral("\\VOLMINAR\\01-EMPRE\\IMAGEN\\"));
        // A second company whose folder is already there (left by an older
        // installation) is refused, and the folder keeps its tables.
        {
            const QString stale = root + QStringLiteral("/02-EMPRE/2026");
            QDir().mkpath(stale);
            Table::create(stale, *data::findTableDef(QStringLiteral("AF_ITEMS")));
            {
                // The table is open just inside this block, so the row is stored and the handle
                // closed before the second company is attempted over the folder.
                auto items = Table::open(stale, QStringLiteral("AF_ITEMS"));
                Record r = items->blank();
                r.set("CNO_CODIGO", QStringLiteral("VIEJO-1"));
                items->append(r);
            }
            // The first company took 01, so the next one would go to 02, whose folder already
            // exists. Counting the register before and after shows that the refusal came before a
            // row was written there.
            const int registered = reg->recordCount();
            launcher::CompanyData second;
            second.name = QStringLiteral("SEGUNDA EMPRESA");
            second.city = QStringLiteral("Sucre");
            auto refused = launcher::createCompany(root, *reg, data::sleepingWait(), second, launcher::fiscalYear(2026, 1));
            EXPECT_TRUE(std::holds_alternative<shell::Notice>(refused)) << "a company made over an existing folder";
            EXPECT_EQ(reg->recordCount(), registered) << "register rows written for a refused company";
            auto items = Table::open(stale, QStringLiteral("AF_ITEMS"));
            EXPECT_EQ(items->scan().size(), 1u) << "the existing folder's AF_ITEMS was replaced";
        }
        reg.reset();
        desk = std::make_unique<Workstation>(year, root);
        other = std::make_unique<Workstation>(year, root);

        // Two starts of the program with the login: the user, the day and its rates.
        shell::ScreenRegistry registry;
        shell::registerScreens(registry);
        struct Start {
            const char* date;
            const char* typedRate;   // nullptr: the proposal left alone
            const char* typedUfv;
            std::deque<bool> answers;   // to storing a proposed rate
        };
        // The first start types both rates. The second, three days later, types none and answers
        // No when asked whether to store the proposed rate. Together they must leave one row in
        // each rate table.
        const Start starts[] = {{"02012026", "6.96", "2.500200", {}}, {"05012026", nullptr, nullptr, {false}}};
        for (const Start& st : starts) {
            SCOPED_TRACE(st.date);
            shell::RecordingMessenger msg;
            msg.answers = st.answers;
            shell::RunOptions o;
            o.folder = year;
            o.messenger = &msg;
            o.registry = &registry;
            // Ending the process would take the test program down with it, so the call is turned
            // into a failure.
            o.endProcess = [](int) { ADD_FAILURE() << "the process ended"; };
            bool loggedIn = false;
            QString proposed, caption;
            // Called with the program built and before its event loop has done its work. It reads
            // the title and puts off the typing to a timer, because keys and focus need the loop
            // running.
            o.started = [&](shell::RunningProgram& p) {
                caption = p.window.windowTitle();
                auto* login = p.window.findChild<shell::LoginScreen*>();
                ASSERT_NE(login, nullptr);
                // The running program outlives this call; the holder of its parts does not.
                QTimer::singleShot(0, login, [&, login, run = p] {
                    // The login screen is the timer's context object, so this does not run if the
                    // screen is gone by then. The results go into variables of the loop body,
                    // which are still alive because runVolminar has not returned yet.
                    testsupport::showActive(login->window());
                    Hands h(login);
                    h.type(QStringLiteral("fecha"), QString::fromLatin1(st.date));
                    h.tab();
                    // Leaving the date box is what brings up the rate for that day. The proposal
                    // is read before anything is typed over it.
                    proposed = h.text(QStringLiteral("tc"));
                    if (st.typedRate) h.type(QStringLiteral("tc"), QString::fromLatin1(st.typedRate));
                    if (st.typedUfv) h.type(QStringLiteral("ufv"), QString::fromLatin1(st.typedUfv));
                    h.type(QStringLiteral("usuario"), QStringLiteral("ADMIN"));
                    h.type(QStringLiteral("clave"), QStringLiteral("X1"));
                    h.click(QStringLiteral("ingresar"));
                    loggedIn = !run.menu.locked();
                    EXPECT_EQ(run.session.fecha_, QDate::fromString(QString::fromLatin1(st.date), QStringLiteral("ddMMyyyy")));
                    run.context.quit();
                });
            };
            // Returns once the typed login has called quit, so what the lambdas stored can be read
            // from here on.
            EXPECT_EQ(shell::runVolminar(o), 0);
            EXPECT_TRUE(caption.startsWith(QStringLiteral("COMERCIAL ANDINA S.R.L."))) << caption.toStdString();
            EXPECT_TRUE(loggedIn) << "the menu stays locked; messages: " << msg.lastShown().toStdString();
            EXPECT_TRUE(msg.shown().empty()) << msg.lastShown().toStdString();
            if (!st.typedRate) {
                EXPECT_EQ(proposed, QStringLiteral("6.96")) << "the rate of 02/01 proposed";
            }
        }
        const auto tc = rows(QStringLiteral("CN_TC"));
        // Two starts and one row: accepting the proposal in the box without agreeing to store it
        // must write nothing for 5 January.
        EXPECT_EQ(tc.size(), 1u) << "only the typed rate is stored";
        if (!tc.empty()) {
            EXPECT_EQ(tc[0].date("FECHA"), QDate(2026, 1, 2));
            EXPECT_EQ(tc[0].num("TC"), dec("6.96"));
        }
        const auto ufv = rows(QStringLiteral("CN_UFV"));
        EXPECT_EQ(ufv.size(), 1u) << "only the typed UFV is stored";
        if (!ufv.empty()) {
            EXPECT_EQ(ufv[0].num("UFV"), dec("2.5002"));
        }
        EXPECT_EQ(monthStates(), QStringLiteral("PNNNNNNNNNNN"));

        // The rest of the year's rates, as the rate screens would store them.
        auto tcT = open(QStringLiteral("CN_TC"));
        auto ufvT = open(QStringLiteral("CN_UFV"));
        // Covers 31 December 2025 to 31 December 2026, both included, so each day the later steps
        // use has its rates. 2 January is left out because the login has already stored that day,
        // and a second row for it would be a duplicate.
        for (QDate d(2025, 12, 31); d <= QDate(2026, 12, 31); d = d.addDays(1)) {
            if (d == QDate(2026, 1, 2)) continue;
            Record r = tcT->blank();
            r.set("FECHA", d);
            r.set("TC", dec("6.96"));
            tcT->append(r);
            Record u = ufvT->blank();
            u.set("FECHA", d);
            // The UFV rises by 0.0001 a day from 2.5. 2 January is 2 days on and gives 2.5002, the
            // value typed at the login. 15 January is 15 days on and gives 2.5015, which step 3
            // expects to see in the form. Steady growth makes each expected value easy to work out
            // from its date.
            u.set("UFV", Decimal::fromString(QStringLiteral("2.5")) +
                             Decimal::divide(Decimal(QDate(2025, 12, 31).daysTo(d)), Decimal(10000), 6));
            // The same on each row: it is the UFV of the last day before the year, where the
            // series above starts.
            u.set("UFV_GESANT", dec("2.500000"));
            ufvT->append(u);
        }
    });
    // A failed assertion inside a step leaves just its lambda. Without this check the next step
    // would work on rows that were never stored and bury the real failure under others.
    if (HasFatalFailure()) return;

    step("2 catalogs: a unit, a city, a building, offices, persons (one of 60 characters), a division, a project, "
         "a category; the person's position edited alone keeps the name whole",
         [&] {
        // Each catalog entered from the keyboard alone: Tab to "Adicionar",
        // Enter, the boxes with Tab between them, Enter in the last box; after
        // each save the focus is back in the list, where no keystroke presses
        // a button.
        auto flat = [&](const catalogs::FlatCatalog& c, const std::vector<std::pair<QString, QString>>& entries) {
            auto* s = new catalogs::FlatScreen(desk->context(), c);
            s->setAttribute(Qt::WA_DeleteOnClose, false);
            ASSERT_TRUE(s->start());
            testsupport::showActive(s);
            Hands h(s);
            for (const auto& [name, position] : entries) {
                // Checked before each entry, so from the second one on it shows that the save
                // before it gave the focus back to the list.
                EXPECT_EQ(h.focusName(), QStringLiteral("Grid1")) << "before " << name.toStdString();
                h.pressAt(QStringLiteral("cmd_add"));
                EXPECT_EQ(h.focusName(), QStringLiteral("txtnom_CCAMPO"));
                h.typeHere(name);
                // Catalogs with a name alone pass an empty position. For persons the second box is
                // filled as well, and Enter is then pressed in that one, since it is the last box
                // that saves.
                if (!position.isEmpty()) {
                    h.tab();
                    EXPECT_EQ(h.focusName(), QStringLiteral("txtnom_CCAMPO1")) << "Tab from the name";
                    h.typeHere(position);
                }
                desk->msg.entries.clear();
                h.enter();
                EXPECT_TRUE(desk->msg.lastShown().contains(QStringLiteral("Datos ingresados")))
                    << name.toStdString() << ": " << desk->msg.lastShown().toStdString();
            }
            EXPECT_EQ(h.focusName(), QStringLiteral("Grid1"));
            h.pressAt(QStringLiteral("Cmd_salir"));
            EXPECT_FALSE(s->isVisible());
            delete s;
            settle();
        };
        flat(catalogs::unitCatalog(), {{QStringLiteral("OFICINA CENTRAL"), {}}});
        flat(catalogs::divisionCatalog(), {{QStringLiteral("ADMINISTRACION"), {}}});
        flat(catalogs::projectCatalog(), {{QStringLiteral("RECURSOS PROPIOS"), {}}});
        flat(catalogs::personCatalog(), {{longName, QStringLiteral("CONTADORA")},
                                          {QStringLiteral("ANA LOPEZ"), QStringLiteral("GERENTE")}});
        // Enters one place at the given depth. `parents` lists the choices from the unit
        // downwards, one for each level above: one for a city, two for a building, three for an
        // office. They must be stored already, so the calls below go from the top of the hierarchy
        // to the bottom.
        auto place = [&](int depth, const std::vector<QString>& parents, const QString& name) {
            auto* s = new catalogs::HierarchyScreen(desk->context(), depth);
            s->setAttribute(Qt::WA_DeleteOnClose, false);
            ASSERT_TRUE(s->start());
            testsupport::showActive(s);
            Hands h(s);
            h.pressAt(QStringLiteral("cmd_add"));
            for (size_t level = 0; level < parents.size(); ++level)
                h.pickAt(catalogs::Hierarchy::comboName(static_cast<int>(level)), parents[level]);
            h.typeAt(QStringLiteral("txtnom_CCAMPO"), name);
            desk->msg.entries.clear();
            h.enter();
            EXPECT_TRUE(desk->msg.lastShown().contains(QStringLiteral("Datos ingresados")))
                << name.toStdString() << ": " << desk->msg.lastShown().toStdString();
            h.pressAt(QStringLiteral("Cmd_salir"));
            delete s;
            settle();
        };
        place(catalogs::Hierarchy::kCity, {QStringLiteral("OFICINA CENTRAL")}, QStringLiteral("LA PAZ"));
        place(catalogs::Hierarchy::kBuilding, {QStringLiteral("OFICINA CENTRAL"), QStringLiteral("LA PAZ")},
              QStringLiteral("EDIFICIO CENTRAL"));
        // The order gives the codes: CONTABILIDAD becomes office 1 and GERENCIA office 2. The
        // pickers of the later steps answer with these numbers.
        for (const char* office : {"CONTABILIDAD", "GERENCIA"})
            place(catalogs::Hierarchy::kOffice,
                  {QStringLiteral("OFICINA CENTRAL"), QStringLiteral("LA PAZ"), QStringLiteral("EDIFICIO CENTRAL")},
                  QString::fromLatin1(office));

        // The person's position alone changed in the editor: Enter on the
        // first row's code opens it.
        {
            auto* s = new catalogs::FlatScreen(desk->context(), catalogs::personCatalog());
            s->setAttribute(Qt::WA_DeleteOnClose, false);
            ASSERT_TRUE(s->start());
            testsupport::showActive(s);
            Hands h(s);
            EXPECT_EQ(h.focusName(), QStringLiteral("Grid1"));
            h.enter();
            // The editor must show all 60 characters before the position is changed. The stored
            // name is compared once more at the end of the step, so a cut while reading or while
            // saving would be seen.
            EXPECT_EQ(h.text(QStringLiteral("txtnom_CCAMPO")), longName);
            h.typeAt(QStringLiteral("txtnom_CCAMPO1"), QStringLiteral("JEFA DE CONTABILIDAD"));
            h.enter();
            EXPECT_TRUE(desk->msg.lastShown().contains(QStringLiteral("Datos modificados"))) << desk->msg.lastShown().toStdString();
            h.pressAt(QStringLiteral("Cmd_salir"));
            delete s;
            settle();
        }

        // A category of its own: ten years, depreciated and revalued (the
        // check boxes ticked with the space bar).
        {
            auto* s = new catalogs::CategoryScreen(desk->context());
            s->setAttribute(Qt::WA_DeleteOnClose, false);
            ASSERT_TRUE(s->start());
            testsupport::showActive(s);
            Hands h(s);
            h.pressAt(QStringLiteral("cmd_add"));
            EXPECT_EQ(h.text(QStringLiteral("txtno_NCAMPO")), QStringLiteral("34")) << "after the template's 33";
            h.typeAt(QStringLiteral("txtnom_CCAMPO"), QStringLiteral("MOBILIARIO DE OFICINA"));
            h.typeAt(QStringLiteral("txtvidautil"), QStringLiteral("10"));
            // The coefficient is filled in when the focus leaves the useful life, so it is read
            // after the Tab and not before.
            h.tab();
            EXPECT_EQ(h.text(QStringLiteral("txtcoeficient")), QStringLiteral("10.00"));
            // The space bar toggles a box. One that is ticked from the start must be left alone,
            // or the key would clear it.
            for (QCheckBox* box : {s->depreciateBox(), s->revalueBox()})
                if (!box->isChecked()) {
                    h.tabTo(box->objectName());
                    h.key(Qt::Key_Space);
                }
            EXPECT_TRUE(s->depreciateBox()->isChecked());
            EXPECT_TRUE(s->revalueBox()->isChecked());
            desk->msg.entries.clear();
            h.pressAt(QStringLiteral("cmd_ok"));
            EXPECT_TRUE(desk->msg.lastShown().contains(QStringLiteral("Datos ingresados"))) << desk->msg.lastShown().toStdString();
            h.pressAt(QStringLiteral("Cmd_salir"));
            delete s;
            settle();
        }

        // The numbers checked here are the answers that the later steps give to the pickers, so a
        // change in how codes are given out shows up here first.
        const auto people = rows(QStringLiteral("AF_RESPO"));
        ASSERT_EQ(people.size(), 2u);
        EXPECT_EQ(people[0].str("NOM_RESPO").trimmed(), longName) << "the long name was cut";
        EXPECT_EQ(people[0].str("CARGO").trimmed(), QStringLiteral("JEFA DE CONTABILIDAD"));
        EXPECT_EQ(people[0].num("NO_RESPO"), Decimal(1));
        EXPECT_EQ(people[1].num("NO_RESPO"), Decimal(2));
        ASSERT_EQ(rows(QStringLiteral("AF_DISTR")).size(), 1u);
        EXPECT_EQ(rows(QStringLiteral("AF_DISTR"))[0].num("NO_DISTR"), Decimal(1));
        const auto offices = rows(QStringLiteral("AF_UBICA"));
        ASSERT_EQ(offices.size(), 2u);
        EXPECT_EQ(offices[1].num("NO_UBICA"), Decimal(2));
        EXPECT_EQ(offices[1].str("NOM_UBICA").trimmed(), QStringLiteral("GERENCIA"));
        EXPECT_EQ(offices[1].num("NO_UGRAL"), Decimal(1));
        // The template brings its own categories, so the new one is looked up by its number and
        // not by position. The flag makes the test fail when it is missing, where the loop alone
        // would pass without having checked anything.
        bool category = false;
        for (const Record& r : rows(QStringLiteral("AF_RUBRO")))
            if (r.num("NO_RUBRO") == Decimal(34)) {
                category = true;
                EXPECT_EQ(r.str("NOM_RUBRO").trimmed(), QStringLiteral("MOBILIARIO DE OFICINA"));
                EXPECT_EQ(r.num("VIDAUTIL"), Decimal(10));
                EXPECT_EQ(r.num("COEFICIENT"), dec("10"));
            }
        EXPECT_TRUE(category) << "the category was not stored";
    });
    if (HasFatalFailure()) return;

    // The picture lies outside the installation, so finding it in the company's picture folder
    // after the save proves that the program made its own copy.
    const QString photo = pictureFile(parent.path());

    step("3 addition: new goods with a picture and a quick-added type, used goods with a condition, "
         "an asset entered in bolivianos and recorded in dollars, a second workstation at the same time",
         [&] {
        // Both addition forms are open at the same time. B presses Adicionar before A has saved,
        // so both propose receipt 1, and the save that comes second has to find another number.
        FormScript* d = nullptr;
        auto* s = openForm<assets::AdditionScreen>(*desk, d);
        Hands h(s);
        FormScript* d2 = nullptr;
        auto* s2 = openForm<assets::AdditionScreen>(*other, d2);
        Hands h2(s2);

        // Workstation A, from the keyboard alone (Tab to a control, then keys
        // and Enter): unit, Adicionar, code, kind, date, amount.
        testsupport::showActive(s);
        EXPECT_EQ(h.focusName(), QStringLiteral("cmbunidad"));
        h.pickHere(QStringLiteral("OFICINA CENTRAL"));
        h.pressAt(QStringLiteral("cmd_add"));
        EXPECT_EQ(h.text(QStringLiteral("txtno_rece")), QStringLiteral("1"));
        EXPECT_EQ(h.focusName(), QStringLiteral("TxtCno_codigo"));
        EXPECT_FALSE(h.enabled(QStringLiteral("cmbunidad"))) << "the unit stays as chosen";
        EXPECT_FALSE(h.at(QStringLiteral("cmbunidad"))->toolTip().isEmpty()) << "and says why";
        // Workstation B presses Adicionar meanwhile: it proposes the same receipt.
        testsupport::showActive(s2);
        h2.pickHere(QStringLiteral("OFICINA CENTRAL"));
        h2.pressAt(QStringLiteral("cmd_add"));
        EXPECT_EQ(h2.text(QStringLiteral("txtno_rece")), QStringLiteral("1"));

        testsupport::showActive(s);
        h.typeHere(QStringLiteral("PC-001"));
        h.pickAt(QStringLiteral("cmbtipo_alta"), QStringLiteral("1-"));
        h.typeAt(QStringLiteral("txtfe_rece"), QStringLiteral("15012026"));
        h.tab();
        // Leaving the date box fetches the rates of that day. 2.501500 is the series of step 1
        // after 15 days.
        EXPECT_EQ(h.text(QStringLiteral("txttasa")), QStringLiteral("6.96"));
        EXPECT_EQ(h.text(QStringLiteral("txtUFV")), QStringLiteral("2.501500"));
        h.typeAt(QStringLiteral("txtval_bs"), QStringLiteral("13920.00"));
        // The category through its picker; its type through the quick-add dialog.
        d->picks[Catalog::Rubro] = {QStringLiteral("14")};
        h.pressAt(QStringLiteral("Cmd_Brubro"));
        EXPECT_EQ(h.text(QStringLiteral("Txtnom_rubro")), QStringLiteral("EQUIPOS DE COMPUTACIÓN"));
        // The life of 48 comes from the category just picked. The used desk later types its own
        // life for the same reason in reverse: picking a category fills this box.
        EXPECT_EQ(h.text(QStringLiteral("txtvidutilm")), QStringLiteral("48"));
        // This is the first type stored, so it gets number 1 in category 14. The chair and the
        // server pick it by that number afterwards.
        quickAddType(h, QStringLiteral("PORTATILES"));
        h.typeAt(QStringLiteral("TxtCNo_placa"), QStringLiteral("PL-100"));
        pickPlaceAndPeople(h, *d);
        EXPECT_EQ(h.text(QStringLiteral("TxtNom_respo")), longName);
        h.typeAt(QStringLiteral("txtDescrip"), QStringLiteral("Computadora portatil 14 pulgadas"));
        d->pictures = {photo};
        h.pressAt(QStringLiteral("Cmd_Bimagen"));
        desk->msg.answers = {false};   // no certificate
        desk->msg.entries.clear();
        h.pressAt(QStringLiteral("cmd_save"));
        EXPECT_EQ(desk->msg.shown(), std::vector<QString>{QStringLiteral("ACTIVO FIJO  DADO DE ALTA")}) << "the save of PC-001";
        {
            const Record pc = item(QStringLiteral("PC-001"));
            EXPECT_EQ(pc.num("VAL_BS"), dec("13920"));
            // 1 stands for an amount in bolivianos. The server is given 2 further down, when it is
            // recorded in dollars.
            EXPECT_EQ(pc.num("MONEDA"), Decimal(1));
            EXPECT_EQ(pc.num("TIPO_ALTA"), Decimal(1));
            EXPECT_EQ(pc.str("ESTADO").trimmed(), QStringLiteral("NUEVO"));
            EXPECT_EQ(pc.str("CNO_PLACA").trimmed(), QStringLiteral("PL-100"));
            EXPECT_EQ(pc.str("DESCRIP").trimmed(), QStringLiteral("COMPUTADORA PORTATIL 14 PULGADAS")) << "typed in small letters";
            EXPECT_EQ(pc.num("NO_SRUBRO"), Decimal(1));
            EXPECT_EQ(pc.date("FE_COMP"), QDate(2026, 1, 15));
            EXPECT_EQ(pc.num("NO_RESPO"), Decimal(1));
            EXPECT_EQ(pc.num("NO_RESPOA"), Decimal(2));
            EXPECT_EQ(pc.str("EXT_IMAGE").trimmed(), QStringLiteral("PNG"));
            EXPECT_TRUE(QFile::exists(QDir(parent.file(QStringLiteral("VOLMINAR/01-EMPRE/IMAGEN")))
                                          .filePath(QStringLiteral("PC-001.PNG"))));
            // Called for the checks inside it: one row in each of the three tables an addition
            // writes. The rows themselves are not needed here.
            assetRows(QStringLiteral("PC-001"));
        }
        EXPECT_EQ(rows(QStringLiteral("AF_SRUBRO")).size(), 1u) << "the quick-added type";
        EXPECT_EQ(item(QStringLiteral("PC-001")).str("CORRE").trimmed(), QStringLiteral("00001"));

        // Workstation B saves its entry (receipt 1 proposed before A saved).
        testsupport::showActive(s2);
        EXPECT_EQ(h2.focusName(), QStringLiteral("TxtCno_codigo"));
        h2.typeHere(QStringLiteral("SIL-001"));
        h2.pickAt(QStringLiteral("cmbtipo_alta"), QStringLiteral("1-"));
        h2.typeAt(QStringLiteral("txtfe_rece"), QStringLiteral("15012026"));
        h2.typeAt(QStringLiteral("txtval_bs"), QStringLiteral("850.50"));
        pickCategory(h2, *d2, "14", "1");
        pickPlaceAndPeople(h2, *d2);
        // B is told that its receipt number was taken meanwhile.
        describeAndSave(h2, *other, QStringLiteral("Silla ergonomica"), "SIL-001",
                        QStringLiteral("ACTIVO FIJO  DADO DE ALTA\n\nEl Nº de recepción 1 fue tomado por otra "
                                       "estación de trabajo: el activo se guardó con el Nº 2"));
        {
            const auto receipts = rows(QStringLiteral("AF_RECEP"));
            // Two rows with different numbers show that B neither overwrote A's receipt nor shared
            // it.
            ASSERT_EQ(receipts.size(), 2u);
            EXPECT_NE(receipts[0].num("NO_RECE"), receipts[1].num("NO_RECE")) << "two additions with one receipt";
            EXPECT_EQ(item(QStringLiteral("SIL-001")).num("VAL_BS"), dec("850.50"));
        }

        // A: used goods in a condition, entered in bolivianos ($us is refused at the addition).
        testsupport::showActive(s);
        h.pressAt(QStringLiteral("cmd_add"));
        EXPECT_EQ(h.focusName(), QStringLiteral("TxtCno_codigo"));
        h.typeHere(QStringLiteral("ESC-001"));
        h.pickAt(QStringLiteral("cmbtipo_alta"), QStringLiteral("2-"));
        // The box for the depreciation opens up when the kind of addition is left, so the Tab has
        // to come before the check.
        h.tab();
        EXPECT_TRUE(h.enabled(QStringLiteral("txtda_bs"))) << "used goods: the depreciation is typed";
        h.typeAt(QStringLiteral("txtfe_rece"), QStringLiteral("20012026"));
        h.typeAt(QStringLiteral("txtval_bs"), QStringLiteral("5000.00"));
        // The figures fit together: 36 months left of 48 means a quarter of the life is used, and
        // 1250 is a quarter of 5000.
        h.typeAt(QStringLiteral("txtda_bs"), QStringLiteral("1250.00"));
        d->picks[Catalog::Rubro] = {QStringLiteral("34")};   // the category of the catalogs step
        h.pressAt(QStringLiteral("Cmd_Brubro"));
        EXPECT_EQ(h.text(QStringLiteral("Txtnom_rubro")), QStringLiteral("MOBILIARIO DE OFICINA"));
        quickAddType(h, QStringLiteral("ESCRITORIOS"));
        // Typed after the category is picked, because the picker fills in the life of the category
        // and would replace the 48. The category here is the one of ten years made in step 2.
        h.typeAt(QStringLiteral("txtvidutilm"), QStringLiteral("48"));
        h.typeAt(QStringLiteral("txtvidrestm_h"), QStringLiteral("36"));
        h.pickAt(QStringLiteral("Cmb_estado"), QStringLiteral("REGULAR"));
        h.tab();
        EXPECT_EQ(h.text(QStringLiteral("TxtEstado")), QStringLiteral("REGULAR"));
        // Office 2 is GERENCIA, and this is the one asset placed there. Step 6 relies on that when
        // it lists the office and expects a single row.
        pickPlaceAndPeople(h, *d, "2");
        describeAndSave(h, *desk, QStringLiteral("Escritorio usado de madera"), "ESC-001");
        {
            const Record esc = item(QStringLiteral("ESC-001"));
            EXPECT_EQ(esc.num("TIPO_ALTA"), Decimal(2));
            EXPECT_EQ(esc.str("ESTADO").trimmed(), QStringLiteral("REGULAR"));
            EXPECT_EQ(esc.num("DA_BS"), dec("1250"));
            EXPECT_EQ(esc.num("VIDRESTM_H"), Decimal(36));
        }

        h.pressAt(QStringLiteral("cmd_add"));
        h.typeHere(QStringLiteral("USD-001"));
        h.pickAt(QStringLiteral("cmbtipo_alta"), QStringLiteral("1-"));
        h.typeAt(QStringLiteral("txtfe_rece"), QStringLiteral("20012026"));
        desk->msg.entries.clear();
        // The currency is refused when the list is left, not when it is chosen, so the message is
        // looked for after the Tab. The focus must stay in the list for the next pick to reach it.
        h.pickAt(QStringLiteral("cmbmoneda"), QStringLiteral("$us"));
        h.tab();
        EXPECT_EQ(desk->msg.lastShown(), QStringLiteral("Debe seleccionar moneda bolivianos"));
        EXPECT_EQ(h.focusName(), QStringLiteral("cmbmoneda")) << "the focus stays in the currency list";
        h.pickHere(QStringLiteral("Bs."));
        // At 6.96 this is exactly 1000 dollars, the amount that is written into the dollar fields
        // of the same asset below.
        h.typeAt(QStringLiteral("txtval_bs"), QStringLiteral("6960.00"));
        pickCategory(h, *d, "14", "1");
        pickPlaceAndPeople(h, *d);
        describeAndSave(h, *desk, QStringLiteral("Servidor importado"), "USD-001");
        leaveForm(*desk, s, h);
        testsupport::showActive(s2);
        leaveForm(*other, s2, h2);
        ASSERT_EQ(rows(QStringLiteral("AF_ITEMS")).size(), 4u);

        // The screens enter bolivianos only; the server is recorded in dollars
        // as the register of an earlier year holds such purchases.
        for (const char* t : kAssetTables) {
            auto tt = open(QString::fromLatin1(t));
            for (int rec : tt->scan())
                if (tt->read(rec).str(QStringLiteral("CNO_CODIGO")).trimmed() == QLatin1String("USD-001")) {
                    // Written straight into the tables, on the rows the screen has stored. The
                    // bolivianos amount is left as it was, so the asset now holds both amounts at
                    // the rate of 6.96.
                    std::vector<std::pair<QString, data::Value>> f = {{"MONEDA", 2}, {"VAL_SUS", dec("1000.00")}};
                    // The initial value in dollars goes to AF_ITEMS and AF_ALTAS. For AF_RECEP the
                    // two fields above are enough.
                    if (QLatin1String(t) != QLatin1String("AF_RECEP")) f.push_back({"VALORINIS", dec("1000.00")});
                    tt->replace(rec, f);
                }
        }
    });
    if (HasFatalFailure()) return;

    const QStringList assetsOfJanuary = {QStringLiteral("ESC-001"), QStringLiteral("PC-001"), QStringLiteral("SIL-001"),
                                         QStringLiteral("USD-001")};

    step("5a modification with no change in the month of the additions: every stored field kept "
         "(the dollar asset still in dollars, the condition kept); another workstation's change not overwritten",
         [&] {
        FormScript* d = nullptr;
        assets::ModifyScreen* s = nullptr;
        Hands h;
        // Leaves the current form, if there is one, and opens a new one. `h` is pointed at the new
        // screen because the old one has been deleted, and the unit is chosen again since each
        // form starts without it. On the first call `s` is null and there is nothing to leave.
        auto reopen = [&] {
            if (s) leaveForm(*desk, s, h);
            s = openForm<assets::ModifyScreen>(*desk, d);
            h.on(s);
            h.choose(QStringLiteral("cmbunidad"), QStringLiteral("OFICINA CENTRAL"));
        };
        reopen();
        for (const QString& code : assetsOfJanuary) {
            SCOPED_TRACE(code.toStdString());
            // Taken from the tables before the form opens the asset, so a field that the form
            // changes by loading and saving it is found by the comparison after the save.
            const auto before = assetRows(code);
            goTo(h, code);
            h.click(QStringLiteral("Cmd_edit"));
            EXPECT_EQ(h.focusName(), QStringLiteral("cmbtipo_alta")) << "Editar puts the focus in the type of addition";
            // Tab through every box of the form, then Guardar.
            desk->msg.entries.clear();
            // On the way the focus leaves each box in between, and each runs its own check. None
            // of them may complain about or alter data that was valid when it was stored, which
            // matters most for the dollar asset and the used one.
            h.tabTo(QStringLiteral("Cmd_BNucleo"));
            EXPECT_TRUE(desk->msg.shown().empty())
                << "passing through the boxes brought up: " << desk->msg.lastShown().toStdString();
            EXPECT_EQ(h.text(QStringLiteral("TxtEstado")).trimmed(), before[0].str("ESTADO").trimmed())
                << "the condition shown after passing through the boxes";
            desk->msg.answers = {false};
            h.click(QStringLiteral("cmd_save"));
            EXPECT_EQ(desk->msg.lastShown(), QStringLiteral("ACTIVO FIJO  MODIFICADO"));
            expectSameRows(before, assetRows(code), code);
            // When the save was refused, the form is still busy with this asset and the next
            // search would fail as well. Starting afresh keeps one faulty asset from spoiling the
            // checks of the others.
            if (desk->msg.lastShown() != QLatin1String("ACTIVO FIJO  MODIFICADO")) reopen();   // the user gives up
        }
        EXPECT_EQ(item(QStringLiteral("USD-001")).num("MONEDA"), Decimal(2));
        EXPECT_EQ(item(QStringLiteral("ESC-001")).str("ESTADO").trimmed(), QStringLiteral("REGULAR"));

        // Both workstations edit PC-001; B sets the plate and saves first.
        goTo(h, QStringLiteral("PC-001"));
        h.click(QStringLiteral("Cmd_edit"));
        // A now holds the asset as it was before B's change, with its focus well inside the form.
        // This is the state in which a save could put the old plate back.
        h.tab(3);
        FormScript* d2 = nullptr;
        auto* s2 = openForm<assets::ModifyScreen>(*other, d2);
        Hands h2(s2);
        h2.choose(QStringLiteral("cmbunidad"), QStringLiteral("OFICINA CENTRAL"));
        goTo(h2, QStringLiteral("PC-001"));
        h2.click(QStringLiteral("Cmd_edit"));
        h2.type(QStringLiteral("TxtCNo_placa"), QStringLiteral("PL-777"));
        h2.tab();
        other->msg.answers = {false};
        h2.click(QStringLiteral("cmd_save"));
        EXPECT_EQ(other->msg.lastShown(), QStringLiteral("ACTIVO FIJO  MODIFICADO"));
        EXPECT_EQ(item(QStringLiteral("PC-001")).str("CNO_PLACA").trimmed(), QStringLiteral("PL-777"));
        leaveForm(*other, s2, h2);
        // A saves its unchanged form: refused, B's plate stays and is shown.
        testsupport::showActive(s);
        desk->msg.entries.clear();
        // The answer is there for the certificate question, as in an ordinary save. The form must
        // refuse because the stored row is no longer the one it was loaded from.
        desk->msg.answers = {false};
        h.click(QStringLiteral("cmd_save"));
        EXPECT_TRUE(desk->msg.lastShown().contains(QStringLiteral("fue modificado en otra estación")))
            << "A's save said: " << desk->msg.lastShown().toStdString();
        EXPECT_EQ(item(QStringLiteral("PC-001")).str("CNO_PLACA").trimmed(), QStringLiteral("PL-777"))
            << "another workstation's change was overwritten";
        for (const auto& r : rowsOf(QStringLiteral("AF_ALTAS"), QStringLiteral("PC-001")))
            EXPECT_EQ(r.str("CNO_PLACA").trimmed(), QStringLiteral("PL-777"));
        leaveForm(*desk, s, h);
    });
    // This comes after 5a because the closing in this step ends the time in which January's
    // additions can be changed in full: 5b finds the same assets open for their description alone.
    step("4 the monthly run of January, the valuation report to PDF, the closing, February's run", [&] {
        runMonth(*desk, 1);
        const auto january = rows(QStringLiteral("AF_ITEMM"));
        ASSERT_EQ(january.size(), 4u) << "one valuation row per asset";
        // The sum over the rows is compared with the third total of the report further down, which
        // ties the printed grand total to the stored rows.
        Decimal total(0);
        for (const Record& r : january) {
            EXPECT_EQ(r.num("NO_MES"), Decimal(1));
            total = total + r.num("VALORINIA");
        }
        // The run writes values but moves no month: January stays the open one until the closing.
        EXPECT_EQ(monthStates(), QStringLiteral("PNNNNNNNNNNN"));

        // The report by category of January, every category, to PDF.
        const reports::ReportOutputs saved = reports::reportOutputs();
        // The outputs are shared by the report screens and not owned by one of them, so a copy is
        // kept and put back after the report. The replacement refers to this test and must not
        // stay behind once the test has ended.
        reports::reportOutputs().print = [this](const print::Report& r, const print::RowSource& rows, QWidget*) {
            return pdfs.render(r, rows);
        };
        {
            QPointer<reports::ReportScreen> r = new reports::ReportScreen(desk->context(),
                                                                          reports::screenSpec(reports::ReportId::Category));
            ASSERT_TRUE(r->start());
            testsupport::showActive(r);
            Hands h(r);
            h.choose(QStringLiteral("cmbnom_mes"), QStringLiteral("Enero"));
            h.choose(QStringLiteral("cmbnom_distr"), QStringLiteral("OFICINA CENTRAL"));
            h.choose(QStringLiteral("cmbnom_rubro"), QStringLiteral(">>TODOS<<"));
            const size_t before = pdfs.prints.size();
            desk->msg.entries.clear();
            h.click(QStringLiteral("CMD_NO_EXCEL"));
            EXPECT_TRUE(desk->msg.shown().empty()) << desk->msg.lastShown().toStdString();
            ASSERT_EQ(pdfs.prints.size(), before + 1) << "no report printed";
            // Each asset's line and the grand total hold the valuation rows' figures.
            const QString text = pdfs.prints.back().text;
            EXPECT_TRUE(text.startsWith(QStringLiteral("COMERCIAL ANDINA S.R.L."))) << text.left(200).toStdString();
            // In the order in which the report prints them, because their sums are joined into one
            // string and compared with the end of the total line. Index 2 is VALORINIA, the column
            // summed separately above.
            const char* const columns[] = {"VALORINI", "AVALORINI", "VALORINIA", "DEPACUM", "ADEPACUM",
                                           "DEPGEST", "TDEPACUM", "RESIDUAL"};
            QStringList totals;
            for (const char* f : columns) {
                Decimal sum(0);
                for (const Record& r : january) sum = sum + r.num(QString::fromLatin1(f));
                totals << shownAmount(sum);
            }
            EXPECT_TRUE(lineWith(text, QStringLiteral("TOTAL GENERAL")).endsWith(totals.join(u' ')))
                << "the grand total " << lineWith(text, QStringLiteral("TOTAL GENERAL")).toStdString()
                << "\nthe rows' sums " << totals.join(u' ').toStdString();
            EXPECT_EQ(totals[2], shownAmount(total));
            for (const Record& r : january) {
                const QString code = r.str("CNO_CODIGO").trimmed();
                // The blank after the code keeps a longer code that begins with the same
                // characters from matching.
                const QString line = lineWith(text, code + u' ');
                EXPECT_TRUE(line.contains(shownAmount(r.num("VALORINIA"))) && line.contains(shownAmount(r.num("RESIDUAL"))))
                    << code.toStdString() << ": " << line.toStdString();
            }
            EXPECT_TRUE(lineWith(text, QStringLiteral("TOTAL GENERAL")).startsWith(QStringLiteral("Nº Items: 4")));
            // Three assets are in category 14 and the desk is in 34, so the report must break into
            // groups and give the second one its own total.
            EXPECT_FALSE(lineWith(text, QStringLiteral("TOTAL MOBILIARIO DE OFICINA")).isEmpty()) << "two categories, two totals";
            delete r.data();
        }
        reports::reportOutputs() = saved;

        EXPECT_EQ(closeMonth(*desk), QStringLiteral("Se realizó el Proceso de cierre al mes de  ENERO"));
        EXPECT_EQ(monthStates(), QStringLiteral("SPNNNNNNNNNN"));
        runMonth(*desk, 2);
        int february = 0;
        // The table now holds the rows of January as well, so the month is counted and not the
        // whole table. Adding the result of the comparison adds one for each match.
        for (const Record& r : rows(QStringLiteral("AF_ITEMM"))) february += r.num("NO_MES") == Decimal(2);
        EXPECT_EQ(february, 4);
    });
    if (HasFatalFailure()) return;

    // (The descriptions are typed in small letters; the boxes write capitals.)
    step("5b modification in February: no change keeps every field, a real change, the closing refuses until "
         "the month is run again",
         [&] {
        FormScript* d = nullptr;
        auto* s = openForm<assets::ModifyScreen>(*desk, d);
        Hands h(s);
        h.choose(QStringLiteral("cmbunidad"), QStringLiteral("OFICINA CENTRAL"));
        for (const QString& code : assetsOfJanuary) {
            SCOPED_TRACE(code.toStdString());
            // The same check as in 5a, now on the short way of saving that is left to an asset of
            // a closed month. A save of the description must not touch any other field.
            const auto before = assetRows(code);
            goTo(h, code);
            h.click(QStringLiteral("Cmd_edit"));
            EXPECT_EQ(h.focusName(), QStringLiteral("txtDescrip")) << "a closed month holds it: the description only";
            h.tab();
            desk->msg.entries.clear();
            h.click(QStringLiteral("cmd_save"));
            // The message carries an addition that the one in 5a lacks, which shows that this save
            // took the way for the description alone.
            EXPECT_EQ(desk->msg.lastShown(), QStringLiteral("ACTIVO FIJO  MODIFICADO (Descripcion)"));
            expectSameRows(before, assetRows(code), code);
        }
        goTo(h, QStringLiteral("PC-001"));
        h.click(QStringLiteral("Cmd_edit"));
        h.type(QStringLiteral("txtDescrip"), QStringLiteral("Computadora portatil 14 pulgadas con maletin"));
        h.tab();
        h.click(QStringLiteral("cmd_save"));
        EXPECT_EQ(item(QStringLiteral("PC-001")).str("DESCRIP").trimmed(),
                  QStringLiteral("COMPUTADORA PORTATIL 14 PULGADAS CON MALETIN"));
        // The addition row must follow the change too, or the register and the table of additions
        // would describe one asset in two ways.
        EXPECT_EQ(rowsOf(QStringLiteral("AF_ALTAS"), QStringLiteral("PC-001")).at(0).str("DESCRIP").trimmed(),
                  QStringLiteral("COMPUTADORA PORTATIL 14 PULGADAS CON MALETIN"));
        leaveForm(*desk, s, h);

        // February was valued before the description changed, so its valuation row is out of date.
        // The closing must notice this, name the asset and leave the month open. Running the month
        // again brings the row up to date.
        const QString refused = closeMonth(*desk);
        EXPECT_TRUE(refused.contains(QStringLiteral("PC-001")) &&
                    refused.contains(QStringLiteral("Debe Actualizar y Depreciar nuevamente el mes")))
            << "the closing said: " << refused.toStdString();
        EXPECT_EQ(monthStates(), QStringLiteral("SPNNNNNNNNNN"));
        runMonth(*desk, 2);
        // January's row of the same asset comes along too and is passed over, since it belongs to
        // a closed month.
        for (const Record& r : rowsOf(QStringLiteral("AF_ITEMM"), QStringLiteral("PC-001")))
            if (r.num("NO_MES") == Decimal(2)) {
                EXPECT_EQ(r.str("DESCRIP").trimmed(), QStringLiteral("COMPUTADORA PORTATIL 14 PULGADAS CON MALETIN"));
            }
    });
    if (HasFatalFailure()) return;

    step("6 a transfer and a disposal with their documents to PDF, every value whole; the closing keeps the transfer",
         [&] {
        // ESC-001 moves from GERENCIA (held by the person of the long name) to CONTABILIDAD, to ANA LOPEZ.
        {
            transfers::TransferScreen t(desk->context(), transfers::TransferScreen::Mode::Transfer);
            // The screen lives on the stack, so deletion on close must be off: closing it would
            // otherwise delete an object that was never allocated with new.
            t.setAttribute(Qt::WA_DeleteOnClose, false);
            auto dd = std::make_unique<transfers::test::ScriptedDialogs>();
            auto* script = dd.get();
            t.setDialogs(std::move(dd));
            t.setPrinter([this](const QString& layout, const print::RowSource& r, const print::Variables& v) {
                return pdfs.render(layout, r, v);
            });
            ASSERT_TRUE(t.start());
            testsupport::showActive(&t);
            Hands h(&t);
            h.choose(QStringLiteral("cmbunidad"), QStringLiteral("OFICINA CENTRAL"));
            h.type(QStringLiteral("txtfe_trans"), QStringLiteral("16022026"));
            // One answer for each button below, in the same order. The first four choose where the
            // asset is: office 2, GERENCIA, and person 1. The next three choose the new place,
            // office 1. The last two, for Image4 and Cmd_respoA, name person 2. Changing the order
            // of one list means changing the other.
            script->answers = {"1", "1", "2", "1", "1", "1", "1", "2", "2"};
            for (const char* b : {"Cmd_Nucleo", "Cmd_Ugral", "Cmd_ubica", "Cmd_respo", "Cmd_NucleoD", "Cmd_UgralD",
                                  "Cmd_ubicaD", "Image4", "Cmd_respoA"})
                h.click(QString::fromLatin1(b));
            EXPECT_EQ(h.text(QStringLiteral("TxtNom_respo")), longName);
            desk->msg.entries.clear();
            h.click(QStringLiteral("CMD_MUESTRA"));
            EXPECT_TRUE(desk->msg.shown().empty()) << desk->msg.lastShown().toStdString();
            auto* grid = h.at<QTableWidget>(QStringLiteral("Grid1"));
            ASSERT_NE(grid, nullptr);
            // Fatal, because the lines below read the cells of the first row.
            ASSERT_EQ(grid->rowCount(), 1) << "ESC-001 is the one asset at GERENCIA";
            EXPECT_EQ(grid->item(0, 0)->text().trimmed(), QStringLiteral("ESC-001"));
            grid->item(0, 3)->setCheckState(Qt::Checked);
            desk->msg.answers = {true, true};   // transfer, then its document
            const size_t printed = pdfs.prints.size();
            h.click(QStringLiteral("Cmd_Ok"));
            EXPECT_EQ(desk->msg.shown().back(), QStringLiteral("Datos Trasferidos "));
            ASSERT_EQ(pdfs.prints.size(), printed + 1) << "no transfer document";
            const QString doc = pdfs.prints.back().flow;
            for (const QString& whole : {longName, QStringLiteral("ANA LOPEZ"), QStringLiteral("ESCRITORIO USADO DE MADERA"),
                                         QStringLiteral("GERENCIA"), QStringLiteral("CONTABILIDAD"), QStringLiteral("5,000.00")})
                EXPECT_TRUE(doc.contains(whole)) << "the transfer document lacks " << whole.toStdString() << "\n"
                                                 << doc.toStdString();
        }
        const Record moved = item(QStringLiteral("ESC-001"));
        // The register itself must hold the new place and person, and the transfer has its own row
        // beside it, so the move can be traced.
        EXPECT_EQ(moved.num("NO_UBICA"), Decimal(1));
        EXPECT_EQ(moved.num("NO_RESPO"), Decimal(2));
        ASSERT_EQ(rows(QStringLiteral("AF_TRANS")).size(), 1u);

        // SIL-001 is disposed of: the dialog's date and reason typed in. Its
        // document shows the register's values at the start of the month.
        const Record chair = item(QStringLiteral("SIL-001"));
        {
            FormScript* d = nullptr;
            auto* b = openForm<assets::DisposalScreen>(*desk, d);
            Hands h(b);
            h.choose(QStringLiteral("cmbunidad"), QStringLiteral("OFICINA CENTRAL"));
            goTo(h, QStringLiteral("SIL-001"));
            desk->msg.entries.clear();
            desk->msg.answers = {true, true};   // dispose, then the document
            const size_t printed = pdfs.prints.size();
            {
                // As with the quick-add, the dialog runs inside the click on Cmd_Del, so its boxes
                // are filled from the watcher armed before it.
                WhenModal reason([](QWidget* dlg) {
                    Hands q(dlg);
                    q.type(QStringLiteral("txtfe_baja"), QStringLiteral("20022026"));
                    q.choose(QStringLiteral("cmbnom_baja"), QStringLiteral("DONACI"));
                    q.click(QStringLiteral("cmd_ok"));
                });
                h.click(QStringLiteral("Cmd_Del"));
            }
            settle();
            ASSERT_EQ(pdfs.prints.size(), printed + 1) << "no disposal document; messages: " << desk->msg.lastShown().toStdString();
            const QString doc = pdfs.prints.back().flow;
            // The amounts come from the row read before the disposal, as the asset has left
            // AF_ITEMS by now. The last amount is the difference of the two, the value still to be
            // written off.
            for (const QString& whole : {longName, QStringLiteral("SILLA ERGONOMICA"), shownAmount(chair.num("VALORINI")),
                                         shownAmount(chair.num("DEPACUM")),
                                         shownAmount(chair.num("VALORINI") - chair.num("DEPACUM")),
                                         QStringLiteral("DONACIÓN"), QStringLiteral("20/02/2026")})
                EXPECT_TRUE(doc.contains(whole)) << "the disposal document lacks " << whole.toStdString() << "\n"
                                                 << doc.toStdString();
            leaveForm(*desk, b, h);
        }
        // The asset moves from one table to the other: it must be gone from the register and stand
        // once among the disposals.
        EXPECT_TRUE(rowsOf(QStringLiteral("AF_ITEMS"), QStringLiteral("SIL-001")).empty());
        ASSERT_EQ(rowsOf(QStringLiteral("AF_BAJAS"), QStringLiteral("SIL-001")).size(), 1u);

        // No new run comes before this closing. Unlike the changed description of 5b, the transfer
        // and the disposal do not make the closing ask for one.
        const QString closed = closeMonth(*desk);
        EXPECT_EQ(closed, QStringLiteral("Se realizó el Proceso de cierre al mes de  FEBRERO"));
        EXPECT_EQ(monthStates(), QStringLiteral("SSPNNNNNNNNN"));
        const Record kept = item(QStringLiteral("ESC-001"));
        EXPECT_EQ(kept.num("NO_UBICA"), Decimal(1)) << "the closing put the transferred asset back";
        EXPECT_EQ(kept.num("NO_RESPO"), Decimal(2));
        EXPECT_EQ(rows(QStringLiteral("AF_TRANS")).size(), 1u);
        EXPECT_EQ(rows(QStringLiteral("AF_ITEMS")).size(), 3u);
    });
    if (HasFatalFailure()) return;

    step("7 a physical inventory of one office, the codes typed as a barcode reader types them", [&] {
        inventory::InventoryScreen inv(desk->context());
        inv.setAttribute(Qt::WA_DeleteOnClose, false);
        auto dd = std::make_unique<inventory::test::ScriptedDialogs>();
        auto* script = dd.get();
        inv.setDialogs(std::move(dd));
        ASSERT_TRUE(inv.start());
        testsupport::showActive(&inv);
        Hands h(&inv);
        h.click(QStringLiteral("cmd_add"));
        // One place for each of the four buttons below, from the unit down to the office. The last
        // one is CONTABILIDAD.
        script->places = {"1", "1", "1", "1"};
        for (const char* b : {"Cmd_BDistr", "Cmd_BNucleo", "Cmd_BUgral", "Cmd_Bubica"}) h.click(QString::fromLatin1(b));
        EXPECT_EQ(h.text(QStringLiteral("TxtNom_ubica")).trimmed(), QStringLiteral("CONTABILIDAD"));
        script->persons = {"2", "1"};
        h.click(QStringLiteral("Cmd_Brespo"));
        h.click(QStringLiteral("Cmd_BrespoA"));
        h.type(QStringLiteral("TxtFe_IFisico"), QStringLiteral("10032026"));
        h.tab();
        desk->msg.entries.clear();
        h.click(QStringLiteral("CMD_MUESTRA"));
        EXPECT_TRUE(desk->msg.shown().empty()) << desk->msg.lastShown().toStdString();
        // The list follows the transfer: the desk counts here although it was added at GERENCIA,
        // and the chair is missing because it has been disposed of.
        ASSERT_EQ(inv.model()->rowCount(), 3) << "PC-001, USD-001 and the transferred ESC-001";
        h.scan(QStringLiteral("TxtCno_codigob"), QStringLiteral("ESC-001"));
        h.scan(QStringLiteral("TxtCno_codigob"), QStringLiteral("PC-001"));
        EXPECT_TRUE(desk->msg.shown().empty()) << "reading the codes said: " << desk->msg.lastShown().toStdString();
        // The reader at a keyboard left in Caps Lock: Shift brings small letters.
        h.scan(QStringLiteral("TxtCno_codigob"), QStringLiteral("USD-001"), true);
        EXPECT_TRUE(desk->msg.shown().empty()) << "a code read with Caps Lock on: " << desk->msg.lastShown().toStdString();
        EXPECT_TRUE(h.text(QStringLiteral("TxtCno_codigob")).isEmpty()) << "the box is ready for the next code";
        EXPECT_EQ(h.focusName(), QStringLiteral("TxtCno_codigob"));
        desk->msg.answers = {true};
        h.click(QStringLiteral("cmd_save"));
        EXPECT_EQ(desk->msg.lastShown(), QStringLiteral("Activos inventariados "));
        const auto counted = rows(QStringLiteral("AF_IFISICO"));
        ASSERT_EQ(counted.size(), 3u);
        for (const Record& r : counted) {
            const QString code = r.str("CNO_CODIGO").trimmed();
            // Each code was read once and belongs to this office, so it is counted once and is not
            // a surplus.
            EXPECT_EQ(r.num("CONTEO"), Decimal(1)) << code.toStdString() << " was read";
            EXPECT_EQ(r.num("SOBRANTE"), Decimal(0)) << code.toStdString();
            EXPECT_EQ(r.num("NO_UBICA"), Decimal(1)) << code.toStdString();
        }
        // The inventory asks before it is left. It is answered here because the screen is
        // destroyed at the end of the step.
        desk->msg.answers = {true};
        inv.exit();
    });
    if (HasFatalFailure()) return;

    step("8 a new fiscal year and its opening with the carry-over: the new year's month control and carried figures",
         [&] {
        // March to December run and closed, as the year goes by.
        for (int m = 3; m <= 12; ++m) {
            SCOPED_TRACE(m);
            runMonth(*desk, m);
            const QString closed = closeMonth(*desk);
            // Stops at the first month that does not close, since each later month builds on the
            // one before it.
            ASSERT_TRUE(closed.startsWith(QStringLiteral("Se realizó el Proceso de cierre"))) << closed.toStdString();
        }
        EXPECT_EQ(monthStates(), QStringLiteral("SSSSSSSSSSSS"));
        // The register after the last closing of the year. The rows carried into 2027 are compared
        // with these.
        const auto december = rows(QStringLiteral("AF_ITEMS"));
        ASSERT_EQ(december.size(), 3u);

        // The launcher's rules make 2027 beside 2026.
        auto reg = Table::open(root, QStringLiteral("EMPRESAS"));
        launcher::CompanyData data;
        data.name = QStringLiteral("COMERCIAL ANDINA S.R.L.");
        data.city = QStringLiteral("La Paz");
        auto made = launcher::createFiscalYear(root, *reg, data::sleepingWait(), QStringLiteral("01"), data,
                                               launcher::fiscalYear(2027, 1));
        ASSERT_TRUE(std::holds_alternative<launcher::MadeYear>(made)) << std::get<shell::Notice>(made).text.toStdString();
        const QString next = std::get<launcher::MadeYear>(made).yearFolder;
        reg.reset();
        EXPECT_TRUE(Table::open(next, QStringLiteral("AF_ITEMM"))->scan().empty());
        // A workstation of its own for the new year, because `desk` stays on the folder of 2026.
        // The first and last day are set by hand, as this session does not go through the login.
        Workstation w(next, root);
        w.session.fecha_inie = QDate(2027, 1, 1);
        w.session.fecha_fine = QDate(2027, 12, 31);
        QPointer<valuation::OpeningScreen> o = new valuation::OpeningScreen(w.context());
        testsupport::showActive(o);
        Hands h(o);
        // The screen must find the folder of the year before by itself, as the figures are carried
        // over from there.
        EXPECT_EQ(h.text(QStringLiteral("txt_ruta")), QStringLiteral("\\VOLMINAR\\01-EMPRE\\2026\\"));
        h.click(QStringLiteral("opt_tipo_2"));
        w.msg.answers = {true, true, true};
        h.click(QStringLiteral("cmd_aceptar"));
        EXPECT_EQ(w.msg.lastShown(), QStringLiteral("ACTIFO FIJO INICIALIZADO "));
        settle();
        EXPECT_TRUE(o.isNull()) << "the opening screen stays";
        delete o.data();

        QString states;
        // Read directly from the new folder, because monthStates() looks at `year`, which is still
        // 2026. The new year starts like the first one did: its first month open and the others
        // waiting.
        auto ctrlm = Table::open(next, QStringLiteral("AF_CTRLM"));
        for (int rec : ctrlm->scan()) states += ctrlm->read(rec).str("PROCESADO").trimmed();
        EXPECT_EQ(states, QStringLiteral("PNNNNNNNNNNN"));
        auto carried = Table::open(next, QStringLiteral("AF_ITEMS"));
        // Kept by code, so the comparison does not depend on the two years storing the assets in
        // the same order.
        std::map<QString, Record> byCode;
        for (int rec : carried->scan()) {
            const Record r = carried->read(rec);
            byCode[r.str("CNO_CODIGO").trimmed()] = r;
        }
        ASSERT_EQ(byCode.size(), 3u);
        for (const Record& old : december) {
            const QString code = old.str("CNO_CODIGO").trimmed();
            SCOPED_TRACE(code.toStdString());
            // Fatal, because looking up a missing code in the map would add an empty record and
            // each field below would then fail for the wrong reason.
            ASSERT_TRUE(byCode.count(code));
            const Record& r = byCode[code];
            // What December left must be the starting point of January without a change, in
            // bolivianos and in dollars: values, remaining life, place, person, condition and
            // purchase date.
            for (const char* f : {"VALORINI", "DEPACUM", "VALORINIS", "DEPACUMS", "VIDRESTM", "MONEDA", "ESTADO",
                                  "NO_UBICA", "NO_RESPO", "DESCRIP", "FE_COMP"})
                EXPECT_TRUE(r.get(QString::fromLatin1(f)) == old.get(QString::fromLatin1(f)))
                    << f << ": " << old.get(QString::fromLatin1(f)).toString().toStdString() << " carried as "
                    << r.get(QString::fromLatin1(f)).toString().toStdString();
        }
        EXPECT_EQ(byCode[QStringLiteral("USD-001")].num("MONEDA"), Decimal(2));
        EXPECT_EQ(byCode[QStringLiteral("ESC-001")].str("ESTADO").trimmed(), QStringLiteral("REGULAR"));
        // 13920 over 48 months is 290 a month. Eleven months make 3190, while ten make 2900 and
        // stay below 3000 even with the small rise of the UFV in the year. The limit therefore
        // tells a full year's carry-over from one that lacks a month.
        EXPECT_GT(byCode[QStringLiteral("PC-001")].num("DEPACUM"), dec("3000")) << "eleven months depreciated";
    });
}

}  // namespace
