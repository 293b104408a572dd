#pragma once

#include <QByteArray>

struct LookupOutcome;

// The lines brisvane-query writes for one city, UTF-8 with a final newline.

// The result line for stdout, its line breaks turned into spaces; empty when the city gave
// none.
QByteArray TextLine(const LookupOutcome &outcome);
// One compact JSON object: city, address, result (the result line as it is), ok, error,
// elapsed_ms. result and error are null when absent.
QByteArray JsonLine(const LookupOutcome &outcome);
// The reason line for stderr; empty when the city gave a result line.
QByteArray ReasonLine(const LookupOutcome &outcome);
