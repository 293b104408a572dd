#include "StartUp.h"

#include <QApplication>
#include <QFile>
#include <QIcon>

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
    ApplyVisualStyle(app, QString::fromUtf16(VisualStyleResource));
    QApplication::setApplicationName(QString::fromUtf16(ApplicationTitle));
    QApplication::setDesktopFileName(QStringLiteral("brisvane"));
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 72, 96, 128})
        icon.addFile(QStringLiteral(":/icons/brisvane-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}
