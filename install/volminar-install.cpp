// volminar-install ROOT [--user NAME] [--password-stdin]
// Lays out a new installation root (a folder named VOLMINAR that does not
// exist yet). User 1 is created from the name and password given: the name
// by --user or asked, the password read from standard input with
// --password-stdin or asked twice on the terminal without echo. The
// password is never taken from the command line.
#include "Template.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

std::string readLine(bool echo) {
    termios old{};
    const bool tty = isatty(STDIN_FILENO);
    if (!echo && tty) {
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (!echo && tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::cerr << "\n";
    }
    return line;
}

int usage(std::ostream& out = std::cerr, int code = 2) {
    out << "Uso: volminar-install RAIZ [--user NOMBRE] [--password-stdin]\n"
           "  RAIZ: carpeta nueva llamada VOLMINAR (no debe existir).\n";
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString root, user;
    bool passwordStdin = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--user") && i + 1 < args.size()) user = args[++i];
        else if (args[i] == QLatin1String("--password-stdin")) passwordStdin = true;
        else if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) return usage(std::cout, 0);
        else if (args[i].startsWith(QLatin1Char('-'))) return usage();
        else if (root.isEmpty()) root = args[i];
        else return usage();
    }
    if (root.isEmpty()) return usage();

    if (user.trimmed().isEmpty()) {
        std::cerr << "Nombre del usuario 1: " << std::flush;
        user = QString::fromStdString(readLine(true));
    }
    QString password;
    if (passwordStdin) {
        password = QString::fromStdString(readLine(true));
    } else {
        std::cerr << "Contraseña del usuario 1: " << std::flush;
        password = QString::fromStdString(readLine(false));
        std::cerr << "Repita la contraseña: " << std::flush;
        if (QString::fromStdString(readLine(false)) != password) {
            std::cerr << "Las contraseñas no coinciden.\n";
            return 1;
        }
    }
    const QString error = install::makeInstallation(QDir::cleanPath(QDir::current().absoluteFilePath(root)),
                                                    user, password, install::picturesFolder());
    if (!error.isEmpty()) {
        std::cerr << error.toStdString() << "\n";
        return 1;
    }
    std::cout << "Instalación creada en " << QDir::toNativeSeparators(root).toStdString() << "\n";
    return 0;
}
