// TForm1's commands: 查询 with an empty city, 清空, the city box's double click and keys,
// 退出 and the title-bar close, 软件更新, and the refused new window.
#include "FixtureServer.h"
#include "StartUp.h"
#include "TWebBrowser.h"
#include "Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// What a modal message box showed before the test pressed its OK button.
struct SeenMessageBox
{
    // Stays 0 when no box appeared while the closing timer ran.
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

QString decodedTarget(const FixtureRequest &request)
{
    // The target arrives percent-encoded; decoded, it can be compared with plain Chinese text.
    return QUrl::fromPercentEncoding(request.target);
}

} // namespace

// Drives a real TForm1 against a FixtureServer and judges each command by what it leaves behind:
// requests received, the text in Memo1, URLs opened and modal boxes. Each test calls createForm
// itself, because some must prepare settings or URL handlers first.
class TestFormHandlers : public QObject
{
    Q_OBJECT

public slots:
    // Takes the place of the system browser. QDesktopServices calls it by name through the
    // meta-object, so it must stay a slot and keep the name given to setUrlHandler.
    void openUrl(const QUrl &url) { m_openedUrls.append(url); }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void queryWithEmptyCity_data();
    void queryWithEmptyCity();
    void clearLeavesBrowserAlone();
    void doubleClickEmptiesCityBox();
    void defaultButton_data();
    void defaultButton();
    void exit_data();
    void exit();
    void updateLink_data();
    void updateLink();
    void newWindowRefused();

private:
    // Gives null when no child has both this type and this object name.
    template <typename T> T *find(const char *name) const
    {
        return m_form->findChild<T *>(QLatin1String(name));
    }
    void createForm(FormSettings settings = {});

    FixtureServer *m_server = nullptr;
    TForm1 *m_form = nullptr;
    QList<QUrl> m_openedUrls;
};

void TestFormHandlers::initTestCase()
{
    PrepareApplication(*qApp);
}

void TestFormHandlers::init()
{
    m_server = new FixtureServer(this);
    QVERIFY(m_server->start());
    // The path matches the address that createForm sets. The page has none of the markers
    // ExtractResult looks for.
    m_server->route("/s", FixtureResponse::page("<html><body><p>没有结果</p></body></html>"));
}

void TestFormHandlers::cleanup()
{
    // The form goes first, so it never outlives the server it loads from. The null pointers keep a
    // later cleanup from deleting twice.
    delete m_form;
    m_form = nullptr;
    delete m_server;
    m_server = nullptr;
    // The handlers are global to the process and would otherwise still catch URLs in the next
    // test. Removing one that was not set does nothing.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    m_openedUrls.clear();
}

void TestFormHandlers::createForm(FormSettings settings)
{
    // Replaces whatever search address the caller passed, so a query reaches the fixture and not
    // the real search service.
    settings.searchPageAddress = m_server->url("/s?wd=").toString();
    m_form = new TForm1(settings);
    m_form->show();
    // Focus and key presses work reliably only in the active window.
    QApplication::setActiveWindow(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
}

void TestFormHandlers::queryWithEmptyCity_data()
{
    QTest::addColumn<QString>("city");
    QTest::addColumn<bool>("refused");

    QTest::newRow("empty") << "" << true;
    // Only the empty string is refused; a single space is looked up as a city, so the box's text
    // must not be trimmed before the check.
    QTest::newRow("a space is not empty") << " " << false;
}

void TestFormHandlers::queryWithEmptyCity()
{
    QFETCH(QString, city);
    QFETCH(bool, refused);
    createForm();
    auto *memo = find<QPlainTextEdit>("Memo1");
    memo->setPlainText(QStringLiteral("旧结果"));
    find<QComboBox>("ComboBox_Url")->setEditText(city);

    // The box is modal: a timer running inside its event loop reads and closes it.
    SeenMessageBox seen;
    QTimer closer;
    // The click below does not return while a box is open, so the timer has to be running
    // beforehand. Ticks that find no message box do nothing.
    connect(&closer, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        ++seen.count;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        // Closes the box and lets the click return, so everything of interest is read before this.
        box->button(QMessageBox::Ok)->click();
    });
    closer.start(10);
    QTest::mouseClick(find<QPushButton>("Button3"), Qt::LeftButton);

    if (refused) {
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.title, QStringLiteral("Ostrelin"));
        QCOMPARE(seen.text, QStringLiteral("请输入城市名称."));
        QCOMPARE(seen.icon, QMessageBox::NoIcon);
        QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(memo->toPlainText(), QStringLiteral("旧结果"));
        // A request would arrive later through the event loop, so it gets time to show up before
        // its absence is taken as proof.
        QTest::qWait(300);
        QCOMPARE(m_server->requests().size(), 0);
    } else {
        QCOMPARE(seen.count, 0);
        // The old results go at the click itself, without waiting for the page.
        QCOMPARE(memo->toPlainText(), QString());
        QTRY_COMPARE(m_server->requests().size(), 1);
        QCOMPARE(decodedTarget(m_server->requests().first()), "/s?wd=" + city + "空气质量指数");
    }
    QVERIFY(!QApplication::activeModalWidget());
}

void TestFormHandlers::clearLeavesBrowserAlone()
{
    createForm();
    auto *memo = find<QPlainTextEdit>("Memo1");
    memo->setPlainText(QStringLiteral("北京空气质量指数：85 良\n上海空气质量指数：60 良"));
    QTest::mouseClick(find<QPushButton>("Button4"), Qt::LeftButton);
    QCOMPARE(memo->toPlainText(), QString());
    // Clearing must not start a load, not even a delayed one.
    QTest::qWait(300);
    QCOMPARE(m_server->requests().size(), 0);
}

void TestFormHandlers::doubleClickEmptiesCityBox()
{
    createForm();
    auto *city = find<QComboBox>("ComboBox_Url");
    // The event goes to the line edit, the child that receives the mouse in an editable combo box.
    QTest::mouseDClick(city->lineEdit(), Qt::LeftButton);
    QCOMPARE(city->currentText(), QString());
    // The double click drops the list of cities as well as the text.
    QCOMPARE(city->count(), 0);

    // Typing a city (through an input method, as Chinese is typed) and querying still works
    // with the empty list; the typed text counts as a key press in the box.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("上海"));
    QApplication::sendEvent(city, &typed);
    QCOMPARE(city->currentText(), QStringLiteral("上海"));
    QVERIFY(find<QPushButton>("Button3")->isDefault());
    QTest::mouseClick(find<QPushButton>("Button3"), Qt::LeftButton);
    QTRY_COMPARE(m_server->requests().size(), 1);
    QCOMPARE(decodedTarget(m_server->requests().first()), QStringLiteral("/s?wd=上海空气质量指数"));
    // Querying does not add the typed city to the list.
    QCOMPARE(city->count(), 0);
}

void TestFormHandlers::defaultButton_data()
{
    QTest::addColumn<int>("keyBefore"); // pressed in the city box first; 0 for none
    QTest::addColumn<QString>("enterOn");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("queried");
    QTest::addColumn<bool>("listCleared");

    // No button is the default yet, so Enter has nothing to push.
    QTest::newRow("no key yet, Enter on the tabs") << 0 << "tabs" << 0 << false << false;
    // This Enter makes 查询 the default, but the same press does not query.
    QTest::newRow("the first key is Enter in the box")
        << 0 << "ComboBox_Url" << 0 << false << false;
    QTest::newRow("after a letter, Enter in the box")
        << int(Qt::Key_A) << "ComboBox_Url" << 0 << true << true;
    QTest::newRow("after a letter, Enter on the tabs")
        << int(Qt::Key_A) << "tabs" << 0 << true << true;
    QTest::newRow("after Escape, Enter in the box")
        << int(Qt::Key_Escape) << "ComboBox_Url" << 0 << true << true;
    QTest::newRow("after an arrow key, Enter in the box")
        << int(Qt::Key_Left) << "ComboBox_Url" << 0 << true << true;
    // The memo takes Enter as a line break, so the old text stays.
    QTest::newRow("after a letter, Enter in the list, which takes it")
        << int(Qt::Key_A) << "Memo1" << 0 << false << false;
    // A focused push button takes Enter ahead of the default one: the list is emptied but no
    // request follows.
    QTest::newRow("after a letter, Enter on focused 清空 pushes 清空")
        << int(Qt::Key_A) << "Button4" << 0 << false << true;
    // Page 1 hides the page that holds 查询, and a hidden default button is not pushed.
    QTest::newRow("after a letter, Enter on another page, where 查询 is hidden")
        << int(Qt::Key_A) << "tabs" << 1 << false << false;
}

// Before a key press in the city box Enter does not query; from the key press on, Enter in
// a control that has no use for it does, and typing Enter never adds to the box's list.
void TestFormHandlers::defaultButton()
{
    QFETCH(int, keyBefore);
    QFETCH(QString, enterOn);
    QFETCH(int, page);
    QFETCH(bool, queried);
    QFETCH(bool, listCleared);
    createForm();
    auto *city = find<QComboBox>("ComboBox_Url");
    auto *memo = find<QPlainTextEdit>("Memo1");
    auto *query = find<QPushButton>("Button3");
    auto *pageControl = find<QTabWidget>("PageControl1");
    memo->setPlainText(QStringLiteral("旧结果"));

    if (keyBefore) {
        city->setFocus();
        // Only the Escape row uses this; a letter changes the text.
        const QString before = city->currentText();
        QTest::keyClick(city, Qt::Key(keyBefore));
        if (keyBefore == Qt::Key_Escape)
            QCOMPARE(city->currentText(), before); // Escape does nothing else
    }
    // Checked before Enter is sent, because Enter in the box would itself make 查询 the default.
    QCOMPARE(query->isDefault(), keyBefore != 0);

    pageControl->setCurrentIndex(page);
    // The tab bar is reached through its page control; other targets are found by object name.
    QWidget *target = enterOn == QLatin1String("tabs") ? pageControl->tabBar()
                                                       : find<QWidget>(qPrintable(enterOn));
    target->setFocus();
    // Makes sure the target accepted focus, or the row would test Enter somewhere else.
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key_Return);

    // Clearing happens during the key press, so it can be checked at once, while the request needs
    // waiting for.
    QCOMPARE(memo->toPlainText().isEmpty(), listCleared);
    if (queried) {
        QTRY_COMPARE(m_server->requests().size(), 1);
    } else {
        QTest::qWait(200);
        QCOMPARE(m_server->requests().size(), 0);
    }
    // From the box's first key press on, 查询 stays the default.
    QCOMPARE(query->isDefault(), keyBefore != 0 || enterOn == QLatin1String("ComboBox_Url"));
    // The ten cities the box starts with, no more: Enter inserts nothing.
    QCOMPARE(city->count(), 10);
}

void TestFormHandlers::exit_data()
{
    QTest::addColumn<bool>("titleBar");

    QTest::newRow("退出") << false;
    QTest::newRow("title-bar close") << true;
}

// Closing the main window, either way, ends the message loop.
void TestFormHandlers::exit()
{
    QFETCH(bool, titleBar);
    createForm();

    // A zero timer fires only once exec() below runs the loop, so the close happens inside the
    // loop it has to end.
    QTimer::singleShot(0, m_form, [this, titleBar] {
        if (titleBar)
            m_form->windowHandle()->close();
        else
            QTest::mouseClick(find<QPushButton>("Button1"), Qt::LeftButton);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // If the loop does not end by itself, it ends after five seconds with 99, and the comparison
    // with 0 fails instead of the test hanging.
    connect(&guard, &QTimer::timeout, this, [] { QApplication::exit(99); });
    guard.start(5000);

    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!m_form->isVisible());
}

void TestFormHandlers::updateLink_data()
{
    QTest::addColumn<QString>("updatePageAddress"); // empty for the built-in one
    QTest::addColumn<QString>("expected");

    // The code pm2.5 and the version 1.02.20160109 are joined without a separator, which gives
    // pm2.51.02.20160109.
    QTest::newRow("built-in address") << "" << UpdatePageAddress + "pm2.51.02.20160109";
    QTest::newRow("another address") << "http://127.0.0.1:9/?qq="
                                     << "http://127.0.0.1:9/?qq=pm2.51.02.20160109";
}

void TestFormHandlers::updateLink()
{
    QFETCH(QString, updatePageAddress);
    QFETCH(QString, expected);
    // The built-in address comes from the build's configuration, so both schemes are caught.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    FormSettings settings;
    // An empty column leaves the default of FormSettings in place.
    if (!updatePageAddress.isEmpty())
        settings.updatePageAddress = updatePageAddress;
    createForm(settings);
    auto *memo = find<QPlainTextEdit>("Memo1");
    memo->setPlainText(QStringLiteral("旧结果"));

    QTest::mouseClick(find<QPushButton>("Button2"), Qt::LeftButton);

    // The handler lives in this thread and is called directly, so no waiting is needed. The count
    // also guards first() below.
    QCOMPARE(m_openedUrls.size(), 1);
    QCOMPARE(m_openedUrls.first(), QUrl(expected));
    // Holds for the built-in row too, so that address has to end in its qq= parameter.
    QCOMPARE(m_openedUrls.first().query(), QStringLiteral("qq=pm2.51.02.20160109"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("旧结果"));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestFormHandlers::newWindowRefused()
{
    createForm();
    QObject page;
    QObject *disp = &page;
    bool cancel = false;
    // Both arguments are pointers the handler may write through. A refusal sets cancel and leaves
    // disp alone; the values are read right after the emit, so the handler has to run directly.
    emit find<TWebBrowser>("WebBrowser1")->OnNewWindow2(&disp, &cancel);
    QVERIFY(cancel);
    QCOMPARE(disp, &page);
}

// The class with Q_OBJECT stands in this source file, so its moc output has to be included below.
QTEST_MAIN(TestFormHandlers)
#include "tst_formhandlers.moc"
