#pragma once

#include <QString>

// The air-quality snippet of a page's visible text: from "空气质量指数：" up to (not including)
// "数据来源：", trimmed, and accepted only if it still contains "空气质量指数". Returns the
// empty string when the page gives no such snippet. Both front ends turn page text into a
// result line with this one function.
QString ExtractResult(const QString &pageText);
