#pragma once

#include <stdexcept>

// Raised when the page is read while there is none to read (no document yet, or a new one
// loading). The caller decides whether that matters.
class BrowserError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
