// The picture viewer af_muestra_img.
#include "DialogsFixture.h"

#include "dialogs/PictureViewer.h"

#include <QImage>
#include <QPushButton>

using namespace dialogstest;
using dialogs::PictureViewer;

namespace {

class Viewer : public DialogsTest {};

// Escape and close() are both refused, so the viewer stays visible until Cmd_salir is clicked.
// That click is also what turns cod_cta_ from 15 into *.
TEST_F(Viewer, ShowsThePictureAndLeavesOnlyBySalir) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = dir.file("ACTIVO1.PNG");
    ASSERT_TRUE(image.save(file));

    // The padded path must load, so blanks around it are ignored; a blank path and a missing file
    // still open the viewer, without a picture.
    struct Case {
        QString path;
        bool shown;
    } const cases[] = {{"  " + file + "  ", true}, {"          ", false},
                       {dir.file("NOEXISTE.JPG"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Set again on each pass, since the previous one left * here.
        session.cod_cta_ = QStringLiteral("15");
        PictureViewer v(session, c.path);
        v.show();
        EXPECT_EQ(session.cod_cta_, QStringLiteral("15"));  // untouched on opening
        EXPECT_EQ(v.windowTitle(), QStringLiteral("IMAGEN"));
        EXPECT_EQ(v.showsPicture(), c.shown);
        QTest::keyClick(&v, Qt::Key_Escape);
        v.close();
        EXPECT_TRUE(v.isVisible());
        v.findChild<QPushButton*>("Cmd_salir")->click();
        EXPECT_FALSE(v.isVisible());
        EXPECT_EQ(session.cod_cta_, QStringLiteral("*"));
    }
}

}  // namespace
