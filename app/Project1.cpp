// Entry point: no arguments or environment are read. The one file is the browser profile,
// shared with brisvane-query.
#include "BrowserProfile.h"
#include "StartUp.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The main window is a top-level window, so it has its own taskbar button showing its
    // caption.
    PrepareApplication(app);
    FormSettings settings;
    // As the system's browser control did: the user's cookies, and the site opened first.
    settings.browser.profileDirectory = defaultProfileDirectory();
    settings.browser.firstVisit = true;
    TForm1 Form1(settings);
    Form1.show();
    return QApplication::exec();
}
