#pragma once

// Standard output and error of the command-line programs: the bytes written are exactly the
// UTF-8 given. Free of Qt, so it can be built and tried on its own.

#include <cstdio>
#include <string_view>

// Call once at start. On Windows a redirected stdout or stderr is switched to binary mode, so
// "\n" is not turned into "\r\n"; elsewhere nothing needs doing.
void PrepareStandardStreams();

// Writes UTF-8 text to stdout or stderr. A Windows console gets it as UTF-16 (WriteConsoleW),
// which shows Chinese whatever the console's code page; everything else gets the bytes.
// Returns whether all of it was written.
bool WriteText(std::FILE *stream, std::string_view utf8);
