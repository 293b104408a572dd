#pragma once

#include "CssTokenizer.h"

#include <QByteArrayView>

// Whether a media query list (a media attribute or an @media prelude) holds for the screen
// the page text is read on: a 1280x800 desktop screen at 1 device pixel per CSS pixel, light
// colour scheme, a fine pointer that can hover. An empty list holds; a query that cannot be
// read, or that asks about a feature or value not known here, does not, as in browsers.
bool mediaQueryListApplies(CssTokenRange queries);
bool mediaQueryListApplies(QByteArrayView queries);
