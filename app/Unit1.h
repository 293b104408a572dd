#pragma once

// The main window. A lookup flows through it like this:
//   Button3Click ("查询")   checks the city box, clears Memo1, stops WebBrowser1 and navigates
//                           it to BuildSearchAddress(city); then returns at once.
//   WebBrowser1            loads the page in the background, renders it in a renderer
//                           process, and reports status texts.
//   WebBrowser1StatusTextChange
//                           on "完成" reads Document -> Body -> Innertext, has JudgePage cut
//                           the snippet out with ExtractResult, appends city + snippet to Memo1
//                           unless the bare snippet is already a line, and parks the browser
//                           on "about:blank".
// Everything runs on the UI thread; a new "查询" cancels the lookup before it.

#include "FormSettings.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class TWebBrowser;

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(const FormSettings &settings = {}, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateComponents();
    void ConnectEvents();
    bool ClickDefaultButton();

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ComboBox_UrlDblClick();
    void ComboBox_UrlKeyPress();
    void WebBrowser1StatusTextChange(const QString &Text);
    void WebBrowser1NewWindow2(QObject **ppDisp, bool *Cancel);

    const FormSettings m_settings;

    // The controls keep the names they have in the window's layout table; each is also its
    // objectName.
    QStatusBar *StatusBar1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *ComboBox_Url = nullptr;
    QPushButton *Button3 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button4 = nullptr;
    QWidget *TabSheet3 = nullptr;
    QGroupBox *GroupBox3 = nullptr;
    QLabel *Image1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Edit_SoftVer = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    TWebBrowser *WebBrowser1 = nullptr;
};
