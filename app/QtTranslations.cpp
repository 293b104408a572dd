#include "QtTranslations.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallQtTranslations(QApplication &app)
{
    const QString programDir = QApplication::applicationDirPath();
    // Qt's deploy script puts them in translations/ beside bin/, windeployqt by hand in
    // translations/ beside the program.
    const QStringList folders = {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                 QDir(programDir).filePath(QStringLiteral("translations")),
                                 QDir(programDir).filePath(QStringLiteral("../translations")),
                                 programDir};
    // qtbase_ holds the widgets' texts; qt_ is the catalogue a Windows deployment merges
    // them into.
    const QStringList names = {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qt_zh_CN")};
    auto *translator = new QTranslator(&app);
    for (const QString &folder : folders) {
        for (const QString &name : names) {
            if (translator->load(name, folder))
                return QApplication::installTranslator(translator);
        }
    }
    qWarning("Qt's zh_CN translations were not found; Qt's own texts stay in English");
    delete translator;
    return false;
}
