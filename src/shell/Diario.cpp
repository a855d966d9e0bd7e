/*
 * Builds the report-header values from a company row or the session, stores them as lines of
 * tab-separated text and reads them back. diarioValues() feeds writeDiario(); loadDiario()
 * reverses the format, and loadDiarioInto() lays its result over existing values. reportHeader()
 * joins both sources, starting from the session and letting the file win. Reading and writing
 * failures are thrown as TableError, which reportHeader() alone catches.
 */
#include "Diario.h"

#include "data/Table.h"
#include "shell/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace shell {

namespace {

// loadDiario() lower-cases a name before comparing it with this list, so entries here must be
// lower case.
const char* const kNames[] = {"diario1", "diario2", "diario3", "gestione",
                              "ciudade", "fecha_inie", "fecha_fine"};

bool isDiarioName(const QString& name) {
    for (const char* n : kNames)
        if (name == QLatin1String(n)) return true;
    return false;
}

// Tabs separate the parts of a line and newlines separate the values, so neither may appear raw in
// a text. The backslash is doubled so that unescape() can tell a typed backslash followed by t
// from an escaped tab.
QString escape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\t')) out += QLatin1String("\\t");
        else if (c == QLatin1Char('\n')) out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r')) out += QLatin1String("\\r");
        else out += c;
    }
    return out;
}

QString unescape(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar c = s.at(i);
        // A backslash takes the next character with it: an unknown pair gives just that character,
        // and a lone backslash at the end of the text is kept.
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            QChar n = s.at(++i);
            if (n == QLatin1Char('t')) out += QLatin1Char('\t');
            else if (n == QLatin1Char('n')) out += QLatin1Char('\n');
            else if (n == QLatin1Char('r')) out += QLatin1Char('\r');
            else out += n;
        } else {
            out += c;
        }
    }
    return out;
}

using data::dmy;

// A text field as the table stores it: blank-padded to its width (the
// store hands texts back without their trailing padding).
QString asStored(const data::Record& row, const QString& field) {
    const QString text = row.str(field);
    // Without a table definition, or for a field that is unknown or not of type C, the text is
    // returned unpadded. In a field of width 10, LA PAZ gains four blanks.
    const data::TableDef* def = row.def();
    const int i = def ? def->fieldIndex(field) : -1;
    if (i < 0 || def->fields[i].type != 'C') return text;
    return text.leftJustified(def->fields[i].width, QLatin1Char(' '));
}

}  // namespace

MemoryValues diarioValues(const data::Record& row) {
    const QDate ini = row.date(QStringLiteral("FECHA_INI"));
    const QDate fin = row.date(QStringLiteral("FECHA_FIN"));
    MemoryValues v;
    v[QStringLiteral("diario1")] = data::Value(asStored(row, QStringLiteral("EMPRESA")));
    // Both parts are trimmed before joining, so padded LA PAZ and BOLIVIA give LA PAZ-BOLIVIA with
    // no blanks around the hyphen.
    v[QStringLiteral("diario2")] = data::Value(row.str(QStringLiteral("CIUDAD")).trimmed() +
                                               QLatin1Char('-') +
                                               row.str(QStringLiteral("PAIS")).trimmed());
    v[QStringLiteral("diario3")] = data::Value(dmy(ini) + QStringLiteral("  AL  ") + dmy(fin));
    v[QStringLiteral("gestione")] = data::Value(asStored(row, QStringLiteral("GESTION")));
    v[QStringLiteral("ciudade")] = data::Value(asStored(row, QStringLiteral("CIUDAD")));
    v[QStringLiteral("fecha_inie")] = data::Value(ini);
    v[QStringLiteral("fecha_fine")] = data::Value(fin);
    return v;
}

void writeDiario(const QString& folder, const MemoryValues& values) {
    QString text;
    for (const auto& [name, value] : values) {
        if (value.isDate()) {
            // An invalid date is written with an empty third part, which loadDiario() turns back
            // into a null date. The line still has three parts, so it is not skipped on reading.
            QDate d = value.toDate();
            text += name + QStringLiteral("\tD\t") +
                    (d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString()) +
                    QLatin1Char('\n');
        } else {
            text += name + QStringLiteral("\tC\t") + escape(value.toString()) + QLatin1Char('\n');
        }
    }
    // QSaveFile writes to a temporary file and replaces the real one only in commit(), so a
    // failure at any step leaves the earlier file whole.
    QSaveFile f(QDir(folder).filePath(kDiarioFile));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        // A folder that is not writable, or an error on opening or of permission, is told as a
        // permission problem; other failures get the general text that suggests a full disk.
        const QString why = !QFileInfo(folder).isWritable() || f.error() == QFileDevice::PermissionsError ||
                                    f.error() == QFileDevice::OpenError
                                ? QStringLiteral("la carpeta es de solo lectura o no tiene permiso para escribir en ella")
                                : QStringLiteral("no se pudo escribir el archivo (¿disco lleno?)");
        throw data::TableError(QStringLiteral("No se puede escribir el archivo %1 de la carpeta %2: %3. "
                                              "Los datos de los encabezados se usan sin guardarlos.")
                                   .arg(kDiarioFile, QDir::toNativeSeparators(folder), why));
    }
}

MemoryValues loadDiario(const QString& folder) {
    QString path = data::Table::findFile(folder, QStringLiteral("DIARIO"), QStringLiteral("MEM"));
    // When the search finds nothing, the standard name is used, so opening it fails with a message
    // that names the expected path.
    if (path.isEmpty()) path = QDir(folder).filePath(kDiarioFile);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw data::TableError(QStringLiteral("No se puede leer %1: %2").arg(path, f.errorString()));
    MemoryValues out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QStringList parts = line.split(QLatin1Char('\t'));
        // The newline after the last value leaves an empty final piece, which has one part and is
        // dropped here. Tabs inside texts are escaped, so a line written by writeDiario() splits
        // into exactly three.
        if (parts.size() != 3) continue;
        const QString name = parts[0].toLower();
        if (!isDiarioName(name)) continue;
        if (parts[1] == QLatin1String("D")) {
            // An empty date is still entered under its name, so it replaces an earlier date when
            // merged by loadDiarioInto().
            out[name] = data::Value(parts[2].isEmpty()
                                        ? QDate()
                                        : QDate::fromString(parts[2], QStringLiteral("yyyyMMdd")));
        } else if (parts[1] == QLatin1String("C")) {
            out[name] = data::Value(unescape(parts[2]));
        }
    }
    return out;
}

void loadDiarioInto(const QString& folder, MemoryValues& into) {
    // The whole file is read before the first assignment, so if loadDiario() throws, the target
    // map is untouched.
    for (auto& [name, value] : loadDiario(folder)) into[name] = value;
}

MemoryValues sessionDiario(const Session& s) {
    const QString dates = dmy(s.fecha_inie) + QStringLiteral("  AL  ") +
                          dmy(s.fecha_fine);
    // The fallbacks test for an empty string, not a blank one: a text made of padding blanks
    // counts as present and is kept. The two dates have no fallback and are passed on as they are.
    return {{QStringLiteral("diario1"), s.diario1.isEmpty() ? s.empresa_ : s.diario1},
            {QStringLiteral("diario2"),
             s.diario2.isEmpty() ? s.ciudad_.trimmed() + QLatin1Char('-') + s.pais_.trimmed() : s.diario2},
            {QStringLiteral("diario3"), s.diario3.isEmpty() ? dates : s.diario3},
            {QStringLiteral("gestione"), s.gestione.isEmpty() ? s.gestion : s.gestione},
            {QStringLiteral("ciudade"), s.ciudade.isEmpty() ? s.ciudad_ : s.ciudade},
            {QStringLiteral("fecha_inie"), s.fecha_inie},
            {QStringLiteral("fecha_fine"), s.fecha_fine}};
}

MemoryValues reportHeader(const Session& s) {
    MemoryValues v = sessionDiario(s);
    // A failed read leaves the session values complete, and a file that lacks some names replaces
    // only those it has. A print can therefore go ahead without the file.
    try {
        loadDiarioInto(s.folder, v);
    } catch (const data::TableError&) {
    }
    return v;
}

}  // namespace shell
