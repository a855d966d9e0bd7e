/*
 * Finds a layout by name in a list of folders, parses it, and lays it out over rows with the
 * report's variables. The ways of loading all end in fromXml, which leaves either a parsed layout
 * or an error text in the report. layOut and check need that layout and give back the stored error
 * when it is absent. Both turn exceptions from the layout engine into message texts.
 */
#include "Report.h"

#include "Render.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace print {

shell::Notice Result::notice() const { return {error, QStringLiteral("Impresión"), shell::Icon::Stop, {}}; }

shell::Notice Report::notice() const { return {error_, QStringLiteral("Impresión"), shell::Icon::Stop, {}}; }

QStringList layoutFolders() {
    QStringList out;
    // Paths are made absolute and cleaned before comparing, so one folder reached by two routes is
    // listed once, at its earliest place. An empty entry is dropped because QDir would take it as
    // the current folder.
    auto add = [&](const QString& f) {
        if (f.isEmpty()) return;
        QString c = QDir::cleanPath(QDir(f).absolutePath());
        if (!out.contains(c)) out << c;
    };
    const QString env = qEnvironmentVariable("VOLMINAR_LAYOUTS");
    for (const QString& f : env.split(QDir::listSeparator(), Qt::SkipEmptyParts)) add(f);
    QString app;
    // applicationDirPath needs an application object; without one `app` stays empty and the build
    // tree test below is skipped too.
    if (QCoreApplication::instance()) {
        app = QCoreApplication::applicationDirPath();
        add(app + QStringLiteral("/layouts"));
        add(app);
    }
    const QString src = qEnvironmentVariable("VOLMINAR_SOURCE_DIR");
    if (!src.isEmpty()) add(src + QStringLiteral("/layouts"));
#if defined(PRINT_SOURCE_DIR) && defined(PRINT_BINARY_DIR)
    // Running from the build tree: the layouts of the source tree.
    const QString bin = QDir::cleanPath(QStringLiteral(PRINT_BINARY_DIR));
    // The slash added to both sides makes the prefix end at a folder boundary: with /x/build as
    // the build folder, /x/build/bin matches but /x/build2 does not.
    if (!app.isEmpty() && (QDir::cleanPath(app) + '/').startsWith(bin + '/'))
        add(QStringLiteral(PRINT_SOURCE_DIR) + QStringLiteral("/layouts"));
#endif
    return out;
}

namespace {

// Refuses ".." anywhere, so "A..B" fails although it is no path.
bool plainName(const QString& name) {
    return !name.trimmed().isEmpty() && !name.contains('/') && !name.contains('\\') && !name.contains(QLatin1String(".."));
}

}  // namespace

QString findLayout(const QString& name) {
    QString n = name.trimmed();
    if (n.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) n.chop(4);
    if (!plainName(n)) return {};
    // Folder order is priority: the first match wins and hides same-named layouts in later
    // folders.
    for (const QString& folder : layoutFolders()) {
        QDir dir(folder);
        if (!dir.exists()) continue;
        const QStringList files = dir.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files);
        for (const QString& f : files)
            if (QFileInfo(f).completeBaseName().compare(n, Qt::CaseInsensitive) == 0) return dir.filePath(f);
    }
    return {};
}

Report Report::load(const QString& name) {
    QString path = findLayout(name);
    if (path.isEmpty()) {
        Report r;
        r.name_ = name;
        if (!plainName(name))
            r.error_ = QStringLiteral("Nombre de formato de reporte no válido: \"%1\"").arg(name);
        else
            r.error_ = QStringLiteral("No se encuentra el formato de reporte \"%1\" (buscado en: %2)")
                           .arg(name.trimmed(), layoutFolders().join(QStringLiteral(", ")));
        return r;
    }
    Report r = fromFile(path);
    // Replaces the file's base name set by fromXml, on failure too. The layout keeps its own:
    // asking for "af_distr" and finding AF_DISTR.xml gives name() "af_distr" but layout()->name
    // "AF_DISTR".
    r.name_ = name.trimmed();
    return r;
}

Report Report::fromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Report r;
        r.name_ = QFileInfo(path).completeBaseName();
        r.error_ = QStringLiteral("No se puede leer el formato de reporte %1: %2").arg(path, f.errorString());
        return r;
    }
    return fromXml(f.readAll(), path);
}

Report Report::fromXml(const QByteArray& xml, const QString& path) {
    Report r;
    r.name_ = QFileInfo(path).completeBaseName();
    auto layout = parseLayout(xml, path, &r.error_);
    if (layout) {
        layout->name = r.name_;
        // Copies of a report share this one const layout, while each has its own variables.
        r.layout_ = std::make_shared<const Layout>(std::move(*layout));
        r.error_.clear();
    }
    return r;
}

QString Report::name() const { return name_; }

QString Report::path() const { return layout_ ? layout_->path : QString(); }

void Report::setVariable(const QString& name, const data::Value& value) { vars_.set(name, value); }

void Report::setVariables(const Variables& vars) { vars_.merge(vars); }

void Report::setVariables(const std::map<QString, data::Value>& vars) {
    for (const auto& [name, value] : vars) vars_.set(name, value);
}

// `pages` is assigned only once paginate returns, so a failure leaves its old content. The
// progress callback is not passed on here.
bool Report::layOut(const RowSource& rows, Pages& pages, QString* error) const {
    if (!layout_) {
        if (error) *error = error_.isEmpty() ? QStringLiteral("No se cargó ningún formato de reporte") : error_;
        return false;
    }
    try {
        pages = paginate(*layout_, rows, vars_);
        return true;
    } catch (const RenderError& e) {
        if (error) *error = e.text;
    } catch (const std::exception& e) {
        if (error)
            *error = QStringLiteral("Error al preparar el reporte %1: %2").arg(layout_->path, QString::fromUtf8(e.what()));
    }
    return false;
}

Result Report::check(const RowSource& rows) const {
    Result r;
    if (!layout_) {
        r.ok = false;
        r.error = error_.isEmpty() ? QStringLiteral("No se cargó ningún formato de reporte") : error_;
        return r;
    }
    try {
        r.pages = countPages(*layout_, rows, vars_, progress_);
    } catch (const RenderError& e) {
        r.ok = false;
        r.error = e.text;
    } catch (const RenderCancelled&) {
        r.cancelled = true;
    } catch (const std::exception& e) {
        r.ok = false;
        r.error = QStringLiteral("Error al preparar el reporte %1: %2").arg(layout_->path, QString::fromUtf8(e.what()));
    }
    return r;
}

}  // namespace print
