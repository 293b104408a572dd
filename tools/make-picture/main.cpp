// Draws the air quality index picture into a PNG (8-bit RGBA, not interlaced).
// Usage: make-picture OUTPUT.png   (runs on the offscreen platform; needs a CJK font)
#include "AqiPicture.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTextStream>

#include <algorithm>

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef Q_OS_WIN
    // The offscreen platform looks for fonts only in Qt's own folder, which Windows setups lack.
    if (!qEnvironmentVariableIsSet("QT_QPA_FONTDIR"))
        qputenv("QT_QPA_FONTDIR", qgetenv("WINDIR") + "\\Fonts");
#endif
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: make-picture OUTPUT.png\n";
        return 2;
    }

    const QStringList families = {QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑"),
                                  QStringLiteral("WenQuanYi Micro Hei"),
                                  QStringLiteral("Noto Sans CJK SC")};
    const QStringList installed = QFontDatabase::families();
    const bool haveCjkFont = std::any_of(families.begin(), families.end(),
                                         [&](const QString &f) { return installed.contains(f); });
    if (!haveCjkFont) {
        err << "none of these fonts is installed: " << families.join(QStringLiteral(", ")) << '\n';
        return 1;
    }
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(12);

    QImageWriter writer(args.at(1), "png");
    if (!writer.write(DrawAqiPicture(font))) {
        err << "cannot write " << args.at(1) << ": " << writer.errorString() << '\n';
        return 1;
    }
    return 0;
}
