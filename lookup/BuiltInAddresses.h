#pragma once

#include <QString>

// The program's three web addresses. The two of the maker's site come from the build's
// configuration (BRISVANE_UPDATE_PAGE_ADDRESS, BRISVANE_MAKER_WEB_ADDRESS).
extern const QString SearchPageAddress;
extern const QString UpdatePageAddress;
extern const QString MakerWebAddress;
