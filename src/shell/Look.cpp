#include "Look.h"

#include <QLabel>

namespace shell {

QLabel* centredHeaderBand(QWidget* parent, const QString& text, int height) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("LBL_TIT_FORM"));
    l->setAlignment(Qt::AlignCenter);
    l->setMinimumHeight(height);
    l->setStyleSheet(headerBandStyle(headerBandColour(), 14));
    return l;
}

QLabel* formTitleBand(QWidget* parent, const QColor& background) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("LBL_TIT_FORM"));
    l->setMinimumHeight(34);
    l->setIndent(12);
    l->setStyleSheet(headerBandStyle(background, 12));
    return l;
}

}  // namespace shell
