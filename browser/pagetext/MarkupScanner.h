#pragma once

#include <QByteArrayView>

#include <gumbo.h>

// Splits UTF-8 HTML into tags and the text between them the way the HTML tokenizer does, so
// that a pass over the tags sees exactly the tags the parser will see. The tree builder
// decides what follows a start tag (raw text for <style>, character data in SVG...), so the
// caller tells the scanner.
class MarkupScanner
{
public:
    // CharacterData is a <![CDATA[...]]> section (read as such in SVG and MathML only);
    // Other covers comments and doctypes.
    enum class TokenType
    {
        StartTag,
        EndTag,
        Text,
        CharacterData,
        Other,
        End
    };

    // Where the content after a start tag is read.
    enum class Content
    {
        Markup,
        EscapableText,
        RawText,
        Script,
        PlainText
    };

    struct Token
    {
        TokenType type = TokenType::End;
        qsizetype begin = 0; // the token's bytes in the input
        qsizetype end = 0;
        QByteArrayView name; // tags: the name as written
        GumboTag tag = GUMBO_TAG_UNKNOWN;
        QByteArrayView attributes; // tags: the text between the name and the closing '>'
        bool selfClosing = false;
        bool whitespaceOnly = false; // text
    };

    explicit MarkupScanner(QByteArrayView html) : m_html(html) {}

    Token next();
    // After a start tag: how its content is read, up to the end tag named `name`.
    void readContentAs(Content content, QByteArrayView name);
    // Whether <![CDATA[ opens character data (inside SVG or MathML) or is a bogus comment.
    void setForeign(bool foreign) { m_foreign = foreign; }

private:
    Token tag(qsizetype begin, bool endTag);
    Token textUntil(qsizetype end);
    Token other(qsizetype end);
    qsizetype endOfComment(qsizetype from) const;
    qsizetype findAppropriateEndTag(qsizetype from) const;
    qsizetype findScriptEnd(qsizetype from) const;
    bool isAppropriateEndTag(qsizetype at) const;

    QByteArrayView m_html;
    qsizetype m_pos = 0;
    Content m_content = Content::Markup;
    QByteArrayView m_endTagName;
    bool m_foreign = false;
};
