#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The encoding a label names, as browsers read labels: ASCII white space around it is ignored,
// case does not matter, and "gb2312", "latin1" or "x-sjis" stand for GBK, windows-1252 and
// Shift_JIS. Returns the encoding's canonical name ("UTF-8", "GBK", "gb18030", "Big5",
// "windows-1252", "replacement", "UTF-16LE", ...), or an empty array for a label no browser
// knows.
QByteArray encodingForLabel(QByteArrayView label);
