#include "Unit1.h"

#include "FinishedPageFromLoad.h"
#include "JudgePage.h"
#include "PageEngine.h"
#include "ResultLines.h"
#include "SearchAddress.h"
#include "TWebBrowser.h"
#include "UpdateAddress.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

namespace {

QString ProductCode;
QString ProductTitle;

bool isEnterKey(const QKeyEvent &event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

QStringList lines(const QPlainTextEdit &memo)
{
    QStringList result;
    for (QTextBlock block = memo.document()->begin(); block.isValid(); block = block.next())
        result.append(block.text());
    return result;
}

// Adds text after the last line, like adding a line to a list: a trailing empty line (the
// empty list, or text that ends in a line break) takes it instead of staying above it.
// Line breaks inside text start further lines.
void appendLine(QPlainTextEdit &memo, const QString &text)
{
    QTextCursor cursor(memo.document());
    cursor.movePosition(QTextCursor::End);
    if (!cursor.block().text().isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
}

} // namespace

TForm1::TForm1(const FormSettings &settings, QWidget *parent)
    : QWidget(parent), m_settings(settings)
{
    CreateComponents();
    ConnectEvents();
    FormCreate();
}

void TForm1::ConnectEvents()
{
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    // Keys reach the editable box itself; double clicks land on its edit field.
    ComboBox_Url->installEventFilter(this);
    ComboBox_Url->lineEdit()->installEventFilter(this);
    connect(WebBrowser1, &TWebBrowser::OnStatusTextChange, this,
            &TForm1::WebBrowser1StatusTextChange);
    connect(WebBrowser1, &TWebBrowser::OnNewWindow2, this, &TForm1::WebBrowser1NewWindow2);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ComboBox_Url && event->type() == QEvent::KeyPress) {
        // The window sees Enter before the box's key handler runs, so the key press that
        // makes Button3 the default does not already click it.
        const bool enter = isEnterKey(*static_cast<QKeyEvent *>(event));
        if (enter)
            ClickDefaultButton();
        ComboBox_UrlKeyPress();
        // The box has no use for Enter: it never adds the typed text to its list.
        return enter;
    }
    if (watched == ComboBox_Url && event->type() == QEvent::InputMethod &&
        !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty()) {
        ComboBox_UrlKeyPress(); // text typed through an input method is typed all the same
    } else if (event->type() == QEvent::MouseButtonDblClick &&
               watched == ComboBox_Url->lineEdit()) {
        ComboBox_UrlDblClick();
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // Enter that the focused control did not use comes up to the window. As on Windows, a
    // focused button takes it for itself; otherwise the default button does, if any.
    if (isEnterKey(*event)) {
        auto *focusedButton = qobject_cast<QPushButton *>(focusWidget());
        if (focusedButton && focusedButton->isEnabled()) {
            focusedButton->click();
            return;
        }
        if (ClickDefaultButton())
            return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm1::ClickDefaultButton()
{
    // Button3 is the only button that ever becomes the default, once the city box had a key.
    if (!Button3->isDefault() || !Button3->isVisible() || !Button3->isEnabled())
        return false;
    Button3->click();
    return true;
}

void TForm1::FormCreate()
{
    ProductCode = QStringLiteral("pm2.5");
    ProductTitle = QStringLiteral("Brisvane");
    setWindowTitle(ProductTitle + Edit_SoftVer->text());
    WebBrowser1->setSilent(true);
}

void TForm1::Button1Click()
{
    close();
}

void TForm1::Button2Click()
{
    const QString version = Edit_SoftVer->text();
    // Fire and forget: whether a browser opened is not reported.
    QDesktopServices::openUrl(
        QUrl(BuildUpdateAddress(ProductCode, version, m_settings.updatePageAddress)));
}

void TForm1::Button3Click()
{
    if (ComboBox_Url->currentText().isEmpty()) {
        QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(),
                        QStringLiteral("请输入城市名称."), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    Memo1->clear();
    WebBrowser1->Stop();
    WebBrowser1->Navigate(
        BuildSearchAddress(ComboBox_Url->currentText(), m_settings.searchPageAddress));
}

void TForm1::Button4Click()
{
    Memo1->clear();
}

void TForm1::ComboBox_UrlDblClick()
{
    ComboBox_Url->clear();
    ComboBox_Url->clearEditText();
}

void TForm1::ComboBox_UrlKeyPress()
{
    Button3->setDefault(true);
}

void TForm1::WebBrowser1StatusTextChange(const QString &Text)
{
    if (Text != PageEngine::DoneText)
        return;
    try {
        const BrowserDocument document = WebBrowser1->Document();
        const FinishedPage page = FinishedPageFromLoad(document.loadFailure(), document.url(),
                                                       document.Body().Innertext());
        // Only a result line counts; an over-long snippet, which only a broken or hostile page
        // gives, would freeze the window while the list lays out megabytes of one line.
        const PageJudgement judgement = JudgePage(page, ComboBox_Url->currentText());
        if (judgement.outcome != PageJudgement::Outcome::Line)
            return;
        // Only a line that is the bare result counts: lines added here carry the city.
        if (ContainsLineIgnoringCase(lines(*Memo1), judgement.snippet))
            return;
        appendLine(*Memo1, judgement.line);
        WebBrowser1->Stop();
        WebBrowser1->Navigate(QStringLiteral("about:blank"));
    } catch (...) {
        // A page that cannot be read yet, or any other failure, leaves the list as it is.
    }
}

void TForm1::WebBrowser1NewWindow2(QObject ** /*ppDisp*/, bool *Cancel)
{
    if (Cancel)
        *Cancel = true;
}
