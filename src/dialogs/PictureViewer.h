#pragma once
// af_muestra_img: a picture shown large, stretched to its frame. Only
// "Salir" closes it.

#include "Frame.h"

class QLabel;

namespace dialogs {

class PictureViewer : public Frame {
    Q_OBJECT
public:
    PictureViewer(shell::Session& session, const QString& path, QWidget* parent = nullptr);
    // True when a picture is shown.
    bool showsPicture() const;

private:
    QLabel* picture_ = nullptr;
};

}  // namespace dialogs
