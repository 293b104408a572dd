// Entry point: no arguments, environment or files are read.
#include "StartUp.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The main window is a top-level window, so it has its own taskbar button showing its
    // caption.
    PrepareApplication(app);
    TForm1 Form1;
    Form1.show();
    return QApplication::exec();
}
