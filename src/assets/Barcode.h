#pragma once
// Barcode pictures of asset codes: Code 128 with the code written under the
// bars, drawn with libzint into BMP files of a private temporary folder that
// lives as long as this object.

#include <QString>
#include <QTemporaryDir>
#include <map>
#include <utility>

namespace assets {

class BarcodePicture {
public:
    BarcodePicture();
    // Path of the picture of the trimmed `code` (bold text when asked), or
    // empty when none could be made (blank code, a character Code 128
    // cannot hold, no temporary folder).
    QString make(const QString& code, bool bold = false);
    // The folder the pictures are written in.
    QString folder() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    int made_ = 0;
    std::map<std::pair<QString, bool>, QString> cache_;
};

}  // namespace assets
