/*
 * Draws Code 128 pictures with libzint into BMP files and hands out their paths. A call first
 * looks in a map keyed by trimmed text and boldness, and draws again only if the file is unknown
 * or gone. The paths last no longer than the object, whose temporary folder holds the files.
 */
#include "Barcode.h"

#include "data/Transaction.h"

#include <QDir>
#include <QFile>
#include <zint.h>

#include <cstring>

namespace assets {

// The folder names this process, so that a later start can tell it is left
// over once the process is gone.
BarcodePicture::BarcodePicture() : dir_(data::workFolderTemplate(QStringLiteral("cb"))) {}

QString BarcodePicture::make(const QString& code, bool bold) {
    const QString text = code.trimmed();
    if (text.isEmpty() || !dir_.isValid()) return {};
    const auto key = std::make_pair(text, bold);
    if (auto it = cache_.find(key); it != cache_.end() && QFile::exists(it->second)) return it->second;

    const QString path = dir_.filePath(QStringLiteral("cb%1.bmp").arg(++made_, 5, 10, QLatin1Char('0')));
    const QByteArray file = QFile::encodeName(path);
    // The library's outfile is a fixed array, so a longer path is refused; a cut one would name
    // another file.
    if (file.size() >= 255) return {};
    zint_symbol* s = ZBarcode_Create();
    if (!s) return {};
    s->symbology = BARCODE_CODE128;
    s->input_mode = UNICODE_MODE;
    s->scale = 1.0f;
    s->height = 40.0f;
    s->whitespace_width = 4;
    s->show_hrt = 1;
    if (bold) s->output_options |= BOLD_TEXT;
    std::strncpy(s->outfile, file.constData(), sizeof(s->outfile) - 1);
    const QByteArray data = text.toUtf8();
    const int rc = ZBarcode_Encode_and_Print(s, reinterpret_cast<const unsigned char*>(data.constData()),
                                             static_cast<int>(data.size()), 0);
    ZBarcode_Delete(s);
    // Codes below ZINT_ERROR are warnings that still leave a picture. A failure is not cached, so
    // the next call tries again.
    if (rc >= ZINT_ERROR || !QFile::exists(path)) {
        QFile::remove(path);
        return {};
    }
    cache_[key] = path;
    return path;
}

}  // namespace assets
