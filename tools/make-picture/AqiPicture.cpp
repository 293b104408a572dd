/*
 * Paints a fixed-size table of air quality levels into an image, working from top to bottom. The
 * header and the rows go through one band helper that differs only in colours, height and texts,
 * and a running top coordinate places each row under the last and the footnote under them all.
 */
#include "AqiPicture.h"

#include <QFont>
#include <QPainter>

namespace {

constexpr int Width = 358;
constexpr int Height = 229;
constexpr int HeaderHeight = 32;
constexpr int RowHeight = 27;
constexpr int ColumnX[] = {10, 82, 150};

const QColor HeaderBackground(250, 250, 250);
const QColor HeaderRule(240, 240, 240);
const QColor HeaderText(102, 102, 102);
const QColor RowRule(243, 243, 243);
const QColor RowText(51, 51, 51);
const QColor FootnoteText(102, 102, 102);

struct Row
{
    const char *range;
    const char *level;
    const char *advice;
};

constexpr Row Rows[] = {
    {"0-50", "1级 优", "参加户外活动呼吸清新空气"},
    {"50-100", "2级 良", "可以正常进行室外活动"},
    {"101-150", "3级 轻度", "敏感人群减少体力消耗大的户外活动"},
    {"151-200", "4级 中度", "对敏感人群影响较大"},
    {"201-300", "5级 重度", "所有人应适当减少室外活动"},
    {">300", "6级 严重", "尽量不要留在室外"},
};

// One band of the table: background, the three cells' texts, and the rule on its last line.
void drawBand(QPainter &painter, int top, int height, const QColor &background, const QColor &rule,
              const QColor &text, const QString (&cells)[3])
{
    painter.fillRect(0, top, Width, height - 1, background);
    painter.fillRect(0, top + height - 1, Width, 1, rule);
    painter.setPen(text);
    for (int column = 0; column < 3; ++column) {
        // A cell reaches the picture's right edge, not the next column, so a text too wide for its
        // column runs into the next one.
        const QRect cell(ColumnX[column], top, Width - ColumnX[column], height - 1);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter, cells[column]);
    }
}

} // namespace

QImage DrawAqiPicture(const QFont &font)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(Qt::white);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font);

    drawBand(painter, 0, HeaderHeight, HeaderBackground, HeaderRule, HeaderText,
             {QStringLiteral("PM2.5指数"), QStringLiteral("等级"), QStringLiteral("注意事项")});
    int top = HeaderHeight;
    for (const Row &row : Rows) {
        drawBand(painter, top, RowHeight, Qt::white, RowRule, RowText,
                 {QString::fromUtf8(row.range), QString::fromUtf8(row.level),
                  QString::fromUtf8(row.advice)});
        top += RowHeight;
    }

    painter.setPen(FootnoteText);
    // Six rows end at 32 + 6 * 27 = 194, leaving 35 pixels for the footnote; a seventh would leave
    // 8 unless Height grows.
    const QRect footnote(ColumnX[0], top, Width - ColumnX[0], Height - top);
    painter.drawText(footnote, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("*敏感人群：老人、小孩、呼吸道疾病患者等"));
    return image;
}
