// Qt's own texts in the window (edit menus, message box buttons) are Chinese like the rest.
#include "StartUp.h"
#include "Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Opens a popup or a modal dialog with `open` (a menu pops up without blocking, a message box
// blocks) and returns what `read` saw of it before it was closed.
template <typename Widget, typename Read>
QStringList readModal(const std::function<void()> &open, Widget *(*current)(), Read read)
{
    QStringList seen;
    // The timer is started before open() because a message box keeps control inside open() until
    // it is closed: the box's own event loop then delivers the timeouts. A menu returns at once,
    // and qWaitFor below runs the loop instead.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // Null until the widget is up, so each 10 ms tick simply tries again. The texts are read
        // before close(), while the widget is still showing. A reader that returns an empty list
        // leaves the wait running until its timeout.
        if (Widget *widget = current()) {
            seen = read(widget);
            widget->close();
        }
    });
    closer.start(10);
    open();
    (void)QTest::qWaitFor([&seen] { return !seen.isEmpty(); });
    return seen;
}

QMenu *openMenu()
{
    // The cast gives null for a popup of another type, which readModal treats as nothing open yet.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

QMessageBox *openMessageBox()
{
    return qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
}

QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(QLatin1Char('\t'), 0, 0));
    }
    return texts;
}

} // namespace

class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void standardTextsAreChinese();
};

// One window serves three checks in turn: the memo's menu, the city box's menu, then the message
// box, each closed by readModal before the next opens.
void TestQtTranslations::standardTextsAreChinese()
{
    PrepareApplication(*qApp);
    TForm1 form;
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    const QStringList editMenu = {
        QStringLiteral("撤消(&U)"), QStringLiteral("重做(&R)"), QStringLiteral("剪切(&T)"),
        QStringLiteral("复制(&C)"), QStringLiteral("粘贴(&P)"), QStringLiteral("删除"),
        QStringLiteral("全选"),
    };
    const auto rightClick = [](QWidget *target) {
        // The returned callable holds its own copy of the pointer, so it stays usable after
        // rightClick has returned. The event can live on the stack because sendEvent delivers it
        // before returning.
        return [target] {
            const QPoint at = target->rect().center();
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
            QApplication::sendEvent(target, &event);
        };
    };
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    // A scroll area takes its mouse and context menu events through the viewport, so the event
    // goes there and not to the memo itself.
    QCOMPARE(readModal(rightClick(memo->viewport()), openMenu, menuTexts), editMenu);
    auto *city = form.findChild<QComboBox *>(QStringLiteral("ComboBox_Url"));
    QCOMPARE(readModal(rightClick(city->lineEdit()), openMenu, menuTexts), editMenu);

    // An empty city is what makes Button3 answer with the message box.
    city->setEditText(QString());
    const auto click = [&form] {
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("Button3")),
                          Qt::LeftButton);
    };
    const QStringList buttons = readModal(click, openMessageBox, [](QMessageBox *box) {
        return QStringList{box->text(), box->button(QMessageBox::Ok)->text()};
    });
    QCOMPARE(buttons, QStringList({QStringLiteral("请输入城市名称."), QStringLiteral("确定")}));
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
