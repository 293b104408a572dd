#pragma once

#include <QFont>

// The program's font at a pixel size: Microsoft YaHei by both of its names, then the CJK
// fonts that Linux desktops have.
QFont WindowFont(int pixelSize);
