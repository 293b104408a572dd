// The floor for a window that shows any text: the minimal window plus one line of Chinese,
// which brings in the font system (configuration, font database, one CJK face, shaping).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(390, 354);
    auto *label = new QLabel(QStringLiteral("空气质量查询"), &window);
    label->move(16, 16);
    window.show();
    return app.exec();
}
