// Reading selector text into CssSelector.
#include "CssSelector.h"

#include "AsciiText.h"
#include "CssText.h"
#include "HtmlNodes.h"
#include "WorkCounter.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// Longer selectors are not worth matching; the limit keeps the matcher's recursion small.
constexpr size_t kMaxCompounds = 32;
constexpr int kMaxNesting = 4;

std::string lowered(std::string text)
{
    for (char &c : text)
        c = toLowerAscii(c);
    return text;
}

constexpr bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

void appendUtf8(std::string &out, char32_t codePoint)
{
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        codePoint = 0xFFFD;
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// Reads selector text left to right; every read either consumes input or fails.
class SelectorReader
{
public:
    explicit SelectorReader(QByteArrayView text) : m_text(text) {}

    // Each loop of the reader asks this once per byte it takes: the step counter sees them.
    bool atEnd() const
    {
        WorkCounter::add();
        return m_pos >= m_text.size();
    }
    char peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    void skipWhitespace()
    {
        while (!atEnd() && isAsciiWhitespace(peek()))
            ++m_pos;
    }
    bool skipped(char c)
    {
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }

    // An identifier with its escapes resolved, or nothing.
    std::optional<std::string> identifier()
    {
        std::string out;
        while (!atEnd()) {
            const char c = peek();
            if (c == '\\') {
                if (!escape(out))
                    return std::nullopt;
            } else if (isNameChar(c)) {
                out += c;
                ++m_pos;
            } else {
                break;
            }
        }
        if (out.empty())
            return std::nullopt;
        return out;
    }

    std::optional<std::string> quotedString()
    {
        const char quote = peek();
        ++m_pos;
        std::string out;
        while (!atEnd()) {
            const char c = peek();
            if (c == quote) {
                ++m_pos;
                return out;
            }
            if (c == '\\') {
                if (peek(1) == '\n') {
                    m_pos += 2;
                    continue;
                }
                if (!escape(out))
                    return std::nullopt;
                continue;
            }
            if (c == '\n')
                return std::nullopt;
            out += c;
            ++m_pos;
        }
        return std::nullopt;
    }

    // The raw text up to the parenthesis that closes one already read.
    std::optional<QByteArrayView> parenthesized()
    {
        const qsizetype start = m_pos;
        int depth = 1;
        char quote = 0;
        for (; !atEnd(); ++m_pos) {
            const char c = peek();
            if (quote) {
                if (c == '\\')
                    ++m_pos;
                else if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                const QByteArrayView inside = m_text.sliced(start, m_pos - start);
                ++m_pos;
                return inside;
            }
        }
        return std::nullopt;
    }

private:
    bool escape(std::string &out)
    {
        ++m_pos; // the backslash
        if (atEnd() || peek() == '\n')
            return false;
        if (isHexDigit(peek())) {
            char32_t codePoint = 0;
            for (int digits = 0; digits < 6 && isHexDigit(peek()); ++digits, ++m_pos) {
                const char c = toLowerAscii(peek());
                codePoint = codePoint * 16 + char32_t(c <= '9' ? c - '0' : c - 'a' + 10);
            }
            if (isAsciiWhitespace(peek()))
                ++m_pos;
            appendUtf8(out, codePoint);
        } else {
            out += peek();
            ++m_pos;
        }
        return true;
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

struct Specificity
{
    std::uint32_t ids = 0;
    std::uint32_t classes = 0;
    std::uint32_t types = 0;

    Specificity &operator+=(const Specificity &other)
    {
        ids += other.ids;
        classes += other.classes;
        types += other.types;
        return *this;
    }
};

std::optional<CssCompound> parseCompound(SelectorReader &reader, Specificity &specificity,
                                         int nesting, CssPseudoElement *pseudoElement = nullptr);

// "odd", "even", "3", "2n+1", "-n+3".
std::optional<std::pair<int, int>> parseNth(QByteArrayView text)
{
    QByteArray compact;
    WorkCounter::add(text.size());
    for (const char c : text) {
        if (!isAsciiWhitespace(c))
            compact += toLowerAscii(c);
    }
    if (compact == "odd")
        return std::pair(2, 1);
    if (compact == "even")
        return std::pair(2, 0);
    const qsizetype n = compact.indexOf('n');
    bool ok = true;
    if (n < 0) {
        const int b = compact.toInt(&ok);
        return ok ? std::optional(std::pair(0, b)) : std::nullopt;
    }
    const QByteArray aText = compact.first(n);
    int a = 1;
    if (aText == "-")
        a = -1;
    else if (!aText.isEmpty() && aText != "+")
        a = aText.toInt(&ok);
    if (!ok)
        return std::nullopt;
    const QByteArray bText = compact.sliced(n + 1);
    int b = 0;
    if (!bText.isEmpty()) {
        if (bText[0] != '+' && bText[0] != '-')
            return std::nullopt;
        b = bText.sliced(bText[0] == '+' ? 1 : 0).toInt(&ok);
    }
    if (!ok)
        return std::nullopt;
    return std::pair(a, b);
}

// A comma-separated list of compound selectors, for :not() and :is(). With `relations`, for
// :has(), each may start with the combinator that relates it to the element.
std::optional<std::vector<CssCompound>>
parseCompoundList(QByteArrayView text, Specificity &specificity, int nesting,
                  std::vector<CssCombinator> *relations = nullptr)
{
    std::vector<CssCompound> compounds;
    Specificity highest;
    SelectorReader reader(text);
    for (;;) {
        reader.skipWhitespace();
        if (relations) {
            relations->push_back(reader.skipped('>')   ? CssCombinator::Child
                                 : reader.skipped('+') ? CssCombinator::NextSibling
                                 : reader.skipped('~') ? CssCombinator::SubsequentSibling
                                                       : CssCombinator::Descendant);
            reader.skipWhitespace();
        }
        Specificity own;
        std::optional<CssCompound> compound = parseCompound(reader, own, nesting);
        if (!compound)
            return std::nullopt;
        compounds.push_back(std::move(*compound));
        if (std::tie(own.ids, own.classes, own.types) >
            std::tie(highest.ids, highest.classes, highest.types))
            highest = own;
        reader.skipWhitespace();
        if (reader.atEnd())
            break;
        if (!reader.skipped(','))
            return std::nullopt;
    }
    specificity += highest;
    return compounds;
}

bool hasHas(const CssCompound &compound)
{
    return std::any_of(compound.pseudoClasses.begin(), compound.pseudoClasses.end(),
                       [](const CssPseudoClass &pseudo) {
                           return pseudo.kind == CssPseudoClass::Kind::Has ||
                                  std::any_of(pseudo.arguments.begin(), pseudo.arguments.end(),
                                              hasHas);
                       });
}

bool parsePseudoClass(SelectorReader &reader, CssCompound &compound, Specificity &specificity,
                      int nesting)
{
    using Kind = CssPseudoClass::Kind;
    const std::optional<std::string> name = reader.identifier();
    if (!name)
        return false;
    const std::string lower = lowered(*name);
    if (reader.skipped('(')) {
        const std::optional<QByteArrayView> argument = reader.parenthesized();
        if (!argument)
            return false;
        struct Functional
        {
            const char *name;
            Kind kind;
        };
        static constexpr Functional kNth[] = {
            {"nth-child", Kind::NthChild},
            {"nth-last-child", Kind::NthLastChild},
            {"nth-of-type", Kind::NthOfType},
            {"nth-last-of-type", Kind::NthLastOfType},
        };
        for (const Functional &nth : kNth) {
            if (lower == nth.name) {
                const auto ab = parseNth(*argument);
                if (!ab)
                    return false;
                compound.pseudoClasses.push_back({nth.kind, ab->first, ab->second, {}, {}});
                ++specificity.classes;
                return true;
            }
        }
        if (nesting >= kMaxNesting)
            return false;
        if (lower == "not" || lower == "is" || lower == "where" || lower == "matches" ||
            lower == "-webkit-any") {
            Specificity inner;
            auto arguments = parseCompoundList(*argument, inner, nesting + 1);
            if (!arguments)
                return false;
            if (lower != "where")
                specificity += inner;
            compound.pseudoClasses.push_back(
                {lower == "not" ? Kind::Not : Kind::Is, 0, 0, std::move(*arguments), {}});
            return true;
        }
        if (lower == "has") {
            std::vector<CssCombinator> relations;
            auto arguments = parseCompoundList(*argument, specificity, nesting + 1, &relations);
            // :has() inside :has() is not allowed.
            if (!arguments || std::any_of(arguments->begin(), arguments->end(), hasHas))
                return false;
            compound.pseudoClasses.push_back(
                {Kind::Has, 0, 0, std::move(*arguments), std::move(relations)});
            return true;
        }
        return false;
    }
    struct Simple
    {
        const char *name;
        Kind kind;
    };
    static constexpr Simple kSimple[] = {
        {"root", Kind::Root},
        {"empty", Kind::Empty},
        {"first-child", Kind::FirstChild},
        {"last-child", Kind::LastChild},
        {"only-child", Kind::OnlyChild},
        {"first-of-type", Kind::FirstOfType},
        {"last-of-type", Kind::LastOfType},
        {"link", Kind::Link},
        {"any-link", Kind::Link},
    };
    for (const Simple &simple : kSimple) {
        if (lower == simple.name) {
            compound.pseudoClasses.push_back({simple.kind, 0, 0, {}, {}});
            ++specificity.classes;
            return true;
        }
    }
    // :hover, :focus, :checked, vendor states...: nothing this engine can match.
    return false;
}

bool parseAttribute(SelectorReader &reader, CssAttributeCondition &condition)
{
    using Operator = CssAttributeCondition::Operator;
    reader.skipWhitespace();
    const std::optional<std::string> name = reader.identifier();
    if (!name)
        return false;
    condition.name = lowered(*name);
    reader.skipWhitespace();
    if (reader.skipped(']'))
        return true;
    static constexpr struct
    {
        char prefix;
        Operator op;
    } kOperators[] = {
        {'~', Operator::Includes}, {'|', Operator::DashMatch}, {'^', Operator::Prefix},
        {'$', Operator::Suffix},   {'*', Operator::Substring},
    };
    condition.op = Operator::Equals;
    for (const auto &candidate : kOperators) {
        if (reader.peek() == candidate.prefix && reader.peek(1) == '=') {
            condition.op = candidate.op;
            reader.skipped(candidate.prefix);
            break;
        }
    }
    if (!reader.skipped('='))
        return false;
    reader.skipWhitespace();
    std::optional<std::string> value;
    if (reader.peek() == '"' || reader.peek() == '\'')
        value = reader.quotedString();
    else
        value = reader.identifier();
    if (!value)
        return false;
    condition.value = *value;
    reader.skipWhitespace();
    if (reader.peek() == 'i' || reader.peek() == 'I' || reader.peek() == 's' ||
        reader.peek() == 'S') {
        condition.ignoreCase = toLowerAscii(reader.peek()) == 'i';
        reader.skipped(reader.peek());
        reader.skipWhitespace();
    }
    return reader.skipped(']');
}

// ::before and ::after (also with one colon), which end a selector. Other pseudo-elements
// are not read.
std::optional<CssPseudoElement> parsePseudoElement(SelectorReader &reader)
{
    const std::optional<std::string> name = reader.identifier();
    if (!name)
        return std::nullopt;
    const std::string lower = lowered(*name);
    if (lower == "before")
        return CssPseudoElement::Before;
    if (lower == "after")
        return CssPseudoElement::After;
    return std::nullopt;
}

// Whether ":before" or ":after" follows: the pseudo-elements written with one colon.
bool pseudoElementAhead(const SelectorReader &reader)
{
    SelectorReader copy = reader;
    return parsePseudoElement(copy) && copy.peek() != '(';
}

// With `pseudoElement`, a ::before or ::after may end the compound (the selector's last).
std::optional<CssCompound> parseCompound(SelectorReader &reader, Specificity &specificity,
                                         int nesting, CssPseudoElement *pseudoElement)
{
    CssCompound compound;
    bool any = false;
    if (reader.skipped('*')) {
        any = true;
    } else if (isNameChar(reader.peek()) || reader.peek() == '\\') {
        const std::optional<std::string> tag = reader.identifier();
        if (!tag)
            return std::nullopt;
        compound.tag = lowered(*tag);
        compound.tagId = htmlTagOf(compound.tag);
        ++specificity.types;
        any = true;
    }
    if (reader.peek() == '|')
        return std::nullopt; // namespaces: not for HTML pages
    for (;;) {
        const char c = reader.peek();
        if (c == '#') {
            reader.skipped('#');
            const std::optional<std::string> id = reader.identifier();
            if (!id)
                return std::nullopt;
            compound.ids.push_back(*id);
            ++specificity.ids;
        } else if (c == '.') {
            reader.skipped('.');
            const std::optional<std::string> name = reader.identifier();
            if (!name)
                return std::nullopt;
            compound.classes.push_back(*name);
            ++specificity.classes;
        } else if (c == '[') {
            reader.skipped('[');
            CssAttributeCondition condition;
            if (!parseAttribute(reader, condition))
                return std::nullopt;
            compound.attributes.push_back(std::move(condition));
            ++specificity.classes;
        } else if (c == ':') {
            reader.skipped(':');
            const bool doubleColon = reader.skipped(':');
            if (doubleColon || pseudoElementAhead(reader)) {
                const std::optional<CssPseudoElement> generated = parsePseudoElement(reader);
                if (!generated || !pseudoElement)
                    return std::nullopt;
                *pseudoElement = *generated;
                ++specificity.types;
                any = true;
                break;
            }
            if (!parsePseudoClass(reader, compound, specificity, nesting))
                return std::nullopt;
        } else {
            break;
        }
        any = true;
    }
    if (!any)
        return std::nullopt;
    return compound;
}

std::optional<CssSelector> parseSelector(QByteArrayView text)
{
    CssSelector selector;
    Specificity specificity;
    SelectorReader reader(text);
    reader.skipWhitespace();
    for (;;) {
        std::optional<CssCompound> compound =
            parseCompound(reader, specificity, 0, &selector.pseudoElement);
        if (!compound || selector.compounds.size() >= kMaxCompounds)
            return std::nullopt;
        selector.compounds.push_back(std::move(*compound));
        const bool space = isAsciiWhitespace(reader.peek());
        reader.skipWhitespace();
        if (reader.atEnd())
            break;
        if (selector.pseudoElement != CssPseudoElement::None)
            return std::nullopt; // a pseudo-element ends the selector
        CssCombinator combinator = CssCombinator::Descendant;
        if (reader.skipped('>'))
            combinator = CssCombinator::Child;
        else if (reader.skipped('+'))
            combinator = CssCombinator::NextSibling;
        else if (reader.skipped('~'))
            combinator = CssCombinator::SubsequentSibling;
        else if (!space)
            return std::nullopt;
        reader.skipWhitespace();
        selector.combinators.push_back(combinator);
    }
    const auto clamp = [](std::uint32_t count) { return std::min<std::uint32_t>(count, 1023); };
    selector.specificity =
        clamp(specificity.ids) << 20 | clamp(specificity.classes) << 10 | clamp(specificity.types);
    return selector;
}

} // namespace

std::vector<CssSelector> parseCssSelectorList(QByteArrayView text)
{
    std::vector<CssSelector> selectors;
    for (const QByteArrayView part : splitCssTopLevel(text, ',', "()[]"))
        if (auto selector = parseSelector(trimmedAscii(part)))
            selectors.push_back(std::move(*selector));
    return selectors;
}
