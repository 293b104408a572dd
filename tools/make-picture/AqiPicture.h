#pragma once

#include <QImage>

class QFont;

// The picture of the air quality index levels shown on the "空气质量标准" tab: a 358x229 table
// (a 32-pixel header band, six 27-pixel rows, each with a one-pixel rule at its foot) and the
// footnote under it, drawn with the given CJK font.
QImage DrawAqiPicture(const QFont &font);
