// volminar: the fixed-asset program, started in a fiscal-year folder.
#include <QApplication>
#include <QLabel>
#include <QDir>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel w(QStringLiteral("Activos Fijos - %1").arg(QDir::currentPath()));
    w.resize(640, 200);
    w.show();
    return app.exec();
}
