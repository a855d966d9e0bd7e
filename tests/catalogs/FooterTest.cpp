// The footer lines of AF_CODIG: the editor's store and the hand-off to
// the documents.
#include "CatalogFixture.h"
#include "catalogs/Footer.h"

using namespace catalogs;
using catalogs::test::YearFolder;

namespace {

// A missing variable gives "<absent>", not an empty text, so it cannot pass for an empty footer
// line.
QString valueOf(const FooterVariables& v, const QString& name) {
    for (const auto& [n, s] : v)
        if (n == name) return s;
    return QStringLiteral("<absent>");
}

// Keeps the order of the variables, so comparing the result checks the order as well as the names.
QStringList namesOf(const FooterVariables& v) {
    QStringList out;
    for (const auto& [n, s] : v) out << n;
    return out;
}

TEST(Footer, StoresTrimmedTextsInTheFirstRow) {
    YearFolder year;
    year.add("AF_CODIG", {{"NOMPPSF1", "VIEJO"}, {"TC_UFV", 2}});
    auto t = year.open("AF_CODIG");
    FieldTexts texts;
    // Each field gets its own name as text, so a line stored in the wrong column would show. The
    // blanks around it must be gone after storing.
    for (const QString& f : footerFields()) texts.push_back({f, "  " + f + "  "});
    texts[1].second = "   ";  // an emptied box stores an empty line
    shell::RecordingMessenger msg;
    ASSERT_TRUE(storeFooter(*t, texts, msg));
    const data::Record r = t->read(1);
    EXPECT_EQ(r.str("NOMPPSF1"), QStringLiteral("NOMPPSF1"));
    EXPECT_EQ(r.str("NOMPPSF2"), QString());
    EXPECT_EQ(r.str("TNOMPPTR4"), QStringLiteral("TNOMPPTR4"));
    EXPECT_EQ(r.num("TC_UFV"), data::Decimal(2));  // other fields untouched
    // The texts above are built from footerFields() itself, so a field dropped from that list
    // would go unnoticed without this count.
    EXPECT_EQ(footerFields().size(), 19);
    // What the editor shows when it opens again.
    EXPECT_EQ(loadFooter(*t)[0].second, QStringLiteral("NOMPPSF1"));
}

TEST(Footer, LinesLeftAsLoadedKeepAnotherWorkstationsChange) {
    YearFolder year;
    year.add("AF_CODIG", {{"NOMPPSF1", "ENTREGUE"}, {"NOMPPRC1", "RECIBI"}});
    auto t = year.open("AF_CODIG");
    // The texts as the editor first saw them. They stay unchanged beside the edited copy, because
    // storeFooter compares the two.
    const FieldTexts loaded = loadFooter(*t);
    FieldTexts texts = loaded;
    for (auto& [f, s] : texts)
        if (f == "NOMPPSF1") s = "ENTREGUE CONFORME";
    // Meanwhile another workstation changes a line this editor left alone.
    year.open("AF_CODIG")->replace(1, {{QStringLiteral("NOMPPRC1"), data::Value(QStringLiteral("RECIBI CONFORME"))}});
    shell::RecordingMessenger msg;
    // NOMPPSF1 differs from `loaded` and is written. NOMPPRC1 is still "RECIBI" in both lists, so
    // it is skipped, and the "RECIBI CONFORME" saved in between survives.
    ASSERT_TRUE(storeFooter(*t, texts, msg, &loaded));
    const data::Record r = year.open("AF_CODIG")->read(1);
    EXPECT_EQ(r.str("NOMPPSF1"), QStringLiteral("ENTREGUE CONFORME"));
    EXPECT_EQ(r.str("NOMPPRC1"), QStringLiteral("RECIBI CONFORME"));
}

TEST(Footer, NoRowStoresNothing) {
    YearFolder year;
    auto t = year.open("AF_CODIG");
    shell::RecordingMessenger msg;
    // Storing needs an existing row: without one it reports failure and does not append one.
    EXPECT_FALSE(storeFooter(*t, {{"NOMPPSF1", "X"}}, msg));
    EXPECT_EQ(t->recordCount(), 0);
    for (const auto& [f, s] : loadFooter(*t)) EXPECT_TRUE(s.isEmpty());
}

TEST(Footer, EachDocumentReceivesItsOwnLines) {
    YearFolder year;
    // Each text names its source column, so a line taken from another document's group would be
    // recognized. NOMPPSF2 is left out on purpose for the case of an empty line.
    year.add("AF_CODIG", {{"NOMPPSF1", "SF1"}, {"NOMPPSF4", "SF4"}, {"TNOMPPSF3", "TSF3"},
                          {"NOMPPRC2", "RC2"}, {"TNOMPPRC4", "TRC4"}, {"NOMPPNI1", "NI1"},
                          {"NOMPPNI2", "NI2"}, {"NOMPPTR3", "TR3"}, {"TNOMPPTR4", "TTR4"}});
    // `names` is the full ordered list of variables, `values` a sample of their texts.
    const struct {
        FooterDocument doc;
        QStringList names;
        std::vector<std::pair<QString, QString>> values;
    } cases[] = {
        {FooterDocument::ReceptionCertificate, {"PIEPAG1", "PIEPAG2"}, {{"PIEPAG1", "NI1"}, {"PIEPAG2", "NI2"}}},
        {FooterDocument::Addition,
         {"PIEPAG1", "PIEPAG2", "PIEPAG3", "PIEPAG4", "TPIEPAG3", "TPIEPAG4"},
         {{"PIEPAG1", "SF1"}, {"PIEPAG4", "SF4"}, {"TPIEPAG3", "TSF3"}, {"PIEPAG2", ""}}},
        {FooterDocument::Disposal,
         {"PIEPAG1", "PIEPAG2", "PIEPAG3", "PIEPAG4", "TPIEPAG3", "TPIEPAG4"},
         {{"PIEPAG2", "RC2"}, {"TPIEPAG4", "TRC4"}}},
        {FooterDocument::Transfer, {"PIEPAG1", "PIEPAG2", "PIEPAG3", "PIEPAG4", "TPIEPAG4"},
         {{"PIEPAG3", "TR3"}, {"TPIEPAG4", "TTR4"}}},
    };
    // The reception certificate draws on the NI columns, the addition on SF, the disposal on RC
    // and the transfer on TR. NOMPPSF4 thus arrives as PIEPAG4 of the addition, and TNOMPPTR4 as
    // TPIEPAG4 of the transfer, which has no TPIEPAG3. The unset NOMPPSF2 still arrives, as an
    // empty PIEPAG2.
    for (const auto& c : cases) {
        const FooterVariables v = footerVariables(c.doc, year.path());
        EXPECT_EQ(namesOf(v), c.names);
        for (const auto& [name, text] : c.values) EXPECT_EQ(valueOf(v, name), text) << name.toStdString();
        // The empty set must define the same names in the same order, only without texts.
        const FooterVariables empty = emptyFooterVariables(c.doc);
        EXPECT_EQ(namesOf(empty), c.names);
        for (const auto& [n, s] : empty) EXPECT_TRUE(s.isEmpty());
    }
}

}  // namespace
