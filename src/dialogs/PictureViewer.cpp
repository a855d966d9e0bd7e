/*
 * Loads a picture file into a bordered label that fills the dialog, and reports afterwards whether
 * the load succeeded.
 */
#include "PictureViewer.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

PictureViewer::PictureViewer(shell::Session& session, const QString& path, QWidget* parent)
    : Frame(session, QStringLiteral("af_muestra_img"), QStringLiteral("IMAGEN"),
            QStringLiteral("IMAGEN"), false, parent, false) {
    titleLabel()->hide();
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("imgMuestra1"));
    picture_->setFrameStyle(QFrame::Box | QFrame::Plain);
    picture_->setLineWidth(1);
    picture_->setScaledContents(true);
    picture_->setMinimumSize(640, 480);
    // Ignoring the size hint keeps a large picture from forcing the window to its own size; the
    // minimum above still holds.
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    if (!path.trimmed().isEmpty()) {
        QPixmap pixmap(path.trimmed());
        // A missing or unreadable file gives a null pixmap; the frame then stays empty and no
        // message appears.
        if (!pixmap.isNull()) picture_->setPixmap(pixmap);
    }
    body()->addWidget(picture_, 1);
    QPushButton* exit = addButton(QStringLiteral("Cmd_salir"), QStringLiteral("&Salir"));
    connect(exit, &QPushButton::clicked, this, &Frame::cancel);
    resize(700, 600);
}

bool PictureViewer::showsPicture() const {
    return !picture_->pixmap().isNull();
}

}  // namespace dialogs
