#include "StartUp.h"

#include "BuiltInImage.h"
#include "QtTranslations.h"
#include "WindowFont.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QPixmap>

bool ApplyVisualStyle(QApplication &app, const QString &styleSheetPath)
{
    QFile file(styleSheetPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("Visual style %s not applied: %s", qPrintable(styleSheetPath),
                 qPrintable(file.errorString()));
        return false;
    }
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
    return true;
}

void PrepareApplication(QApplication &app)
{
    // Widgets that the style sheet restyles fall back to the application font rather than
    // to their window's, so the application font is the window font.
    QApplication::setFont(WindowFont(WindowTextPixels));
    InstallQtTranslations(app);
    ApplyVisualStyle(app, QString::fromUtf16(VisualStyleResource));
    QApplication::setApplicationName(QString::fromUtf16(ApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("brisvane"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 72, 96, 128})
        icon.addPixmap(
            QPixmap::fromImage(BuiltInPng(QStringLiteral(":/icons/brisvane-%1.png").arg(size))));
    QApplication::setWindowIcon(icon);
}
