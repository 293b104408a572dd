// TForm1's controls, created in the order of the window's layout table with their names,
// parents, positions (96 dpi), texts and settings.
#include "Unit1.h"

#include "BuiltInImage.h"
#include "ProductInfo.h"
#include "TWebBrowser.h"
#include "WindowFont.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The rows below add up to this: StatusBar1 starts at 335 and is 19 high, ending at 354.
constexpr QSize ClientSize(390, 354);

// The parent goes in last, after the forwarded arguments, so Control needs a constructor of that
// shape; the parent then owns the control.
template <typename Control, typename... Args>
Control *makeControl(const char *name, const QRect &geometry, QWidget *parent, Args &&...args)
{
    auto *control = new Control(std::forward<Args>(args)..., parent);
    control->setObjectName(QLatin1String(name));
    // An empty {} is an invalid rectangle, which leaves the placing to a layout, as for the
    // aligned frames.
    if (geometry.isValid())
        control->setGeometry(geometry);
    return control;
}

// A page of PageControl1; pages are sized by the page control.
QWidget *createPage(const char *name, const QString &caption, QTabWidget *pageControl)
{
    // Created without a parent because addTab gives the page to the tab widget, which then owns
    // it.
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    pageControl->addTab(page, caption);
    return page;
}

// A frame aligned to the top of its page (fixedHeight > 0) or filling it (fixedHeight == 0).
QGroupBox *createAlignedFrame(const char *name, int fixedHeight, QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *frame = makeControl<QGroupBox>(name, {}, page);
    layout->addWidget(frame);
    // The stretch takes the space left under the frame, which keeps it at the top; without a fixed
    // height the frame gets the whole page.
    if (fixedHeight > 0) {
        frame->setFixedHeight(fixedHeight);
        layout->addStretch();
    }
    return frame;
}

// A word-wrapped label sizes itself as on Windows: its width stays unless a single word is
// wider, which widens it, and its height grows to hold every line.
void autoSizeWrappedLabel(QLabel *label)
{
    // Measured with the font the label has now, so font, text and starting width must be settled
    // before the call.
    const QFontMetrics metrics(label->font());
    int width = label->width();
    const QStringList words =
        label->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // For a label 95 wide, a longest word of 130 pixels gives 130, while one of 80 leaves 95.
    for (const QString &word : words)
        width = std::max(width, metrics.horizontalAdvance(word));
    // Wrapped at the final width, with a height limit large enough not to constrain the result.
    const QRect text =
        metrics.boundingRect(QRect(0, 0, width, QWIDGETSIZE_MAX), Qt::TextWordWrap, label->text());
    label->resize(width, std::max(label->height(), text.height()));
}

} // namespace

// Runs first in the constructor: ConnectEvents needs these pointers, and FormCreate reads
// Edit_SoftVer and sets up WebBrowser1. As no handler is connected yet, the starting texts set
// here trigger none.
void TForm1::CreateComponents()
{
    setObjectName(QStringLiteral("Form1"));
    // CustomizeWindowHint drops the default decorations, so just the listed ones remain and there
    // is no maximize button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(ClientSize);
    // Centres the client area in the space that taskbars leave free: in 1920 x 1040 it lands at
    // (765, 343).
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, ClientSize,
                                    screen()->availableGeometry()));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // Set before the children exist; they inherit it, and autoSizeWrappedLabel later measures with
    // it.
    setFont(WindowFont(WindowTextPixels));

    StatusBar1 = makeControl<QStatusBar>("StatusBar1", {0, 335, 390, 19}, this);
    StatusBar1->setSizeGripEnabled(false);
    auto *panel = new QLabel(StatusBar1);
    panel->setFixedWidth(50);
    StatusBar1->addWidget(panel);

    Button1 = makeControl<QPushButton>("Button1", {294, 303, 75, 25}, this, QStringLiteral("退出"));
    Button2 =
        makeControl<QPushButton>("Button2", {213, 303, 75, 25}, this, QStringLiteral("软件更新"));

    PageControl1 = makeControl<QTabWidget>("PageControl1", {0, 0, 390, 297}, this);

    TabSheet1 = createPage("TabSheet1", QStringLiteral("空气质量查询"), PageControl1);
    // Memo1 ends at 51 + 191 = 242, which leaves 7 pixels inside the frame.
    GroupBox2 = createAlignedFrame("GroupBox2", 249, TabSheet1);
    Label2 = makeControl<QLabel>("Label2", {16, 21, 52, 19}, GroupBox2, QStringLiteral("城市名称"));
    ComboBox_Url = makeControl<QComboBox>("ComboBox_Url", {74, 18, 147, 27}, GroupBox2);
    // Must come before setEditText, and ConnectEvents relies on it too: a box that is not editable
    // has no line edit to filter.
    ComboBox_Url->setEditable(true);
    ComboBox_Url->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_Url->addItems({QStringLiteral("北京"), QStringLiteral("上海"), QStringLiteral("广州"),
                            QStringLiteral("深圳"), QStringLiteral("杭州"), QStringLiteral("天津"),
                            QStringLiteral("成都"), QStringLiteral("南京"), QStringLiteral("西安"),
                            QStringLiteral("武汉")});
    ComboBox_Url->setEditText(QStringLiteral("北京"));
    Button3 =
        makeControl<QPushButton>("Button3", {242, 19, 58, 25}, GroupBox2, QStringLiteral("查询"));
    Memo1 = makeControl<QPlainTextEdit>("Memo1", {7, 51, 362, 191}, GroupBox2);
    Memo1->setFont(WindowFont(16));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setTabChangesFocus(true); // Tab moves on, as in a Windows memo that wants no tabs
    Button4 =
        makeControl<QPushButton>("Button4", {306, 19, 59, 25}, GroupBox2, QStringLiteral("清空"));

    TabSheet3 = createPage("TabSheet3", QStringLiteral("空气质量标准"), PageControl1);
    GroupBox3 = createAlignedFrame("GroupBox3", 0, TabSheet3);
    Image1 = makeControl<QLabel>("Image1", {2, 21, 378, 237}, GroupBox3);
    Image1->setPixmap(QPixmap::fromImage(BuiltInPng(QStringLiteral(":/pictures/aqi-levels.png"))));
    // Stretches the picture to the label's 378 x 237 whatever its own size, without keeping its
    // proportions.
    Image1->setScaledContents(true);

    TabSheet2 = createPage("TabSheet2", QStringLiteral("关于"), PageControl1);
    Label1 =
        makeControl<QLabel>("Label1", {139, 104, 95, 19}, TabSheet2, m_settings.makerWebAddress);
    // The address comes from the settings; plain text keeps any markup in it from being
    // interpreted, in line with the plain measuring below.
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    autoSizeWrappedLabel(Label1);

    PageControl1->setCurrentWidget(TabSheet1);

    // Never shown, yet needed: FormCreate builds the caption from its text, and Button2Click puts
    // the same text into the update address.
    Edit_SoftVer = makeControl<QLineEdit>("Edit_SoftVer", {70, 299, 121, 27}, this, ProductVersion);
    Edit_SoftVer->setVisible(false);

    // Placed beyond the client area, so neither the frame nor the browser is ever seen.
    GroupBox1 = makeControl<QGroupBox>("GroupBox1", {442, 392, 334, 225}, this,
                                       QStringLiteral("GroupBox1"));
    // Built directly because its constructor takes the parent first, while makeControl passes it
    // last.
    WebBrowser1 = new TWebBrowser(GroupBox1, m_settings.browser);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(9, 32, 300, 150);

    // Each call places its second widget right after its first, so the pairs must run in chain
    // order, each starting where the previous one ended.
    QWidget::setTabOrder(Button1, Button2);
    QWidget::setTabOrder(Button2, PageControl1);
    QWidget::setTabOrder(PageControl1, ComboBox_Url);
    QWidget::setTabOrder(ComboBox_Url, Button3);
    QWidget::setTabOrder(Button3, Memo1);
    QWidget::setTabOrder(Memo1, Button4);
    QWidget::setTabOrder(Button4, Edit_SoftVer);
    QWidget::setTabOrder(Edit_SoftVer, GroupBox1);
    QWidget::setTabOrder(GroupBox1, WebBrowser1);
}
