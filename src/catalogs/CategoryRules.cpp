/*
 * Holds the rules and table writes for accounting categories and asset types, apart from any
 * window. Limits come from the field definitions of AF_ITEMS, so a code or rate that the asset
 * register cannot hold is refused here first. Both save functions work alike: they check the
 * input, returning the first refusal with the control to focus, then take the table lock, test for
 * a duplicate or a changed row, and write. Table scans run through callbacks that return true to
 * go on and false to stop.
 */
#include "CategoryRules.h"

#include "data/FieldLimits.h"

#include <algorithm>

namespace catalogs {

using data::Decimal;
using data::Record;
using data::Table;

Decimal category::maxRate() { return data::fieldMaxValue(QStringLiteral("AF_ITEMS"), QStringLiteral("COEFICIENT")); }
long long category::maxCode() { return data::fieldMaxInteger(QStringLiteral("AF_ITEMS"), QStringLiteral("NO_RUBRO")); }

long long assetType::maxNumber() { return data::fieldMaxInteger(QStringLiteral("AF_ITEMS"), QStringLiteral("NO_SRUBRO")); }

// Works back from the digits of VIDUTILM: a width of 3 gives 10^3 - 1 = 999 months, and 999 / 12
// is cut to 83 full years. The width 3 also stands in when the table or field definition is not
// found.
int category::maxLifeYears() {
    int width = 3;
    if (const data::TableDef* def = data::findTableDef(QStringLiteral("AF_ITEMS"))) {
        const int i = def->fieldIndex(QStringLiteral("VIDUTILM"));
        if (i >= 0) width = def->fields[static_cast<std::size_t>(i)].width;
    }
    int months = 1;
    for (int k = 0; k < width; ++k) months *= 10;
    return (months - 1) / 12;
}

// The months shown are those of the full years, so a limit of 83 years reads as 996 months and not
// as the 999 the field could hold.
QString category::lifeTooLongText(long long years) {
    return QStringLiteral("ERROR!!! La Vida Util %1 años excede el maximo de %2 años (%3 meses) ")
        .arg(years)
        .arg(maxLifeYears())
        .arg(maxLifeYears() * 12);
}

int normalLife(int years) { return years < 0 ? 0 : years; }

Decimal rateForLife(int years) {
    if (years <= 0) return Decimal(0).withScale(2);
    return Decimal::divide(Decimal(100), Decimal(years), 2);
}

// Life is tested before rate, so a category with neither gets the message about the life. Both
// refusals name the depreciate box as the control to focus.
std::optional<shell::Notice> depreciateRefusal(int life, const Decimal& rate,
                                               const QString& title) {
    const shell::Icon info = shell::Icon::Information;
    if (life <= 0)
        return shell::Notice{
            QStringLiteral("ERROR!!! No Debe depreciarse por que No EXISTE Vida Util del Bien"),
            title, info, category::kDepreciate};
    if (rate <= Decimal(0))
        return shell::Notice{QStringLiteral("ERROR!!! No Debe depreciarse por que No EXISTE "
                                            "Coeficiente de Depreciacion"),
                             title, info, category::kDepreciate};
    return std::nullopt;
}

long long nextCategoryCode(Table& rubro) {
    return skipAllCode(nextCode(rubro, QStringLiteral("NO_RUBRO")), category::maxCode(),
                       allCode::kCategory);
}

// The rate is brought to 2 decimals here, the same scale rateForLife gives, so stored and computed
// rates can be compared and shown alike.
Category readCategory(const Record& r) {
    Category c;
    c.code = r.num("NO_RUBRO").toLongLong();
    c.name = r.str("NOM_RUBRO");
    c.life = static_cast<int>(r.num("VIDAUTIL").toLongLong());
    c.rate = r.num("COEFICIENT").withScale(2);
    c.depreciate = r.flag("DEPRECIAR");
    c.revalue = r.flag("ACTUALIZAR");
    c.prefix = r.str("PREFIJO_CD");
    return c;
}

// The input checks run before the lock is taken, so a refusal for bad input does not hold up other
// workstations. Their order decides which message the user sees when several things are wrong.
SaveResult saveCategory(Table& rubro, const Category& c, bool adding, data::LockWait& wait,
                        const Record* loaded) {
    const shell::Icon info = shell::Icon::Information;
    const QString& title = text::kEntry;
    if (c.code <= 0)
        return SaveResult::refused(Refusal::NoCode, title, info, adding ? focus::kCode : QString());
    if (adding)
        if (auto refusal = newCodeRefusal(c.code, category::maxCode(), allCode::kCategory, title,
                                          focus::kCode))
            return SaveResult::refused(*refusal);
    if (isBlank(c.name))
        return SaveResult::refused(Refusal::NoName, title, info, focus::kName);
    // A rate wider than the asset register's COEFICIENT (a life of 1 year
    // gives 100.00) cannot be carried into the assets.
    if (c.rate > category::maxRate())
        return SaveResult::refused(
            {QStringLiteral("ERROR!!! El Coeficiente de Depreciacion %1 % excede el maximo de "
                            "%2 % (Vida Util minima 2 años) ")
                 .arg(c.rate.toString(2), category::maxRate().toString(2)),
             title, info, category::kLifeBox});
    // A life whose months the assets' VIDUTILM cannot hold (99 years are
    // 1188 months) would be cut when an asset takes it.
    if (c.life > category::maxLifeYears())
        return SaveResult::refused(
            {category::lifeTooLongText(c.life), title, info, category::kLifeBox});
    // Together with the next check this ties the mark to the numbers: with a life and a rate above
    // 0 the category must be marked, and without either of them it must not be.
    if (c.life > 0 && c.rate > Decimal(0) && !c.depreciate)
        return SaveResult::refused(
            {QStringLiteral("ERROR!!! Existe Vida Util, Debe Marcar la casilla de depreciacion "),
             title, info, category::kDepreciate});
    // A category marked to depreciate must have a life and a rate.
    if (c.depreciate)
        if (auto refusal = depreciateRefusal(c.life, c.rate, title))
            return SaveResult::refused(*refusal);

    // The code is left out because these fields serve both the new row and the edit, and an edit
    // does not renumber a category. A new row gets a blank prefix whatever the caller passed, and
    // METODO is written as LINEAL in both cases.
    const std::vector<std::pair<QString, data::Value>> fields{
        {"PREFIJO_CD", fitField(rubro, "PREFIJO_CD", adding ? QString() : c.prefix)},
        {"NOM_RUBRO", fitField(rubro, "NOM_RUBRO", c.name)},
        {"VIDAUTIL", Decimal(c.life)},
        {"COEFICIENT", c.rate.rounded(2)},
        {"ACTUALIZAR", c.revalue},
        {"DEPRECIAR", c.depreciate},
        {"METODO", QStringLiteral("LINEAL")},
    };
    int recno = 0;
    {
        data::TableLock lock(rubro, wait);
        if (adding) {
            // The duplicate test sits inside the lock with the append, so two workstations that
            // were offered the same next code cannot both file it.
            if (findCode(rubro, "NO_RUBRO", c.code) != 0)
                return SaveResult::refused(Refusal::Exists, title, info, focus::kCode);
            Record r = rubro.blank();
            r.set("NO_RUBRO", Decimal(c.code));
            for (const auto& [f, v] : fields) r.set(f, v);
            recno = rubro.append(r);
        } else {
            // The comparison with the loaded row must happen under the same lock as the replace;
            // done earlier, another workstation could write between the two.
            if (changedSince(rubro, findCode(rubro, "NO_RUBRO", c.code), loaded))
                return SaveResult::refused(changedElsewhere(text::kModifiedTitle));
            // The loop goes on after a match, so rows that share the code all receive the new
            // values. The record number reported back is that of the first one.
            for (int row : rubro.scan()) {
                if (rubro.read(row).num("NO_RUBRO").toLongLong() != c.code) continue;
                rubro.replace(row, fields);
                if (!recno) recno = row;
            }
        }
        lock.release();
    }
    if (adding) return SaveResult::done({text::kAdded, text::kEntry, info, {}}, recno);
    return SaveResult::done({text::kModified, text::kModifiedTitle, info, {}}, recno);
}

int assetsOfCategory(Table& items, long long code) {
    int n = 0;
    items.forEach([&](int, const Record& r) {
        if (r.num("NO_RUBRO").toLongLong() == code) ++n;
        return true;
    });
    return n;
}

// Compares the stored category with the one about to be saved and builds the text paragraph by
// paragraph, one for each kind of change. Name and prefix are not compared, so renaming a category
// asks nothing.
std::optional<QString> inUseQuestion(const Category& before, const Category& after, int assets,
                                     int dPorItem) {
    const bool life = before.life != after.life;
    const bool rate = before.rate != after.rate;
    const bool marks = before.depreciate != after.depreciate || before.revalue != after.revalue;
    if (assets <= 0 || (!life && !rate && !marks)) return std::nullopt;
    const QString n = QString::number(assets);
    QString text = QStringLiteral("El rubro contable %1 es usado por %2 activo(s) fijo(s).\n")
                       .arg(QString::number(after.code), n);
    if (life)
        text += QStringLiteral("\n- La nueva vida util (%1 años) solo se aplica a los activos "
                               "que tomen este rubro despues del cambio; los %2 activos "
                               "registrados conservan su vida util.")
                    .arg(QString::number(after.life), n);
    // With D_POR_ITEM at 0 a change of life alone adds no paragraph about the rate. Otherwise the
    // life counts too: going from 5 to 8 years yields both the paragraph about the life and the
    // one about the recalculated rate.
    if (dPorItem == 0) {
        if (rate || marks)
            text += QStringLiteral("\n- El coeficiente (%1 %) y las marcas Deprecia (%2) y "
                                   "Actualiza (%3) se aplican a los %4 activos en el proximo "
                                   "calculo mensual.")
                        .arg(after.rate.toString(2), after.depreciate ? "SI" : "NO",
                             after.revalue ? "SI" : "NO", n);
    } else {
        if (rate || life)
            text += QStringLiteral("\n- El coeficiente de los %1 activos se recalcula con el "
                                   "coeficiente y la vida util nuevos del rubro en el proximo "
                                   "calculo mensual.")
                        .arg(n);
        if (marks)
            text += QStringLiteral("\n- Las marcas Deprecia y Actualiza no cambian en los "
                                   "activos registrados: cada activo tiene las suyas.");
    }
    text += QStringLiteral("\n\n¿Desea modificar el rubro contable?");
    return text;
}

std::vector<CategoryChoice> categoriesByName(Table& rubro) {
    std::vector<CategoryChoice> out;
    rubro.forEach([&](int, const Record& r) {
        out.push_back({r.num("NO_RUBRO").toLongLong(), r.str("NOM_RUBRO").trimmed()});
        return true;
    });
    // Upper case on both sides makes the order ignore case, and the stable sort leaves equal names
    // in table order. The comparison goes by character code and not by locale, so a name starting
    // with an accented capital comes after Z.
    std::stable_sort(out.begin(), out.end(), [](const CategoryChoice& a, const CategoryChoice& b) {
        return a.name.toUpper() < b.name.toUpper();
    });
    return out;
}

QString currentCategoryName(Table& rubro, const Record& typeRow) {
    const long long code = typeRow.num("NO_RUBRO").toLongLong();
    // findCode gives 0 when the category no longer exists, and then the name copied into the type
    // row is used.
    const int recno = findCode(rubro, QStringLiteral("NO_RUBRO"), code);
    return recno ? rubro.read(recno).str("NOM_RUBRO") : typeRow.str("NOM_RUBRO");
}

// Numbers run separately within each category. Gaps are not filled: 1, 2 and 5 give 6, and a
// category without types starts at 1.
long long nextTypeNumber(Table& srubro, long long category) {
    long long high = 0;
    srubro.forEach([&](int, const Record& r) {
        if (r.num("NO_RUBRO").toLongLong() == category)
            high = std::max(high, r.num("NO_SRUBRO").toLongLong());
        return true;
    });
    return high + 1;
}

// Gives the record number of the first row that matches both category and number, or 0 when there
// is none. The number alone does not identify a type, as it repeats from one category to the next.
int findType(Table& srubro, long long category, long long number) {
    int found = 0;
    srubro.forEach([&](int recno, const Record& r) {
        if (r.num("NO_RUBRO").toLongLong() == category &&
            r.num("NO_SRUBRO").toLongLong() == number) {
            found = recno;
            return false;
        }
        return true;
    });
    return found;
}

// Same course as saveCategory, but the key is the pair of category and number. An edit rewrites
// the type's name and the copied category name and leaves both key fields alone.
SaveResult saveAssetType(Table& srubro, const AssetType& t, bool adding, data::LockWait& wait,
                         const Record* loaded) {
    const shell::Icon info = shell::Icon::Information;
    const QString& title = text::kEntry;
    if (t.number <= 0) return SaveResult::refused(Refusal::NoCode, title, info, {});
    if (isBlank(t.name))
        return SaveResult::refused(Refusal::NoName, title, info, focus::kName);
    // An edit returns no control to focus here; when adding, the focus goes to the category list.
    if (!t.categoryShown || t.categoryName.trimmed().isEmpty())
        return SaveResult::refused({QStringLiteral("Seleccione Rubro"), title, shell::Icon::None,
                                    adding ? assetType::kCombo : QString()});
    // The width is tested for new rows alone, since an edit does not write the number.
    if (adding && t.number > assetType::maxNumber())
        return SaveResult::refused(codeTooWide(t.number, assetType::maxNumber(), title));

    int recno = 0;
    {
        data::TableLock lock(srubro, wait);
        if (adding) {
            if (findType(srubro, t.category, t.number) != 0)
                return SaveResult::refused(Refusal::Exists, title, info, assetType::kCombo);
            Record r = srubro.blank();
            r.set("NO_SRUBRO", Decimal(t.number));
            r.set("NOM_SRUBRO", fitField(srubro, "NOM_SRUBRO", t.name));
            r.set("NO_RUBRO", Decimal(t.category));
            r.set("NOM_RUBRO", fitField(srubro, "NOM_RUBRO", t.categoryName.trimmed()));
            recno = srubro.append(r);
        } else {
            if (changedSince(srubro, findType(srubro, t.category, t.number), loaded))
                return SaveResult::refused(changedElsewhere(text::kModifiedTitle));
            for (int row : srubro.scan()) {
                const Record r = srubro.read(row);
                if (r.num("NO_RUBRO").toLongLong() != t.category ||
                    r.num("NO_SRUBRO").toLongLong() != t.number)
                    continue;
                // Saving an edit also refreshes the row's copy of the category name with the one
                // the panel shows.
                srubro.replace(row, {{"NOM_SRUBRO", fitField(srubro, "NOM_SRUBRO", t.name)},
                                     {"NOM_RUBRO", fitField(srubro, "NOM_RUBRO",
                                                            t.categoryName.trimmed())}});
                if (!recno) recno = row;
            }
        }
        lock.release();
    }
    if (adding) return SaveResult::done({text::kAdded, text::kEntry, info, {}}, recno);
    return SaveResult::done({text::kModified, text::kModifiedTitle, info, {}}, recno);
}

}  // namespace catalogs
