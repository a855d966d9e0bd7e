// launcher: company and fiscal-year picker; starts volminar in the chosen year.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::puts("launcher: company and fiscal-year picker (not built yet)");
    return 0;
}
