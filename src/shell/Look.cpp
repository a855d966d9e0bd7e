/*
 * Builds the header bands and gives disabled boxes one look, by palette for the application or by
 * style sheet for a screen; explainWhileDisabled() attaches a helper object that swaps a widget's
 * tooltip as it is enabled or disabled.
 */
#include "Look.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>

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

QPalette withDisabledBoxes(QPalette p) {
    p.setColor(QPalette::Disabled, QPalette::Base, disabledBoxGround());
    p.setColor(QPalette::Disabled, QPalette::Text, disabledBoxText());
    return p;
}

void showDisabledBoxes() {
    // Setting the palette needs the application object, so without one nothing happens.
    if (qApp) QApplication::setPalette(withDisabledBoxes(QApplication::palette()));
}

QString disabledBoxesSheet() {
    return QStringLiteral("QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QComboBox:disabled "
                          "{ color: %1; background: %2; }")
        .arg(disabledBoxText().name(), disabledBoxGround().name());
}

namespace {
class DisabledTip : public QObject {
public:
    // `w` is the parent and deletes this object with itself. Calling update() covers a widget that
    // is already disabled, for which no change event would come.
    DisabledTip(QWidget* w, QString why) : QObject(w), w_(w), why_(std::move(why)) {
        w->installEventFilter(this);
        update();
    }

protected:
    // The event also reaches `w` when a parent is disabled. Returning false lets it go on to the
    // widget.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == w_ && e->type() == QEvent::EnabledChange) update();
        return false;
    }

private:
    void update() {
        if (w_) w_->setToolTip(w_->isEnabled() ? QString() : why_);
    }
    QPointer<QWidget> w_;
    QString why_;
};
}  // namespace

void explainWhileDisabled(QWidget* w, const QString& why) {
    if (w) new DisabledTip(w, why);
}

}  // namespace shell
