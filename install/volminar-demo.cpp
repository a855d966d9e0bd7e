// volminar-demo PARENT_DIR
// Creates the demo installation PARENT_DIR/VOLMINAR with the company
// "EMPRESA DEMO S.A." (fiscal year 2026). User 1 is ADMIN; its password is
// taken from VOLMINAR_DEMO_PASSWORD, or generated and printed once here.
#include "Demo.h"
#include "Template.h"

#include <QCoreApplication>
#include <QDir>
#include <iostream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const char* usage = "Uso: volminar-demo CARPETA\n"
                        "  Crea en CARPETA la instalación de demostración VOLMINAR.\n";
    if (args.size() == 1 && (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
        std::cout << usage;
        return 0;
    }
    // An option is never taken for the folder's name.
    if (args.size() != 1 || args[0].startsWith(QLatin1Char('-'))) {
        std::cerr << usage;
        return 2;
    }
    QString password = qEnvironmentVariable("VOLMINAR_DEMO_PASSWORD");
    const bool generated = password.trimmed().isEmpty();
    if (generated) password = install::generatePassword();
    const QString parent = QDir::cleanPath(QDir::current().absoluteFilePath(args[0]));
    const QString error = install::makeDemo(parent, QStringLiteral("ADMIN"), password,
                                            install::picturesFolder());
    if (!error.isEmpty()) {
        std::cerr << error.toStdString() << "\n";
        return 1;
    }
    std::cout << "Demostración creada en " << QDir::toNativeSeparators(parent + QStringLiteral("/VOLMINAR")).toStdString()
              << "\n";
    if (generated)
        std::cout << "Usuario: ADMIN   Contraseña: " << password.toStdString()
                  << "   (anótela: no se vuelve a mostrar)\n";
    else
        std::cout << "Usuario: ADMIN   Contraseña: la de VOLMINAR_DEMO_PASSWORD\n";
    return 0;
}
