/*
 * Builds a font whose families Qt tries in the listed order, sized in pixels, not points.
 */
#include "WindowFont.h"

#include <QStringList>

QFont WindowFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑"),
                      QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(pixelSize);
    return font;
}
