/*
 * Moves footer texts between the first row of the settings table and two kinds of user: an editor,
 * through loadFooter and storeFooter, and the printed documents, through variables that mapping
 * pairs with fields. A table without rows gives empty texts on reading and a refusal on storing.
 */
#include "Footer.h"

namespace catalogs {

using data::Table;

const QStringList& footerFields() {
    static const QStringList f{
        "NOMPPSF1", "NOMPPSF2", "NOMPPSF3", "NOMPPSF4", "TNOMPPSF3", "TNOMPPSF4",
        "NOMPPRC1", "NOMPPRC2", "NOMPPRC3", "NOMPPRC4", "TNOMPPRC3", "TNOMPPRC4",
        "NOMPPNI1", "NOMPPNI2",
        "NOMPPTR1", "NOMPPTR2", "NOMPPTR3", "NOMPPTR4", "TNOMPPTR4",
    };
    return f;
}

using data::firstRow;

FieldTexts loadFooter(Table& codig) {
    FieldTexts out;
    const int row = firstRow(codig);
    const data::Record r = row ? codig.read(row) : data::Record();
    for (const QString& f : footerFields()) out.push_back({f, row ? r.str(f) : QString()});
    return out;
}

bool storeFooter(Table& codig, const FieldTexts& texts, data::LockWait& wait,
                 const FieldTexts* loaded) {
    // True for a text that equals the loaded one once both are trimmed, so added outer blanks
    // alone cause no write. Without a loaded list, or for a field missing from it, the text counts
    // as changed.
    auto unchanged = [loaded](const QString& field, const QString& text) {
        if (!loaded) return false;
        for (const auto& [f, s] : *loaded)
            if (f == field) return s.trimmed() == text.trimmed();
        return false;
    };
    // Taken before the first row is looked up, so the row found is the row written within the same
    // hold.
    data::TableLock lock(codig, wait);
    const int row = firstRow(codig);
    if (!row) return false;
    std::vector<std::pair<QString, data::Value>> fields;
    for (const auto& [f, s] : texts) {
        if (!footerFields().contains(f) || unchanged(f, s)) continue;
        QString v = s.trimmed();
        int i = codig.def().fieldIndex(f);
        // Cuts the text to the field's width: 50 characters for a field 40 wide would keep the
        // first 40.
        if (i >= 0) v = v.left(codig.def().fields[i].width);
        fields.push_back({f, v});
    }
    // When nothing changed no write happens, yet the result is still true: false is kept for the
    // missing row.
    if (!fields.empty()) codig.replace(row, fields);
    lock.release();
    return true;
}

namespace {
// Variable -> field for each document.
std::vector<std::pair<QString, QString>> mapping(FooterDocument doc) {
    switch (doc) {
    case FooterDocument::ReceptionCertificate:
        return {{"PIEPAG1", "NOMPPNI1"}, {"PIEPAG2", "NOMPPNI2"}};
    case FooterDocument::Addition:
        return {{"PIEPAG1", "NOMPPSF1"}, {"PIEPAG2", "NOMPPSF2"}, {"PIEPAG3", "NOMPPSF3"},
                {"PIEPAG4", "NOMPPSF4"}, {"TPIEPAG3", "TNOMPPSF3"}, {"TPIEPAG4", "TNOMPPSF4"}};
    case FooterDocument::Disposal:
        return {{"PIEPAG1", "NOMPPRC1"}, {"PIEPAG2", "NOMPPRC2"}, {"PIEPAG3", "NOMPPRC3"},
                {"PIEPAG4", "NOMPPRC4"}, {"TPIEPAG3", "TNOMPPRC3"}, {"TPIEPAG4", "TNOMPPRC4"}};
    case FooterDocument::Transfer:
        return {{"PIEPAG1", "NOMPPTR1"}, {"PIEPAG2", "NOMPPTR2"}, {"PIEPAG3", "NOMPPTR3"},
                {"PIEPAG4", "NOMPPTR4"}, {"TPIEPAG4", "TNOMPPTR4"}};
    }
    return {};
}
}  // namespace

FooterVariables emptyFooterVariables(FooterDocument doc) {
    FooterVariables out;
    for (const auto& [var, field] : mapping(doc)) out.push_back({var, QString()});
    return out;
}

FooterVariables footerVariables(FooterDocument doc, Table& codig) {
    FooterVariables out;
    const int row = firstRow(codig);
    const data::Record r = row ? codig.read(row) : data::Record();
    // Each mapped variable gets an entry even without a row, so the names are the same ones
    // emptyFooterVariables gives.
    for (const auto& [var, field] : mapping(doc)) out.push_back({var, row ? r.str(field) : QString()});
    return out;
}

FooterVariables footerVariables(FooterDocument doc, const QString& yearFolder) {
    auto t = Table::open(yearFolder, kSettingsTable);
    return footerVariables(doc, *t);
}

}  // namespace catalogs
