#pragma once

#include "HtmlNodes.h"
#include "HtmlToken.h"

// The quirks mode a document's doctype puts it in.
QuirksMode quirksModeOf(const HtmlToken &doctype);
