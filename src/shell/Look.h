#pragma once
// What every screen of the program shows the same way: the window captions
// and the header band across the top of a screen.

#include <QColor>
#include <QString>

class QLabel;
class QPalette;
class QWidget;

namespace shell {

// The caption of the program's screens and dialogs.
inline QString moduleCaption() { return QStringLiteral("       MODULO : Activos Fijos"); }
// The same caption led by the product's name (the asset, inventory and
// catalog-picker windows).
inline QString productModuleCaption() { return QStringLiteral("KELDORA       MODULO : Activos Fijos"); }

// The colour of the header band of the catalog and utility screens (the
// asset screens take the session's frame colour instead).
inline QColor headerBandColour() { return QColor(0x1f, 0x3f, 0x73); }

// The style sheet of a screen's header band: bold white text of `points`
// size on `background`.
inline QString headerBandStyle(const QColor& background, int points) {
    return QStringLiteral("QLabel { background: %1; color: white; font-weight: bold; font-size: %2pt; }")
        .arg(background.name())
        .arg(points);
}

// The header band of a catalog or utility screen, named "LBL_TIT_FORM":
// `text` centred, bold white 14 pt on headerBandColour(), at least
// `height` high.
QLabel* centredHeaderBand(QWidget* parent, const QString& text, int height);

// The title band of a form screen (assets, inventory, transfers), named
// "LBL_TIT_FORM": its text at an indent of 12 from the left, bold white
// 12 pt on the session's frame colour `background`, at least 34 high.
QLabel* formTitleBand(QWidget* parent, const QColor& background);

// A box that cannot be used never passes for an empty one waiting for
// input: disabled boxes (text boxes, lists, tables) are shaded grey, and
// what they show stays readable in dark grey.
inline QColor disabledBoxGround() { return QColor(0xd4, 0xd4, 0xd4); }
inline QColor disabledBoxText() { return QColor(0x55, 0x55, 0x55); }
// `p` with the disabled look of boxes.
QPalette withDisabledBoxes(QPalette p);
// Gives the whole application that look (its palette).
void showDisabledBoxes();
// The same look as a style-sheet rule, for screens whose own style sheet
// shades boxes.
QString disabledBoxesSheet();

// While `w` is disabled its tooltip says `why` (a tooltip shows on a
// disabled control too); enabled, it has none.
void explainWhileDisabled(QWidget* w, const QString& why);

}  // namespace shell
