// The floor for start-up time: the least a Qt Widgets program does before its window maps.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(390, 354);
    window.show();
    return app.exec();
}
