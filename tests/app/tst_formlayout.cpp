// TForm1's layout table, window settings and initial state.
#include "StartUp.h"
#include "TWebBrowser.h"
#include "Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

namespace {

// One expected control. The name is its object name and also the tag of its data row; the parent
// is an object name too, and tab orders count separately within each parent.
struct Control
{
    const char *name;
    // Compared through inherits(), so a subclass passes as well.
    const char *className;
    const char *parent;
    QRect geometry; // null for pages, which the page control places
    const char *caption;
    int tabOrder; // -1 where none is set
};

// Creation order, as the window's layout table lists it.
const Control LayoutTable[] = {
    {"StatusBar1", "QStatusBar", "Form1", {0, 335, 390, 19}, "", -1},
    {"Button1", "QPushButton", "Form1", {294, 303, 75, 25}, "退出", 1},
    {"Button2", "QPushButton", "Form1", {213, 303, 75, 25}, "软件更新", 2},
    {"PageControl1", "QTabWidget", "Form1", {0, 0, 390, 297}, "", 3},
    {"TabSheet1", "QWidget", "PageControl1", {}, "空气质量查询", -1},
    {"GroupBox2", "QGroupBox", "TabSheet1", {0, 0, 382, 249}, "", 0},
    {"Label2", "QLabel", "GroupBox2", {16, 21, 52, 19}, "城市名称", -1},
    {"ComboBox_Url", "QComboBox", "GroupBox2", {74, 18, 147, 27}, "北京", 0},
    {"Button3", "QPushButton", "GroupBox2", {242, 19, 58, 25}, "查询", 1},
    {"Memo1", "QPlainTextEdit", "GroupBox2", {7, 51, 362, 191}, "", 2},
    {"Button4", "QPushButton", "GroupBox2", {306, 19, 59, 25}, "清空", 3},
    {"TabSheet3", "QWidget", "PageControl1", {}, "空气质量标准", -1},
    {"GroupBox3", "QGroupBox", "TabSheet3", {0, 0, 382, 260}, "", 0},
    {"Image1", "QLabel", "GroupBox3", {2, 21, 378, 237}, "", -1},
    {"TabSheet2", "QWidget", "PageControl1", {}, "关于", -1},
    {"Label1", "QLabel", "TabSheet2", {139, 104, 95, 19}, "www.a.cn", -1},
    {"Edit_SoftVer", "QLineEdit", "Form1", {70, 299, 121, 27}, "1.02.20160109", 4},
    {"GroupBox1", "QGroupBox", "Form1", {442, 392, 334, 225}, "GroupBox1", 5},
    {"WebBrowser1", "TWebBrowser", "GroupBox1", {9, 32, 300, 150}, "", 0},
};

// Compared as a list, so the order of preference counts too.
const QStringList FontFamilies = {"Microsoft YaHei", "微软雅黑", "WenQuanYi Micro Hei",
                                  "Noto Sans CJK SC"};

// Finds the text a user sees as the control's caption, wherever its class keeps it.
QString captionOf(QWidget *widget, QTabWidget *pageControl)
{
    // Comes first because a page is a plain QWidget whose caption is kept by the page control, on
    // its tab.
    if (const int page = pageControl->indexOf(widget); page >= 0)
        return pageControl->tabText(page);
    if (auto *button = qobject_cast<QPushButton *>(widget))
        return button->text();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *frame = qobject_cast<QGroupBox *>(widget))
        return frame->title();
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        return edit->text();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        return memo->toPlainText();
    // The status bar, the page control and the browser end here; a null string compares equal to
    // the empty caption in the table.
    return {};
}

// The pages of a page control are laid out only while they show.
void showPageOf(QWidget *widget, QTabWidget *pageControl)
{
    // Climbs from the widget itself to the first ancestor that is a page: Memo1, then GroupBox2,
    // then TabSheet1. A control outside the pages leaves the shown page as it is.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (pageControl->indexOf(w) >= 0) {
            pageControl->setCurrentWidget(w);
            return;
        }
    }
}

} // namespace

// Compares a freshly built TForm1 with LayoutTable and with fixed expectations. Each row gets its
// own form from init, so showing a page or moving the focus in one does not affect the next. Only
// makerAddressLabel builds a second form, because it varies a setting that is fixed before
// construction.
class TestFormLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void control_data();
    void control();
    void createdInTableOrder();
    void pagesInOrder();
    void window();
    void initialState();
    void tabKeyOrder();
    void makerAddressLabel_data();
    void makerAddressLabel();

private:
    template <typename T> T *find(const char *name) const
    {
        return m_form->findChild<T *>(QLatin1String(name));
    }
    int focusChainIndex(QWidget *widget) const;

    TForm1 *m_form = nullptr;
};

void TestFormLayout::initTestCase()
{
    PrepareApplication(*qApp);
}

void TestFormLayout::init()
{
    FormSettings settings;
    // A loopback address, so a stray lookup would not leave this machine.
    settings.searchPageAddress = QStringLiteral("http://127.0.0.1:9/s?wd=");
    settings.makerWebAddress = QStringLiteral("www.a.cn"); // fits the label's 95 pixels
    m_form = new TForm1(settings);
    m_form->show();
    // Waits until the window is really on screen before a test reads positions or sizes.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestFormLayout::cleanup()
{
    // Runs after each row, so only one m_form exists at a time.
    delete m_form;
    m_form = nullptr;
}

void TestFormLayout::control_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("tabOrder");

    // The captions are decoded explicitly because the table keeps Chinese text as bytes.
    for (const Control &c : LayoutTable)
        QTest::newRow(c.name) << c.className << c.parent << c.geometry
                              << QString::fromUtf8(c.caption) << c.tabOrder;
}

void TestFormLayout::control()
{
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(int, tabOrder);
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    // The row's tag doubles as the object name, so renaming a table entry changes which control is
    // looked up.
    auto *widget = find<QWidget>(QTest::currentDataTag());
    QVERIFY(widget);
    QVERIFY2(widget->inherits(qPrintable(className)), widget->metaObject()->className());

    auto *pageControl = find<QTabWidget>("PageControl1");
    // QTabWidget puts its pages inside an internal stack, so a page's parentWidget() is not the
    // page control. Membership is asked of the control instead.
    if (parent == QLatin1String("PageControl1")) {
        QVERIFY(pageControl->indexOf(widget) >= 0);
    } else {
        QVERIFY(widget->parentWidget());
        QCOMPARE(widget->parentWidget()->objectName(), parent);
    }

    // Pages have an empty rectangle in the table and skip this check.
    if (!geometry.isNull()) {
        showPageOf(widget, pageControl);
        // Retried, because a page that has just become current may get its layout only when events
        // are processed.
        QTRY_COMPARE(widget->geometry(), geometry);
    }
    QCOMPARE(captionOf(widget, pageControl), caption);

    // Among the controls of one parent, a lower tab order comes first in the focus chain.
    if (tabOrder >= 0) {
        // Compares the control with each sibling that has an order. For Memo1 with order 2,
        // Button3 with 1 must come earlier in the chain and Button4 with 3 must not.
        for (const Control &other : LayoutTable) {
            if (other.tabOrder < 0 || QLatin1String(other.parent) != parent ||
                QLatin1String(other.name) == name)
                continue;
            auto *sibling = find<QWidget>(other.name);
            QCOMPARE(focusChainIndex(sibling) < focusChainIndex(widget), other.tabOrder < tabOrder);
        }
    }
}

void TestFormLayout::createdInTableOrder()
{
    QStringList tableOrder;
    for (const Control &c : LayoutTable)
        tableOrder.append(QLatin1String(c.name));

    // Siblings are listed among their parent's children in the order they were created.
    QStringList creationOrder;
    // A page control keeps its pages in tab order; its stack reorders them as they show.
    auto *pageControl = find<QTabWidget>("PageControl1");
    // Works as a stack with its top at the front, starting from the form.
    QList<QObject *> pending = {m_form};
    while (!pending.isEmpty()) {
        QObject *object = pending.takeFirst();
        // Unnamed and internal objects are not recorded, but their children are still visited, so
        // controls inside them are found.
        if (tableOrder.contains(object->objectName()))
            creationOrder.append(object->objectName());
        QList<QObject *> children = object->children();
        if (object == pageControl) {
            children.clear();
            for (int i = 0; i < pageControl->count(); ++i)
                children.append(pageControl->widget(i));
        }
        // Children go in front of what is waiting, which makes the walk depth first: TabSheet1 and
        // everything in it come before TabSheet3, as in the table.
        pending = children + pending;
    }
    QCOMPARE(creationOrder, tableOrder);
}

void TestFormLayout::pagesInOrder()
{
    auto *pageControl = find<QTabWidget>("PageControl1");
    QCOMPARE(pageControl->count(), 3);
    // TabSheet3 is the second page and TabSheet2 the last; the numbers in the names do not give
    // the order.
    const char *pages[] = {"TabSheet1", "TabSheet3", "TabSheet2"};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(pageControl->widget(i)->objectName(), QLatin1String(pages[i]));
}

void TestFormLayout::window()
{
    QCOMPARE(m_form->objectName(), QStringLiteral("Form1"));
    // The version follows the name without a space.
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Brisvane1.02.20160109"));

    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags.testFlag(Qt::Window));
    // Without this flag Qt may add default title-bar buttons, so the missing maximize button
    // depends on it.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    QCOMPARE(m_form->size(), QSize(390, 354));
    QCOMPARE(m_form->minimumSize(), QSize(390, 354));
    QCOMPARE(m_form->maximumSize(), QSize(390, 354));
    // Equal minimum and maximum sizes clamp the request, so 600 by 500 leaves the form at 390 by
    // 354.
    m_form->resize(600, 500);
    QCOMPARE(m_form->size(), QSize(390, 354));

    const QRect screen = m_form->screen()->availableGeometry();
    // QRect::center() works in whole pixels and an even size has no middle pixel, so the centres
    // may differ by one.
    QVERIFY(qAbs(m_form->geometry().center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(m_form->geometry().center().y() - screen.center().y()) <= 1);

    QCOMPARE(m_form->font().families(), FontFamilies);
    QCOMPARE(m_form->font().pixelSize(), 13);
    auto *memo = find<QPlainTextEdit>("Memo1");
    QCOMPARE(memo->font().families(), FontFamilies);
    // The memo has its own, larger size; the button checked below shows that the form's 13 pixels
    // still reach other controls.
    QCOMPARE(memo->font().pixelSize(), 16);
    QCOMPARE(find<QPushButton>("Button3")->font().pixelSize(), 13);
}

void TestFormLayout::initialState()
{
    QCOMPARE(find<QTabWidget>("PageControl1")->currentWidget()->objectName(),
             QStringLiteral("TabSheet1"));

    auto *city = find<QComboBox>("ComboBox_Url");
    QVERIFY(city->isEditable());
    // Pressing Enter after typing a city must not append it to the list.
    QCOMPARE(city->insertPolicy(), QComboBox::NoInsert);
    QStringList entries;
    for (int i = 0; i < city->count(); ++i)
        entries.append(city->itemText(i));
    // The order matters as well, as the list is compared entry by entry.
    QCOMPARE(entries, QStringList({"北京", "上海", "广州", "深圳", "杭州", "天津", "成都", "南京",
                                   "西安", "武汉"}));

    auto *memo = find<QPlainTextEdit>("Memo1");
    QVERIFY(!memo->isReadOnly());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);

    auto *image = find<QLabel>("Image1");
    QVERIFY(image->hasScaledContents());
    // The picture itself is 358 by 229; scaled contents stretch it to the label's 378 by 237.
    QCOMPARE(image->pixmap().size(), QSize(358, 229));

    auto *label = find<QLabel>("Label1");
    // Keeps a configured address from being read as rich text.
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(label->wordWrap());

    // isHidden() asks whether the control itself was hidden, so a page or parent that does not
    // show could not satisfy this by accident.
    QVERIFY(find<QLineEdit>("Edit_SoftVer")->isHidden());
    // 查询 becomes the default only after a key press in the city box, so a new form has none.
    for (const char *name : {"Button1", "Button2", "Button3", "Button4"})
        QVERIFY2(!find<QPushButton>(name)->isDefault(), name);

    // The frame with the browser lies wholly outside the client area.
    QVERIFY(!m_form->rect().intersects(find<QGroupBox>("GroupBox1")->geometry()));
    QVERIFY(find<TWebBrowser>("WebBrowser1")->Silent());

    auto *statusBar = find<QStatusBar>("StatusBar1");
    QVERIFY(!statusBar->isSizeGripEnabled());
    const QList<QLabel *> panels = statusBar->findChildren<QLabel *>();
    // The count has to hold before first() is used below.
    QCOMPARE(panels.size(), 1);
    QCOMPARE(panels.first()->width(), 50);
    QCOMPARE(panels.first()->text(), QString());
}

void TestFormLayout::tabKeyOrder()
{
    // Tab moves the focus only in an active window.
    QApplication::setActiveWindow(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    find<QPushButton>("Button1")->setFocus();

    QStringList visited;
    // There are seven stops, so the seventh Tab must be back on Button1, where the walk began.
    // This also shows that Tab leaves Memo1 instead of typing into it, and that the hidden
    // Edit_SoftVer is skipped.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        // The tab bar stands for its page control.
        while (focus && (focus->objectName().isEmpty() || focus->objectName().startsWith("qt_")))
            focus = focus->parentWidget();
        // An empty entry means that no named control was found up to the top, and makes the
        // comparison fail.
        visited.append(focus ? focus->objectName() : QString());
    }
    QCOMPARE(visited, QStringList({"Button2", "PageControl1", "ComboBox_Url", "Button3", "Memo1",
                                   "Button4", "Button1"}));
}

void TestFormLayout::makerAddressLabel_data()
{
    QTest::addColumn<QString>("address");
    // Wider and taller are measured against the 95 by 19 pixels that LayoutTable gives Label1.
    QTest::addColumn<bool>("wider");
    QTest::addColumn<bool>("taller");

    QTest::newRow("fits") << "www.a.cn" << false << false;
    // Word wrap cannot break inside a word, so the label has to grow sideways.
    QTest::newRow("one long word widens it") << "www.a-long-maker-address.example" << true << false;
    // Each word fits within 95 pixels but the three together do not, so only the height grows.
    QTest::newRow("words wrap onto more lines") << "www.a.cn www.b.cn www.c.cn" << false << true;
}

// A word-wrapped label as on Windows: its left edge and width stay, a word too wide for it
// widens it, and its height holds every line.
void TestFormLayout::makerAddressLabel()
{
    QFETCH(QString, address);
    QFETCH(bool, wider);
    QFETCH(bool, taller);

    FormSettings settings;
    settings.makerWebAddress = address;
    // Stands beside m_form and is never shown; find() would search m_form, so the label is looked
    // up in this form directly.
    TForm1 form(settings);
    auto *label = form.findChild<QLabel *>(QStringLiteral("Label1"));
    QCOMPARE(label->text(), address);
    // Growing must not move the upper left corner.
    QCOMPARE(label->pos(), QPoint(139, 104));
    QCOMPARE(label->width() > 95, wider);
    QCOMPARE(label->height() > 19, taller);
    // Measures the wrapped text again at the label's final width, with 1000 pixels of height to
    // spare, to learn how much room it really needs.
    const QRect needed = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 1000),
                                                           Qt::TextWordWrap, address);
    QVERIFY(needed.width() <= label->width());
    QVERIFY(needed.height() <= label->height());
}

// Gives the position of a widget counted from the form. Internal widgets count as well, so only
// the order of two results means anything, not the distance between them.
int TestFormLayout::focusChainIndex(QWidget *widget) const
{
    int index = 0;
    // The chain is a ring, so coming back to the form means that every widget has been seen; a
    // widget outside it gives -1.
    for (QWidget *w = m_form->nextInFocusChain(); w != m_form; w = w->nextInFocusChain(), ++index)
        if (w == widget)
            return index;
    return -1;
}

QTEST_MAIN(TestFormLayout)
#include "tst_formlayout.moc"
