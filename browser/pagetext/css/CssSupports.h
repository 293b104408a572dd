#pragma once

#include "CssTokenizer.h"

// Whether an @supports rule's condition holds in Chromium, as far as this engine can tell:
// declarations of the properties it reads hold when it reads their value, other properties
// of a list Chromium knows hold with any value, unknown ones do not; selector(...) holds when
// the selector parses; not, and, or and brackets combine them. Anything else is false, as it
// is for a browser that does not know it.
bool supportsConditionApplies(CssTokenRange condition);
