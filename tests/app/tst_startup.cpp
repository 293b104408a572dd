// Start-up before the window: the visual style and the application title.
#include "StartUp.h"
#include "Unit1.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QRegularExpression>
#include <QTest>

class TestStartUp : public QObject
{
    Q_OBJECT

private slots:
    void missingStyleKeepsSystemLook();
    void prepareApplication();
    void styleSheetParsesOnTheWindow();
};

void TestStartUp::missingStyleKeepsSystemLook()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not applied")));
    QVERIFY(!ApplyVisualStyle(*qApp, QStringLiteral(":/styles/no-such-style.qss")));
    QCOMPARE(qApp->styleSheet(), QString());
}

void TestStartUp::prepareApplication()
{
    PrepareApplication(*qApp);

    QCOMPARE(QApplication::applicationName(), QStringLiteral("Ostrelin"));
    QCOMPARE(QApplication::applicationDisplayName(), QStringLiteral("Ostrelin"));

    QFile styleSheet(QString::fromUtf16(VisualStyleResource));
    QVERIFY(styleSheet.open(QIODevice::ReadOnly | QIODevice::Text));
    QCOMPARE(qApp->styleSheet(), QString::fromUtf8(styleSheet.readAll()));

    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    for (const int size : {16, 24, 32, 48, 64, 72, 96, 128})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

// Qt parses an application style sheet when it first styles a widget and only warns when
// the sheet is broken, so a warning here is a failure.
void TestStartUp::styleSheetParsesOnTheWindow()
{
    PrepareApplication(*qApp);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
}

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
