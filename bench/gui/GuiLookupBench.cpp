// Benchmark harness: the real window, with its search pointed at a loopback server, timed from
// the "查询" click to the result line appearing in Memo1.
// Usage: bench-gui-lookup SEARCH_ADDRESS CITY
// Prints "elapsed_ms=N" and the result line; exits 1 when no line came within 30 s.
#include "StartUp.h"
#include "Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: bench-gui-lookup SEARCH_ADDRESS CITY\n", stderr);
        return 2;
    }
    PrepareApplication(app);
    FormSettings settings;
    settings.searchPageAddress = arguments.at(1);
    TForm1 form(settings);
    form.show();

    auto *city = form.findChild<QComboBox *>(QStringLiteral("ComboBox_Url"));
    auto *query = form.findChild<QPushButton *>(QStringLiteral("Button3"));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    if (!city || !query || !memo) {
        std::fputs("bench-gui-lookup: the window's controls were not found\n", stderr);
        return 2;
    }

    QElapsedTimer clock;
    QObject::connect(memo, &QPlainTextEdit::textChanged, &app, [&] {
        const QString text = memo->toPlainText();
        if (text.isEmpty())
            return; // "查询" clears the list first
        std::printf("elapsed_ms=%.1f\n%s\n", clock.nsecsElapsed() / 1e6, text.toUtf8().constData());
        QApplication::exit(0);
    });
    QTimer::singleShot(30000, &app, [] {
        std::fputs("bench-gui-lookup: no result line within 30 s\n", stderr);
        QApplication::exit(1);
    });
    // Click once the window is up and the event loop runs, as a user would.
    QTimer::singleShot(0, &form, [&] {
        city->setCurrentText(arguments.at(2));
        clock.start();
        query->click();
    });
    return QApplication::exec();
}
