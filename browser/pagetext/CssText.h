#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Lexical helpers shared by the style sheet, selector and declaration parsers.

constexpr bool isCssWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

QByteArrayView trimmedCss(QByteArrayView text);

// The text with its /* comments */ removed (a comment becomes a space, as CSS reads it);
// quoted strings are left alone.
QByteArray withoutCssComments(QByteArrayView text);
