/*
 * Turns report rows into a one-sheet xlsx workbook through libxlsxwriter, and looks after the
 * folders such workbooks are kept in. sheetSpecFor describes a sheet (titles, columns, grouping,
 * totals text), and each writeWorkbook overload hands writeRows that description with a callback
 * walk over the rows. A Writer then puts down widths, titles, data rows and totals from top to
 * bottom, since in constant memory a finished row cannot be returned to. Field names tie the steps
 * together: the same name finds a record's value and the sum for a total. The folder functions
 * pick and prepare a folder per account, and delete earlier workbooks that nothing shows to be in
 * use.
 */
#include "Sheet.h"

#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <map>

#include <QSysInfo>

#include <memory>
#include <optional>
#include <set>
#include <vector>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace reports {

using data::Decimal;
using data::Record;

namespace {

// A null date gives an empty string, so a heading built from it simply ends after "AL ".
QString dmy(const QDate& d) { return d.isNull() ? QString() : d.toString(QStringLiteral("dd/MM/yyyy")); }


// A variable that was not prepared reads as an empty string, so a title line may come out empty
// instead of failing.
QString var(const Prepared& p, const char* name) {
    auto it = p.vars.find(QString::fromLatin1(name));
    return it == p.vars.end() ? QString() : it->second.toString();
}

// The 16 columns of the detail sheets.
std::vector<SheetColumn> detailColumns(const MonthHeader& h, bool lifeAsHashes) {
    using C = SheetColumn;
    // The first and last day of the period, spliced into the headings below: a for opening
    // balances, b for closing ones.
    const QString a = dmy(h.feIni), b = dmy(h.feFin);
    const QString money = QString::fromLatin1(kAmountFormat);
    // The index pair of the month's own revaluation index.
    const bool rate = h.kind == 1;
    const QString index = QString::fromLatin1(rate ? kRateFormat : kUfvFormat);
    const SheetColumn fin = rate ? SheetColumn{"TC_FIN", "T.C. FINAL", C::Index, 7.29, index}
                                 : SheetColumn{"UFV_FIN", "UFV FINAL", C::Index, 7.29, index};
    const SheetColumn ini = rate ? SheetColumn{"TC_INI", "T.C. INICIO", C::Index, 7.29, index}
                                 : SheetColumn{"UFV_INI", "UFV INICIO", C::Index, 7.29, index};
    // The order here is the order on the sheet. Writer::boldRow works by position: group texts go
    // in columns 0 and 1 and the heavy frame covers 1 to 12, DESCRIP to RESIDUAL, so adding or
    // moving a column shifts both. In the last column "###" shows a zero as an empty cell where
    // "##0" shows 0.
    return {
        {"CNO_CODIGO", "CODIGO", C::Text, 16.14, "@", 20},
        {"DESCRIP", "DESCRIPCION", C::Text, 52.29, "@", 250},
        {"CFE_HIS", "FECHA COMPRA Ó REVALUO", C::Date, 8.57, kDateFormat},
        {"VALORINI", "VALOR INICIAL AL " + a, C::Amount, 13.71, money},
        fin,
        ini,
        {"AVALORINI", "ACTUALIZACION D.S. 21424", C::Amount, 13.71, money},
        {"VALORINIA", "VALOR ACTUALIZADO AL " + b, C::Amount, 13.71, money},
        {"DEPACUM", "DEPRECIACIÓN ACUMULADA AL " + a, C::Amount, 13.71, money},
        {"ADEPACUM", "ACTUALIZACIÓN DE LA DEPRECIACIÓN ACUMULADA", C::Amount, 13.71, money},
        {"DEPGEST", "DEPRECIACIÓN DEL PERIODO", C::Amount, 12.57, money},
        {"TDEPACUM", "DEPRECIACIÓN ACUMULADA AL " + b, C::Amount, 13.71, money},
        {"RESIDUAL", "VALOR RESIDUAL AL " + b, C::Amount, 13.71, money},
        {"COEFICIENT", "PORCENTAJE DE DEPRECIACIÓN", C::Amount, 12.43, "##0.00"},
        {"VIDUTILM", "TOTAL VIDA UTIL (MES)", C::Amount, 8.57, "###"},
        {"VIDRESTM", "VIDA UTIL RESTANTE(MES)", C::Amount, 8.57, lifeAsHashes ? "###" : "##0"},
    };
}

// Both summaries share these columns and differ just in the code and name pair. The code is
// declared an Amount, so it is written as a number and shown through codeFormat; the name sits in
// column 1, where the totals text goes.
std::vector<SheetColumn> summaryColumns(const MonthHeader& h, const QString& codeField, const QString& codeFormat,
                                        const QString& nameField, const QString& nameHeader) {
    using C = SheetColumn;
    const QString a = dmy(h.feIni), b = dmy(h.feFin);
    const QString money = QString::fromLatin1(kAmountFormat);
    return {
        {codeField, "CODIGO ", C::Amount, 7, codeFormat},
        {nameField, nameHeader, C::Text, 33.57, "@", 50},
        {"VALORINI", "VALOR INICIAL AL " + a, C::Amount, 13.71, money},
        {"AVALORINI", "ACTUALIZACION D.S. 21424", C::Amount, 13.71, money},
        {"VALORINIA", "VALOR ACTUALIZADO AL " + b, C::Amount, 13.71, money},
        {"DEPACUM", "DEPRECIACIÓN ACUMULADA AL " + a, C::Amount, 13.71, money},
        {"ADEPACUM", "ACTUALIZACIÓN DE LA DEPRECIACIÓN ACUMULADA", C::Amount, 13.71, money},
        {"DEPGEST", "DEPRECIACIÓN DEL PERIODO", C::Amount, 13.71, money},
        {"TDEPACUM", "DEPRECIACIÓN ACUMULADA AL " + b, C::Amount, 13.71, money},
        {"RESIDUAL", "VALOR RESIDUAL AL " + b, C::Amount, 13.71, money},
    };
}

// Formats of one workbook, made once per combination.
class Formats {
public:
    // The formats belong to the workbook and are freed by workbook_close, so nothing obtained here
    // may be used after that call.
    explicit Formats(lxw_workbook* wb) : wb_(wb) {}
    struct Key {
        QString font = QStringLiteral("Arial");
        int size = 8;
        bool bold = false;
        int border = 0;         // 0 none, LXW_BORDER_THIN, LXW_BORDER_MEDIUM
        bool header = false;    // centred, bottom, wrapped, filled
        bool title = false;     // centred
        bool white = false;     // white fill, vertically centred
        QString numberFormat;
        // The cache key. Every field has to take part: one left out would make two different
        // combinations share the format that was made first.
        QString id() const {
            return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                .arg(font).arg(size).arg(bold).arg(border).arg(header).arg(title).arg(white).arg(numberFormat);
        }
    };
    // Returns the cached format for this combination or makes it. A format is set up completely
    // before it enters the cache and is shared by its cells, so callers must not alter what they
    // get.
    lxw_format* get(const Key& k) {
        auto it = cache_.find(k.id());
        if (it != cache_.end()) return it->second;
        lxw_format* f = workbook_add_format(wb_);
        format_set_font_name(f, k.font.toUtf8().constData());
        format_set_font_size(f, k.size);
        format_set_font_color(f, LXW_COLOR_BLACK);
        if (k.bold) format_set_bold(f);
        if (k.border) format_set_border(f, static_cast<uint8_t>(k.border));
        if (k.header) {
            format_set_align(f, LXW_ALIGN_CENTER);
            // libxlsxwriter keeps horizontal and vertical alignment apart, so this second call
            // adds to the centring and does not replace it.
            format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM);
            format_set_text_wrap(f);
            format_set_bg_color(f, 0xC5D9F1);
        }
        if (k.title) format_set_align(f, LXW_ALIGN_CENTER);
        if (k.white) {
            format_set_bg_color(f, LXW_COLOR_WHITE);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        }
        if (!k.numberFormat.isEmpty()) format_set_num_format(f, k.numberFormat.toUtf8().constData());
        cache_[k.id()] = f;
        return f;
    }

private:
    lxw_workbook* wb_;
    std::map<QString, lxw_format*> cache_;
};

// Writes one sheet from top to bottom. row_ is the last row used, and each row method steps it
// forward before writing, so title() must run before any row. The positions found for fields and
// the formats of data cells are remembered between rows.
class Writer {
public:
    // The description is held by reference and must outlive the Writer.
    Writer(const SheetSpec& setup, lxw_workbook* wb, lxw_worksheet* ws) : s_(setup), ws_(ws), fmt_(wb) {}

    void title() {
        for (std::size_t i = 0; i < s_.titles.size(); ++i) {
            // Plain titles are unmerged and unformatted. An empty one writes nothing yet still
            // takes up its row, so the header's place does not depend on which titles are filled.
            if (s_.plainTitles) {
                if (!s_.titles[i].text.isEmpty())
                    worksheet_write_string(ws_, lxw_row_t(i), lxw_col_t(s_.mergeFirst),
                                           s_.titles[i].text.toUtf8().constData(), nullptr);
                continue;
            }
            Formats::Key k;
            k.font = QStringLiteral("Calibri");
            k.size = s_.titles[i].size;
            k.bold = true;
            k.title = true;
            worksheet_merge_range(ws_, lxw_row_t(i), lxw_col_t(s_.mergeFirst), lxw_row_t(i), lxw_col_t(s_.mergeLast),
                                  s_.titles[i].text.toUtf8().constData(), fmt_.get(k));
        }
        // The header goes right under the titles: five titles take rows 0 to 4, the header row 5,
        // and the first data row becomes 6.
        row_ = static_cast<int>(s_.titles.size());
        Formats::Key k;
        k.size = 7;
        k.bold = true;
        k.border = LXW_BORDER_THIN;
        k.header = true;
        for (std::size_t c = 0; c < s_.columns.size(); ++c)
            worksheet_write_string(ws_, lxw_row_t(row_), lxw_col_t(c), s_.columns[c].header.toUtf8().constData(),
                                   fmt_.get(k));
    }

    // A data row: every written column in its form, bordered.
    void dataRow(const Record& r) {
        ++row_;
        // One format per column, made at the first data row and then taken by position, which
        // spares building a key string for each cell.
        if (dataFormats_.empty())
            for (const SheetColumn& col : s_.columns) {
                Formats::Key k;
                k.border = LXW_BORDER_THIN;
                k.white = true;
                k.numberFormat = col.numberFormat;
                dataFormats_.push_back(fmt_.get(k));
            }
        for (std::size_t c = 0; c < s_.columns.size(); ++c) {
            const SheetColumn& col = s_.columns[c];
            lxw_format* f = dataFormats_[c];
            if (col.form == SheetColumn::Text) {
                QString t = value(r, c).trimmed();
                // The cut comes after trimming, so leading blanks do not use up the allowed
                // length. A cut of zero or less means no limit.
                if (col.cut > 0) t = t.left(col.cut);
                // An empty text is still written as a blank cell, because a cell that is not
                // written would have no border.
                if (t.isEmpty()) worksheet_write_blank(ws_, lxw_row_t(row_), lxw_col_t(c), f);
                else worksheet_write_string(ws_, lxw_row_t(row_), lxw_col_t(c), t.toUtf8().constData(), f);
            } else if (col.form == SheetColumn::Date) {
                // Read as a real date from the field dateSource names, so the cell holds a date
                // that Excel can sort and not a text.
                const QDate d = r.at(fieldAt(r, c)).toDate();
                // A missing or invalid date leaves an empty bordered cell.
                if (!d.isValid()) {
                    worksheet_write_blank(ws_, lxw_row_t(row_), lxw_col_t(c), f);
                } else {
                    lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws_, lxw_row_t(row_), lxw_col_t(c), &when, f);
                }
            } else {
                // Amounts with two decimals; an index as stored (the field's
                // own decimals: three for a rate, six for the UFV).
                const Decimal d = r.at(fieldAt(r, c)).toDecimal();
                const Decimal shown = col.form == SheetColumn::Index ? d : d.rounded(2);
                // The workbook stores a cell's number as a double.
                worksheet_write_number(ws_, lxw_row_t(row_), lxw_col_t(c), cellNumber(shown), f);
            }
        }
    }

    // A bold row: texts by column, amounts in the columns of `sums`.
    void boldRow(const std::map<int, QString>& texts, const std::map<QString, Decimal>& sums, bool heavy) {
        // For each column a given text wins over a sum, and a column with neither is left
        // unwritten unless it lies in the heavy frame.
        ++row_;
        for (std::size_t c = 0; c < s_.columns.size(); ++c) {
            const SheetColumn& col = s_.columns[c];
            Formats::Key k;
            k.bold = true;
            // The frame of the overall total runs from the description to the residual value of
            // the detail sheets; the code column and the three after the residual stay outside it.
            const bool boxed = heavy && c >= 1 && c <= 12;
            if (boxed) {
                k.border = LXW_BORDER_MEDIUM;
                k.white = true;
            }
            auto t = texts.find(int(c));
            auto sum = sums.find(col.field);
            if (t != texts.end()) {
                worksheet_write_string(ws_, lxw_row_t(row_), lxw_col_t(c), t->second.toUtf8().constData(),
                                       fmt_.get(k));
            } else if (sum != sums.end() && (col.form == SheetColumn::Amount || col.form == SheetColumn::Index)) {
                k.numberFormat = col.numberFormat;
                // The sum is rounded once, after adding unrounded amounts, so it can differ from
                // the sum of the cells shown: three rows of 0.004 each show 0.00, while their
                // total of 0.012 shows 0.01.
                worksheet_write_number(ws_, lxw_row_t(row_), lxw_col_t(c), cellNumber(data::round2(sum->second)),
                                       fmt_.get(k));
            } else if (boxed) {
                // Cells without content are written too, otherwise the medium border would have
                // gaps.
                worksheet_write_blank(ws_, lxw_row_t(row_), lxw_col_t(c), fmt_.get(k));
            }
        }
    }

    // Sets each column's width along with a default format, which gives cells that no row method
    // writes the column's number format.
    void widths() {
        for (std::size_t c = 0; c < s_.columns.size(); ++c) {
            Formats::Key k;
            k.numberFormat = s_.columns[c].numberFormat;
            worksheet_set_column(ws_, lxw_col_t(c), lxw_col_t(c), s_.columns[c].width, fmt_.get(k));
        }
    }

    QString value(const Record& r, std::size_t c) { return r.at(fieldAt(r, c)).toString(); }

    // The date field behind a date column: FE_HIS for CFE_HIS (the text the
    // staging rows carry), the column's own field otherwise.
    static QString dateSource(const QString& field) {
        return field.startsWith(QLatin1String("CFE_")) ? field.mid(1) : field;
    }

    // The position in the rows' structure of column c's field, found once
    // per structure: a look-up by name costs more than the cell.
    int fieldAt(const Record& r, std::size_t c) {
        // Structures are compared by address. While the rows keep sharing one, the name look-ups
        // below are not repeated.
        if (r.def() != def_) {
            def_ = r.def();
            fields_.clear();
            // All columns are looked up together at the first cell of a new structure, so a column
            // the rows lack comes up at once and not after part of a row is written.
            for (const SheetColumn& col : s_.columns) {
                const QString name = col.form == SheetColumn::Date ? dateSource(col.field) : col.field;
                const int i = def_ ? def_->fieldIndex(name) : -1;
                if (i < 0) r.get(name);  // the store's message for a field that is not there
                fields_.push_back(i);
            }
        }
        return fields_[c];
    }

    // Calls its argument for every row, in order.
    using Walk = std::function<void(const std::function<void(const Record&)>&)>;

    // The fields the group rows and totals read, by position in the rows'
    // structure, found once per structure; -1 where the rows lack one.
    struct Sums {
        const data::TableDef* def = nullptr;
        int key = -1, name = -1, items = -1;
        std::vector<int> fields;   // by place in the list of sums
    };
    // Fills the positions for r's structure and returns at once when they are already known. A
    // grouped sheet needs its key and name but tolerates missing sum fields; an ungrouped one
    // requires every sum field.
    void locate(const Record& r, Sums& at, const QStringList& sums, bool grouped) {
        if (r.def() == at.def) return;
        at.def = r.def();
        auto find = [&](const QString& name, bool required) {
            const int i = at.def ? at.def->fieldIndex(name) : -1;
            if (i < 0 && required) r.get(name);  // the store's message for a field that is not there
            return i;
        };
        if (grouped) {
            at.key = find(s_.groupKey, true);
            at.name = find(s_.groupName, true);
            // Optional: without this field the item count of each group stays at 0.
            at.items = find(QStringLiteral("NO_ITEMS"), false);
        }
        at.fields.clear();
        for (const QString& f : sums) at.fields.push_back(find(f, !grouped));
    }

    // Running sums by place in the list of sums; `met` tells which were
    // summed at all (a row that lacks a field adds nothing to it).
    struct Running {
        // sum and met run parallel to the list of names given to locate, so both must come from
        // the same list in the same order.
        std::vector<Decimal> sum;
        std::vector<char> met;
        explicit Running(std::size_t n) : sum(n), met(n, 0) {}
        void add(const Record& r, const std::vector<int>& fields) {
            for (std::size_t k = 0; k < fields.size(); ++k) {
                // A position of -1 marks a field these rows lack. It stays unmet, which later
                // leaves the total cell without a number instead of showing a false 0.
                if (fields[k] < 0) continue;
                sum[k] += r.at(fields[k]).toDecimal();
                met[k] = 1;
            }
        }
        // Turns the places back into names for boldRow, leaving out unmet ones. A field that was
        // met but adds up to zero is kept and shows as 0.
        std::map<QString, Decimal> byName(const QStringList& names) const {
            std::map<QString, Decimal> out;
            for (std::size_t k = 0; k < sum.size(); ++k)
                if (met[k]) out[names[int(k)]] += sum[k];
            return out;
        }
        void clear() {
            std::fill(sum.begin(), sum.end(), Decimal());
            std::fill(met.begin(), met.end(), 0);
        }
    };

    // Groups on the fly: a change of key closes one group and opens the next, and no rows are
    // kept. The rows must therefore arrive with equal keys together; a key that comes back later
    // starts a second group with its own heading and total.
    void detail(const Walk& rows) {
        // A sheet without its own list of sums uses the common one.
        const QStringList& sums = s_.groupSums.isEmpty() ? sheetSums() : s_.groupSums;
        Running group(std::size_t(sums.size())), overall(std::size_t(sums.size()));
        Sums at;
        int count = 0;
        QString groupName;
        // Empty until the first row has opened a group, which also tells the end of the walk
        // whether there is a group to close.
        std::optional<Decimal> key;
        // Remembers the group's key and name and writes its heading. The name is cut here, so the
        // total row repeats the same shortened text.
        auto open = [&](const Record& r) {
            key = r.at(at.key).toDecimal();
            groupName = r.at(at.name).toString().trimmed().left(s_.groupCut);
            boldRow({{0, s_.groupWord + QStringLiteral(" - ") + groupName}}, {}, false);
        };
        auto close = [&]() {
            using G = SheetSpec::GroupClose;
            std::map<int, QString> texts;
            // Total writes the total text alone, Items the count alone, and another setting writes
            // both in one row. The amounts go with the total text, so Items has none.
            if (s_.groupClose != G::Total) texts[0] = QStringLiteral("Nº Items: ") + QString::number(count);
            if (s_.groupClose != G::Items) texts[1] = QStringLiteral("TOTAL  ") + groupName;
            boldRow(texts, s_.groupClose == G::Items ? std::map<QString, Decimal>{} : group.byName(sums), false);
            // The group's sums and count start again here; the overall sums run on through the
            // groups.
            group.clear();
            count = 0;
        };
        rows([&](const Record& r) {
            locate(r, at, sums, true);
            // The row that changes the key already belongs to the new group, so closing and
            // opening come before it is written or added.
            if (!key) open(r);
            else if (r.at(at.key).toDecimal() != *key) {
                close();
                open(r);
            }
            dataRow(r);
            group.add(r, at.fields);
            overall.add(r, at.fields);
            // Adds the number the row carries, not one per row: rows holding 3 and 2 give a count
            // of 5.
            if (at.items >= 0) count += r.at(at.items).toInt();
        });
        // No change of key follows the last group, so it is closed here. With no rows nothing was
        // opened and no group total is written.
        if (key) close();
        // With no rows this framed row still appears when its text is set, but without amounts.
        if (!s_.overallText.isEmpty()) boldRow({{1, s_.overallText}}, overall.byName(sums), true);
    }

    // One row per record and a single total under them, with no grouping. The total row is written
    // even for an empty walk, then with its text alone.
    void summary(const Walk& rows) {
        const QStringList& sums = sheetSums();
        Running total(std::size_t(sums.size()));
        Sums at;
        rows([&](const Record& r) {
            locate(r, at, sums, false);
            dataRow(r);
            total.add(r, at.fields);
        });
        boldRow({{1, s_.totalsText}}, total.byName(sums), false);
    }

private:
    const SheetSpec& s_;
    lxw_worksheet* ws_;
    Formats fmt_;
    // One entry per column, in column order; empty until the first data row.
    std::vector<lxw_format*> dataFormats_;
    // The structure fields_ was worked out for; the two change together in fieldAt.
    const data::TableDef* def_ = nullptr;
    std::vector<int> fields_;
    int row_ = 0;
};

// Writes the workbook from a walk over its rows. In constant memory each row
// goes to the file's temporary parts as it is written (its texts are then
// written in their cells rather than in the shared list).
bool writeRows(const SheetSpec& setup, const Writer::Walk& rows, const QString& path, QString* error,
               bool constantMemory) {
    const QByteArray file = path.toUtf8();
    lxw_workbook_options options{};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(file.constData(), &options);
    // There is no workbook to close on this path, so it returns directly.
    if (!wb) {
        if (error) *error = QStringLiteral("No se pudo crear el libro %1").arg(path);
        return false;
    }
    // Excel allows at most 31 characters in a sheet name.
    lxw_worksheet* ws = workbook_add_worksheet(wb, setup.sheetName.left(31).toUtf8().constData());
    // The library also refuses names with characters such as / or ?, or with none of its own
    // naming rules met; a null name then lets it choose its default, so the report is not lost
    // over a month's name.
    if (!ws) ws = workbook_add_worksheet(wb, nullptr);
    Writer w(setup, wb, ws);
    w.widths();
    w.title();
    try {
        if (setup.detail) w.detail(rows);
        else w.summary(rows);
    } catch (...) {
        // Stopped half-way: nothing of the workbook is left.
        workbook_close(wb);
        // Closing is what frees the workbook, and it may also write the file, so the removal has
        // to come after it.
        QFile::remove(path);
        // Rethrown unchanged, so a caller can still tell Cancelled from a failure of the store.
        throw;
    }
    // The xlsx file is put together here, so a full disk or an unwritable path may show up only
    // now. The workbook is freed whatever the result.
    const lxw_error e = workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        if (error) *error = QString::fromUtf8(lxw_strerror(e));
        QFile::remove(path);
        return false;
    }
    return true;
}

}  // namespace

// A mantissa and a power of ten that doubles hold exactly give the nearest
// double in one division (correctly rounded, as the text conversion is).
double cellNumber(const Decimal& d) {
    // 1e22 is the last power of ten a double holds exactly, which sets the limit of 22 for the
    // scale.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Whole numbers up to 2^53 fit a double without rounding.
    constexpr __int128 kExact = __int128(1) << 53;
    const __int128 m = d.mantissa();
    // For 12.34 the mantissa is 1234 and the scale 2, so the result is 1234 / 100. Both operands
    // are exact and the division rounds once. The bound on m also makes the narrowing to long long
    // lossless.
    if (m > -kExact && m < kExact && d.scale() >= 0 && d.scale() <= 22)
        return static_cast<double>(static_cast<long long>(m)) / kPow10[d.scale()];
    return d.toDouble();
}

// For a month named ENERO ending in 2024 this gives Dep._y_Act._ENERO_2024. A null end date gives
// 0000 as the year.
QString sheetName(const MonthHeader& h) {
    return QStringLiteral("Dep._y_Act._") + h.nomMes.trimmed() + "_" +
           QString::number(h.feFin.isNull() ? 0 : h.feFin.year()).rightJustified(4, '0');
}

// The start of a workbook's file name, such as Division_MARZO_2023. The month name is trimmed
// because it lands in the middle of the name.
QString workbookStem(ReportId id, const MonthHeader& h) {
    QString word;
    switch (id) {
    case ReportId::Division: word = QStringLiteral("Division"); break;
    case ReportId::DivisionSummary: word = QStringLiteral("Resumen_Division"); break;
    case ReportId::Category: word = QStringLiteral("Rubros_Contables"); break;
    case ReportId::CategorySummary: word = QStringLiteral("Resumen_Rubros_Contables"); break;
    case ReportId::SpendingGroup: word = QStringLiteral("Partidas"); break;
    case ReportId::Project: word = QStringLiteral("Proyecto"); break;
    }
    return word + QLatin1Char('_') + h.nomMes.trimmed() + QLatin1Char('_') +
           QString::number(h.feFin.isNull() ? 0 : h.feFin.year()).rightJustified(4, '0');
}

QString sheetClosingText(const QString& path) {
    QString t = QStringLiteral(
        "Minimice el Sistema y\nabra la APLICACION EXCEL.\n\nGrabe el archivo en EXCEL, para luego\ndar un formato "
        "diferente. ");
    if (!path.isEmpty()) t += QStringLiteral("\n\nEl libro está en:\n") + QDir::toNativeSeparators(path);
    return t;
}

// The account's name in a form that can be part of a folder name. It comes from the account
// database and not from the environment, which a user can set freely.
QString accountName() {
    QString name;
#ifdef Q_OS_UNIX
    const uid_t uid = ::getuid();
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    // The call returns 0 with found left null when the account has no entry, so both are tested.
    // The strings lie in buf, hence the copy into name.
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name)
        name = QString::fromLocal8Bit(found->pw_name);
    // Everything outside this set becomes an underscore, slashes included, so the result stays a
    // single path component.
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    // The numeric id stands in for an empty name or one starting with a dot.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) name = QString::number(uid);
#endif
    return name.isEmpty() ? QStringLiteral("usuario") : name;
}

namespace {

#ifdef Q_OS_UNIX
// A folder (not a link) of this account that no one else may write into.
bool isPrivateFolder(const QString& path, bool groupMayWrite = false) {
    // lstat looks at the link itself, so a symbolic link to a folder fails the S_ISDIR test. With
    // groupMayWrite a mode of 0770 passes and 0777 does not; without it both are refused.
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    const mode_t others = groupMayWrite ? S_IWOTH : (S_IWGRP | S_IWOTH);
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & others) == 0;
}

// Reads the home folder from the account database, not from HOME; empty when there is no entry.
QString homeOfAccount() {
    struct passwd pw {};
    struct passwd* found = nullptr;
    std::vector<char> buf(16384);
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
        return QString::fromLocal8Bit(found->pw_dir);
    return {};
}

// The user's own cache folder, made (for the user only) when missing; empty
// when there is none that only this account can write into.
QString privateCacheFolder() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // An unset or relative variable is ignored, and the .cache folder of the account's home takes
    // its place, provided the home itself passes the check.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = homeOfAccount();
        if (home.isEmpty() || !isPrivateFolder(home, false)) return {};
        base = QDir(home).filePath(QStringLiteral(".cache"));
    }
    // The result of mkdir is not needed, since the next line judges whatever is there now, whoever
    // made it.
    if (!QFileInfo::exists(base)) ::mkdir(QFile::encodeName(base).constData(), 0700);
    return isPrivateFolder(base) ? base : QString();
}
#endif

// removeOldFreshFolders recognises folders by this prefix followed by six characters, the part
// mkdtemp fills in, so the prefix and the template in freshFolder must change together.
QString freshPrefix() { return QStringLiteral("volminar-xls-") + accountName() + QLatin1Char('-'); }

// The folder made fresh for this process (empty until it is made), and the
// account it was made for.
struct Fresh {
    QString path;
    // No account id is negative, so the first call of freshFolder sees a difference and makes the
    // folder.
    long long account = -1;
};
// One shared record: freshFolder fills it, and removeOldFreshFolders reads it to spare this
// process's own folder.
Fresh& freshMade() {
    static Fresh f;
    return f;
}

long long processAccount() {
#ifdef Q_OS_UNIX
    return ::getuid();
#else
    return 0;
#endif
}

// The folder made fresh for this process, once (again when the process
// has changed its account).
QString freshFolder() {
    Fresh& f = freshMade();
    if (f.account != processAccount()) {
        // Noted before the attempt, so a failure is remembered as an empty path and not tried
        // again for the same account.
        f.account = processAccount();
        f.path.clear();
        QByteArray templ = QFile::encodeName(QDir::temp().filePath(freshPrefix() + QStringLiteral("XXXXXX")));
#ifdef Q_OS_UNIX
        // mkdtemp replaces the X characters in templ itself and creates the folder with mode 0700.
        if (char* p = ::mkdtemp(templ.data())) f.path = QFile::decodeName(p);
#endif
    }
    return f.path;
}

// The host a LibreOffice lock file names (",user,host,time,profile;"), or
// empty when the file says none.
QString lockHost(const QString& lockPath) {
    QFile f(lockPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The text starts with a comma, so splitting gives an empty first part, then the user, then
    // the host at index 2.
    const QList<QByteArray> parts = f.read(4096).split(',');
    return parts.size() > 2 ? QString::fromUtf8(parts[2]).trimmed() : QString();
}

}  // namespace

// Prefers a folder in the user's cache, which stays the same between runs, then the one made for
// this process, and last a fixed name in the temporary folder. The result may not exist yet;
// prepareWorkbookFolder makes it.
QString userWorkbookFolder() {
    const QString name = QStringLiteral("volminar-xls-") + accountName();
#ifdef Q_OS_UNIX
    const QString cache = privateCacheFolder();
    if (!cache.isEmpty()) return QDir(cache).filePath(name);
#endif
    const QString fresh = freshFolder();
    return fresh.isEmpty() ? QDir::temp().filePath(name) : fresh;
}

bool prepareWorkbookFolder(const QString& folder, QString* error) {
    // exists() follows links, so a dangling link looks like a missing folder. It is kept from
    // being created through, and on Unix the check below then refuses it.
    if (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink()) {
#ifdef Q_OS_UNIX
        // Makes one level only, so the parent must exist; elsewhere mkpath makes the parents too.
        const bool made = ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0;
#else
        const bool made = QDir().mkpath(folder);
#endif
        if (!made) {
            if (error) *error = QStringLiteral("No se pudo crear la carpeta %1").arg(QDir::toNativeSeparators(folder));
            return false;
        }
    }
#ifdef Q_OS_UNIX
    // Checked even when the folder was just made. Write access for the group is tolerated here
    // because the chmod that follows takes it away.
    if (!isPrivateFolder(folder, true)) {
        if (error) *error = QStringLiteral("La carpeta %1 no es del usuario").arg(folder);
        return false;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
#endif
    return true;
}

OfficeProbe systemOfficeProbe() {
    OfficeProbe probe;
#ifdef Q_OS_LINUX
    // What the processes of this account hold open, read once.
    auto opened = std::make_shared<std::optional<std::set<std::pair<dev_t, ino_t>>>>();
    // Copies of the probe share one snapshot, taken at the first question. A file opened after
    // that goes unnoticed, so each sweep should start with a new probe.
    probe.holdsOpen = [opened](const QString& path) {
        if (!*opened) {
            std::set<std::pair<dev_t, ino_t>> files;
            for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                // Process folders in /proc are named by number; the other entries are not
                // processes.
                if (pid.isEmpty() || !pid.at(0).isDigit()) continue;
                const QString fds = QStringLiteral("/proc/") + pid + QStringLiteral("/fd");
                for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
                    struct stat st {};
                    // stat follows the descriptor's link to the opened file. Device and inode
                    // identify it, so a file opened under another path is still recognised.
                    // Processes whose descriptors cannot be read add nothing.
                    if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &st) == 0)
                        files.insert({st.st_dev, st.st_ino});
                }
            }
            *opened = std::move(files);
        }
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
        return (*opened)->count({st.st_dev, st.st_ino}) > 0;
    };
    // Asks whether this account has a spreadsheet program running; it decides whether a lock file
    // still means something. Unlike the snapshot above, it reads /proc anew on each call.
    probe.officeRunning = [] {
        static const QStringList office{QStringLiteral("soffice.bin"), QStringLiteral("soffice"),
                                        QStringLiteral("oosplash"),    QStringLiteral("libreoffice"),
                                        QStringLiteral("localc"),      QStringLiteral("gnumeric"),
                                        QStringLiteral("EXCEL.EXE"),   QStringLiteral("excel.exe")};
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (pid.isEmpty() || !pid.at(0).isDigit()) continue;
            struct stat st {};
            const QString dir = QStringLiteral("/proc/") + pid;
            // Programs of other accounts do not count, nor does a process that ended since the
            // listing.
            if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || st.st_uid != ::getuid()) continue;
            QFile comm(dir + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly) && office.contains(QString::fromUtf8(comm.readAll()).trimmed()))
                return true;
        }
        return false;
    };
#else
    probe.holdsOpen = [](const QString&) { return false; };
    // Without /proc nothing can be known, so a program is taken to be running and a workbook with
    // a lock beside it stays.
    probe.officeRunning = [] { return true; };
#endif
    return probe;
}

// Makes a new probe per call, so the list of open files is as fresh as the sweep.
int removeOldWorkbooks(const QString& folder) { return removeOldWorkbooks(folder, systemOfficeProbe()); }

// Deletes the workbooks in the folder that nothing shows to be open, along with their stale locks,
// and returns how many workbooks went. Tests pass from name to open files to lock files, and a
// doubt at a lock keeps the workbook.
int removeOldWorkbooks(const QString& folder, const OfficeProbe& probe) {
    // Matches names such as Division_MARZO_2023_12345678_123456789.xlsx; files named otherwise are
    // left alone.
    static const QRegularExpression written(QStringLiteral("^.+_\\d{8}_\\d{9}\\.xlsx$"));
    QDir dir(folder);
    // The empty name has to be caught, because QDir would take it for the current directory.
    if (folder.isEmpty() || !dir.exists()) return 0;
#ifdef Q_OS_UNIX
    if (!isPrivateFolder(folder, true)) return 0;
#endif
    const QString host = QSysInfo::machineHostName();
    int removed = 0;
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = fi.fileName();
        if (fi.isSymLink() || !written.match(name).hasMatch()) continue;
        if (probe.holdsOpen && probe.holdsOpen(fi.filePath())) continue;
        // LibreOffice and Excel keep a lock file beside an open workbook.
        QStringList locks;
        // The third form drops the first two characters of the workbook's name, so Division_x.xlsx
        // is also looked for as ~$vision_x.xlsx.
        for (const QString& l : {QStringLiteral(".~lock.") + name + QLatin1Char('#'), QStringLiteral("~$") + name,
                                 QStringLiteral("~$") + name.mid(2)})
            if (QFileInfo(dir.filePath(l)).isFile()) locks << dir.filePath(l);
        bool live = false;
        for (const QString& l : locks) {
            // The host is read from LibreOffice locks alone. Other locks, and those naming no
            // host, are judged by whether an office program is running here; a probe without that
            // function counts as running.
            const QString owner = QFileInfo(l).fileName().startsWith(QLatin1String(".~lock.")) ? lockHost(l) : QString();
            // A lock of another machine cannot be judged from here: it stays.
            if (!owner.isEmpty() && owner.compare(host, Qt::CaseInsensitive) != 0) live = true;
            else if (!probe.officeRunning || probe.officeRunning()) live = true;
        }
        if (live) continue;
        // Reached only when the locks are of this machine or name no host, and no office program
        // runs: they are leftovers and go with the workbook.
        for (const QString& l : locks) QFile::remove(l);
        if (dir.remove(name)) ++removed;
    }
    return removed;
}

void removeOldFreshFolders() {
    const QDir temp = QDir::temp();
    const QString prefix = freshPrefix();
    // This process's own folder (when it made one) stays.
    const QString own = freshMade().account == processAccount() ? QFileInfo(freshMade().path).fileName() : QString();
    for (const QString& name : temp.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // The length test keeps out accounts whose name merely starts like this one: with account
        // lab, the folder of lab-x also begins with the prefix but is two characters too long.
        if (!name.startsWith(prefix) || name.size() != prefix.size() + 6 || name == own) continue;
        const QString path = temp.filePath(name);
#ifdef Q_OS_UNIX
        if (!isPrivateFolder(path, true)) continue;
#endif
        removeOldWorkbooks(path);
        temp.rmdir(name);   // only when nothing is left in it
    }
}

QString noSpreadsheetText() {
    return QStringLiteral(
        "No se puede procesar el archivo porque no tiene la aplicación\nMicrosoft Excel instalada en su computador.");
}

// Builds the description Writer follows. The detail reports differ in grouping and titles, the
// summaries in their code and name columns.
SheetSpec sheetSpecFor(ReportId id, const Prepared& p, const Selection& s) {
    SheetSpec setup;
    setup.sheetName = sheetName(p.header);
    const QString al = QStringLiteral("AL  ") + dmy(p.header.feFin);
    const QString expressed = QStringLiteral("(Expresado en Bolivianos)");
    const QString unit = s.unit.name.trimmed();
    switch (id) {
    case ReportId::Category:
    case ReportId::Division:
    case ReportId::Project: {
        setup.columns = detailColumns(p.header, id == ReportId::Division);
        // Category and Project both group by NO_RUBRO; only Division has its own key, so the rows
        // must be ordered to match.
        setup.groupKey = id == ReportId::Division ? "NO_DIVI" : "NO_RUBRO";
        setup.groupName = id == ReportId::Division ? "NOM_DIVI" : "NOM_RUBRO";
        setup.groupWord = id == ReportId::Division ? "DIVISION " : "RUBRO ";
        QString first, second = var(p, "NOM_RUBROER").trimmed();
        if (id == ReportId::Category) {
            first = QStringLiteral("ACTUALIZACION Y DEPRECIACION DE ACTIVOS FIJOS POR RUBROS CONTABLES");
            // The overall total appears only when the selection takes in everything. Otherwise its
            // text stays empty, which makes Writer::detail leave the row out.
            if (s.second.code == kAll) setup.overallText = QStringLiteral("TOTAL  ") + unit;
        } else if (id == ReportId::Division) {
            first = QStringLiteral("ACTUALIZACION Y DEPRECIACION DE ACTIVOS FIJOS POR DIVISION (ó Departamento)");
            second = var(p, "NOM_DIVIER").trimmed();
        } else {
            first = var(p, "NOM_FINANER");
            if (s.second.code == kAll) setup.overallText = QStringLiteral("TOTAL  ") + var(p, "NOM_FINANER");
        }
        setup.titles = {{first, 11}, {second, 11}, {al, 11}, {unit, 12}, {expressed, 12}};
        break;
    }
    case ReportId::CategorySummary:
        // Sends writeRows to Writer::summary, which needs no group fields.
        setup.detail = false;
        setup.mergeFirst = 2;
        setup.mergeLast = 6;
        setup.titles = {{QStringLiteral("RESUMEN DE LA  ACTUALIZACION Y DEPRECIACION DE ACTIVOS FIJOS"), 11},
                       {al, 11},
                       {var(p, "NOM_FINANER").trimmed(), 11},
                       {var(p, "NOM_DISTRER").trimmed(), 11},
                       {expressed, 12}};
        setup.columns = summaryColumns(p.header, "NO_RUBRO", "##########", "NOM_RUBRO", "RUBRO CONTABLE");
        break;
    case ReportId::DivisionSummary:
        setup.detail = false;
        setup.mergeFirst = 1;
        setup.mergeLast = 7;
        setup.titles = {
            {QStringLiteral("RESUMEN DE LA ACTUALIZACION Y DEPRECIACION DE ACTIVOS FIJOS POR DIVISION (o Departamento)"),
             11},
            {al, 11},
            {var(p, "NOM_DISTRER").trimmed(), 12},
            {expressed, 12}};
        setup.columns = summaryColumns(p.header, "NO_DIVI", "##", "NOM_DIVI", "DIVISION (o Departamento)");
        break;
    case ReportId::SpendingGroup:
        break;
    }
    return setup;
}

// The rows are already in memory, so the workbook is kept there as well and its texts go to the
// shared list.
bool writeWorkbook(const SheetSpec& setup, const Rows& rows, const QString& path, QString* error) {
    return writeRows(
        setup, [&](const std::function<void(const Record&)>& each) { for (const Record& r : rows) each(r); }, path,
        error, false);
}

bool writeWorkbook(const SheetSpec& setup, const RowWalk& rows, const QString& path, QString* error) {
    return writeRows(setup, rows, path, error, true);
}

bool writeWorkbook(const SheetSpec& setup, data::Table& rows, const QString& path, QString* error,
                   const RowProgress& progress) {
    // Taken before the walk starts, as the fixed total the progress calls report against.
    const int total = rows.recordCount();
    return writeRows(
        setup,
        [&](const std::function<void(const Record&)>& each) {
            int done = 0;
            rows.forEach([&](int, const Record& r) {
                // Progress is asked at rows 256, 512 and so on, before that row is written. A
                // false answer throws out of the walk; writeRows then removes the unfinished file
                // and passes Cancelled on to the caller.
                if (progress && (++done & 255) == 0 && !progress(done, total)) throw Cancelled{};
                each(r);
                return true;
            });
        },
        path, error, true);
}

}  // namespace reports
