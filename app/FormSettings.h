#pragma once

#include "BrowserSettings.h"
#include "BuiltInAddresses.h"

#include <QString>

// Everything TForm1 takes from outside. The program uses the defaults; tests point the
// search at a loopback server and shrink the browser's limits.
struct FormSettings
{
    QString searchPageAddress = SearchPageAddress;
    QString updatePageAddress = UpdatePageAddress;
    QString makerWebAddress = MakerWebAddress;
    BrowserSettings browser;
};
