#pragma once

#include <QFont>

// The program's font at a pixel size: Microsoft YaHei by both of its names, then the CJK
// fonts that Linux desktops have.
QFont WindowFont(int pixelSize);

// The size of the window's own text; the result list uses a larger one.
inline constexpr int WindowTextPixels = 13;
