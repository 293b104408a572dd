/*
 * Parses CSS selector text into compounds joined by combinators, and tests elements of a Gumbo
 * tree against the result. parseCssSelectorList cuts the text at its top-level commas and hands
 * each piece to parseSelector, which reads compounds through one SelectorReader; a piece that
 * can't be read fully is dropped without touching its neighbours. cssSelectorMatches then works
 * from the last compound back to the first, climbing parents and earlier siblings of the element.
 * The CssMatchContext passed along holds what the tests share: the quirks flag, the work allowance
 * and the cached sibling positions.
 */
#include "CssSelector.h"

#include "CssText.h"
#include "HtmlNodes.h"

#include <algorithm>
#include <optional>
#include <tuple>

namespace {

// Longer selectors are not worth matching; the limit keeps the matcher's recursion small.
constexpr size_t kMaxCompounds = 32;
// Bounds the recursion of parseCompound through :not() and :is(). The outermost compound has
// nesting 0, so four such pseudo-classes may stand inside one another and a fifth fails the
// selector.
constexpr int kMaxNesting = 4;

constexpr char toLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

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

// Bytes from 0x80 up belong to UTF-8 sequences and pass through unchanged. The cast is needed
// because a signed char would make them negative and fail the comparison.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Zero, surrogates and values above 0x10FFFF become U+FFFD, so the output stays valid UTF-8.
// Example: 0xE9 takes the two-byte branch and gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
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

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Gives '\0' past the end, so callers can compare the next character without asking atEnd()
    // first.
    char peek(qsizetype ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    void skipWhitespace()
    {
        while (!atEnd() && isCssWhitespace(peek()))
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
        // Stops at the first character that can't be part of a name and leaves it for the caller.
        // An empty name and a broken escape both fail.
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

    // The caller has already seen the opening quote; whichever character stands there is also the
    // one that closes the string. A raw newline or the end of the text before that fails.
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
                // A backslash before a newline continues the string on the next line and adds
                // nothing to the value. It is handled here because escape() refuses a newline.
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
        // Starts at 1 for the parenthesis the caller has consumed. After "not(" in ":not(:is(a))"
        // the inner pair raises the depth to 2 and back, and the result is ":is(a)". Parentheses
        // inside quotes are not counted.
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
    // Called with the position on the backslash. Up to six hex digits form a code point; another
    // character stands for itself. Of a multi-byte character only the first byte is taken here,
    // and the callers' loops append the rest as ordinary bytes.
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
            // One whitespace character after the digits only ends the number. In "\31 0" it keeps
            // the 0 out of the code point, so the name reads "10".
            if (isCssWhitespace(peek()))
                ++m_pos;
            appendUtf8(out, codePoint);
        } else {
            out += peek();
            ++m_pos;
        }
        return true;
    }

    // Only a view: the text must outlive the reader and the pieces that parenthesized() returns.
    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

// Counts kept apart while parsing and compared in the order ids, classes, types. parseSelector
// packs them into one number at the end.
struct Specificity
{
    std::uint32_t ids = 0;
    std::uint32_t classes = 0;
    std::uint32_t types = 0;
};

// Declared early because the parsers are mutually recursive: parseCompound calls parsePseudoClass,
// which comes back through parseCompoundList.
std::optional<CssCompound> parseCompound(SelectorReader &reader, Specificity &specificity,
                                         int nesting);

// "odd", "even", "3", "2n+1", "-n+3".
std::optional<std::pair<int, int>> parseNth(QByteArrayView text)
{
    // The result is the pair (a, b) of an+b. Whitespace is dropped and letters are lowered first,
    // so "2N + 1" reads like "2n+1" and gives (2, 1).
    QByteArray compact;
    for (const char c : text) {
        if (!isCssWhitespace(c))
            compact += toLowerAscii(c);
    }
    if (compact == "odd")
        return std::pair(2, 1);
    if (compact == "even")
        return std::pair(2, 0);
    const qsizetype n = compact.indexOf('n');
    bool ok = true;
    // With no n there is a single position: "3" gives (0, 3), which nthMatches treats as a plain
    // comparison.
    if (n < 0) {
        const int b = compact.toInt(&ok);
        return ok ? std::optional(std::pair(0, b)) : std::nullopt;
    }
    const QByteArray aText = compact.first(n);
    int a = 1;
    // A bare sign or nothing before the n means a factor of one: "-n+3" gives (-1, 3) and "n"
    // gives (1, 0).
    if (aText == "-")
        a = -1;
    else if (!aText.isEmpty() && aText != "+")
        a = aText.toInt(&ok);
    if (!ok)
        return std::nullopt;
    const QByteArray bText = compact.sliced(n + 1);
    int b = 0;
    if (!bText.isEmpty()) {
        // What follows the n must begin with a sign, so "2n3" fails. Trailing words fail in toInt,
        // which is how "2n+1 of .x" gets refused.
        if (bText[0] != '+' && bText[0] != '-')
            return std::nullopt;
        b = bText.sliced(bText[0] == '+' ? 1 : 0).toInt(&ok);
    }
    if (!ok)
        return std::nullopt;
    return std::pair(a, b);
}

// A comma-separated list of compound selectors, for :not() and :is().
std::optional<std::vector<CssCompound>> parseCompoundList(QByteArrayView text,
                                                          Specificity &specificity, int nesting)
{
    // One unreadable entry fails the whole list, and so does an empty one. Entries are single
    // compounds: in "a b" the reader finds neither the end nor a comma after "a" and gives up.
    std::vector<CssCompound> compounds;
    Specificity highest;
    SelectorReader reader(text);
    for (;;) {
        reader.skipWhitespace();
        Specificity own;
        std::optional<CssCompound> compound = parseCompound(reader, own, nesting);
        if (!compound)
            return std::nullopt;
        compounds.push_back(std::move(*compound));
        // The tuples compare ids first, then classes, then types. Only the strongest entry counts,
        // so ":not(.a, #b)" adds one id and no class.
        if (std::tie(own.ids, own.classes, own.types) >
            std::tie(highest.ids, highest.classes, highest.types))
            highest = own;
        reader.skipWhitespace();
        if (reader.atEnd())
            break;
        if (!reader.skipped(','))
            return std::nullopt;
    }
    specificity.ids += highest.ids;
    specificity.classes += highest.classes;
    specificity.types += highest.types;
    return compounds;
}

// The caller has consumed the colon. A false result fails the whole selector, since ignoring a
// condition would make it match too much.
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
        // These are tried before the nesting limit because their argument holds no selectors and
        // can't recurse.
        for (const Functional &nth : kNth) {
            if (lower == nth.name) {
                const auto ab = parseNth(*argument);
                if (!ab)
                    return false;
                compound.pseudoClasses.push_back({nth.kind, ab->first, ab->second, {}});
                ++specificity.classes;
                return true;
            }
        }
        if (nesting >= kMaxNesting)
            return false;
        if (lower == "not" || lower == "is" || lower == "where" || lower == "matches" ||
            lower == "-webkit-any") {
            // Collected separately so that it can be left out for :where(), which adds no
            // specificity. The other forms pass on the strongest argument and count nothing for
            // themselves.
            Specificity inner;
            auto arguments = parseCompoundList(*argument, inner, nesting + 1);
            if (!arguments)
                return false;
            if (lower != "where") {
                specificity.ids += inner.ids;
                specificity.classes += inner.classes;
                specificity.types += inner.types;
            }
            // Everything but :not() is stored as Kind::Is. The names differ only in specificity,
            // which is settled by now, so matching needs no separate kinds.
            compound.pseudoClasses.push_back(
                {lower == "not" ? Kind::Not : Kind::Is, 0, 0, std::move(*arguments)});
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
    // The name must match a table entry in full, and each of these counts as a class. Both :link
    // and :any-link map to Kind::Link, as no visited state is looked at.
    for (const Simple &simple : kSimple) {
        if (lower == simple.name) {
            compound.pseudoClasses.push_back({simple.kind, 0, 0, {}});
            ++specificity.classes;
            return true;
        }
    }
    // :hover, :focus, :checked, vendor states...: nothing this engine can match.
    return false;
}

// The caller has consumed the opening bracket, and success means the closing one is consumed as
// well. The name is lowered here to look up the attribute, while the value keeps its case.
bool parseAttribute(SelectorReader &reader, CssAttributeCondition &condition)
{
    using Operator = CssAttributeCondition::Operator;
    reader.skipWhitespace();
    const std::optional<std::string> name = reader.identifier();
    if (!name)
        return false;
    condition.name = lowered(*name);
    reader.skipWhitespace();
    // "[name]" asks only for presence, so op and value keep their defaults.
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
    // Plain "=" is assumed until a prefix is found directly before it. Only the prefix is skipped
    // in the loop; the "=" that all forms share is consumed afterwards, so "[a~b]" fails there.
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
    // An optional flag after the value: i ignores ASCII case, s asks for an exact comparison. Any
    // other character falls through to the bracket test and fails.
    if (reader.peek() == 'i' || reader.peek() == 'I' || reader.peek() == 's' ||
        reader.peek() == 'S') {
        condition.ignoreCase = toLowerAscii(reader.peek()) == 'i';
        reader.skipped(reader.peek());
        reader.skipWhitespace();
    }
    return reader.skipped(']');
}

// Reads at most one tag or "*", then any run of ids, classes, attributes and pseudo-classes. It
// stops at the first character that starts none of these, and the caller must decide whether that
// one is allowed. After a failure the compound is lost and the specificity may be half counted, so
// the callers give up too.
std::optional<CssCompound> parseCompound(SelectorReader &reader, Specificity &specificity,
                                         int nesting)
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
        // Lets compoundMatches compare numbers for tags Gumbo knows. Other names give
        // GUMBO_TAG_UNKNOWN and are compared by their text, which is why the tag is kept as well.
        compound.tagId = gumbo_tag_enum(compound.tag.c_str());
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
            if (reader.peek() == ':')
                return std::nullopt; // a pseudo-element: not the element itself
            if (!parsePseudoClass(reader, compound, specificity, nesting))
                return std::nullopt;
        } else {
            break;
        }
        any = true;
    }
    // Nothing was read, as in an empty text or after a dangling combinator: "a >" ends up here and
    // is refused.
    if (!any)
        return std::nullopt;
    return compound;
}

// A successful result has at least one compound and exactly one combinator fewer than compounds;
// combinators[i] joins compounds[i] and compounds[i + 1]. matchFrom and cssSelectorMatches rely on
// both.
std::optional<CssSelector> parseSelector(QByteArrayView text)
{
    CssSelector selector;
    Specificity specificity;
    SelectorReader reader(text);
    reader.skipWhitespace();
    for (;;) {
        std::optional<CssCompound> compound = parseCompound(reader, specificity, 0);
        if (!compound || selector.compounds.size() >= kMaxCompounds)
            return std::nullopt;
        selector.compounds.push_back(std::move(*compound));
        // Noted before the whitespace is skipped, because whitespace is itself the descendant
        // combinator when no sign follows. In "a > b" the sign wins; with neither, as in "a*", the
        // selector is refused.
        const bool space = isCssWhitespace(reader.peek());
        reader.skipWhitespace();
        if (reader.atEnd())
            break;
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
    // Each count gets ten bits, and the limit of 1023 keeps a large one from spilling into the
    // next. "#a .b.c p" has counts 1, 2 and 1 and gives 1048576 + 2048 + 1 = 1050625.
    const auto clamp = [](std::uint32_t count) { return std::min<std::uint32_t>(count, 1023); };
    selector.specificity =
        clamp(specificity.ids) << 20 | clamp(specificity.classes) << 10 | clamp(specificity.types);
    return selector;
}

// ---- matching ----

const GumboNode *parentElement(const GumboNode *element)
{
    // A parent that is not an element, such as the document node, counts as none. That is what
    // makes :root and the end of the ancestor walk work.
    const GumboNode *parent = element->parent;
    return parent && isElement(parent) ? parent : nullptr;
}

// The nearest element in the direction of `step` (-1 or 1), passing over text and other nodes. The
// index is a signed long so that stepping below zero ends the loop instead of wrapping round.
const GumboNode *siblingElement(const GumboNode *element, int step)
{
    const GumboNode *parent = element->parent;
    if (!parent)
        return nullptr;
    const GumboVector *siblings = childrenOf(parent);
    for (long i = long(element->index_within_parent) + step; i >= 0 && i < long(siblings->length);
         i += step) {
        const GumboNode *sibling = childAt(siblings, unsigned(i));
        if (isElement(sibling))
            return sibling;
    }
    return nullptr;
}

// Asks whether a*k + b equals the position for some k of zero or more. For 2n+1 at 5 the offset 4
// gives k = 2, a match; for -n+3 at 4 the offset 1 gives k = -1, no match. Zero is handled apart
// because it can't be a divisor.
bool nthMatches(int a, int b, int position)
{
    if (a == 0)
        return position == b;
    const int offset = position - b;
    return offset % a == 0 && offset / a >= 0;
}

bool equalsCase(std::string_view a, std::string_view b, bool ignoreCase)
{
    return ignoreCase ? equalsIgnoringAsciiCase(QByteArrayView(a.data(), qsizetype(a.size())),
                                                QByteArrayView(b.data(), qsizetype(b.size())))
                      : a == b;
}

// Compares whole words between whitespace, so "nav" is not found in "navbar". An empty word
// matches nothing.
bool containsWord(std::string_view list, std::string_view word, bool ignoreCase)
{
    if (word.empty())
        return false;
    size_t start = 0;
    while (start < list.size()) {
        while (start < list.size() && isCssWhitespace(list[start]))
            ++start;
        size_t end = start;
        while (end < list.size() && !isCssWhitespace(list[end]))
            ++end;
        // Trailing whitespace in the list leaves an empty word at the end, which is passed over.
        if (end > start && equalsCase(list.substr(start, end - start), word, ignoreCase))
            return true;
        start = end;
    }
    return false;
}

bool attributeMatches(const CssAttributeCondition &condition, const GumboNode *element)
{
    using Operator = CssAttributeCondition::Operator;
    // A missing attribute fails whatever the operator is; an empty one is still present and goes
    // on to the comparison.
    const char *rawValue = attributeValue(element, condition.name.c_str());
    if (!rawValue)
        return false;
    const std::string_view value(rawValue);
    const std::string_view wanted(condition.value);
    const bool ignoreCase = condition.ignoreCase;
    switch (condition.op) {
    case Operator::Exists:
        return true;
    case Operator::Equals:
        return equalsCase(value, wanted, ignoreCase);
    case Operator::Includes:
        return containsWord(value, wanted, ignoreCase);
    // The exact value, or the value followed by a hyphen: "en" accepts "en" and "en-US" but not
    // "english". The length is tested first to keep the index in range.
    case Operator::DashMatch:
        return equalsCase(value, wanted, ignoreCase) ||
               (value.size() > wanted.size() && value[wanted.size()] == '-' &&
                equalsCase(value.substr(0, wanted.size()), wanted, ignoreCase));
    // Every string begins and ends with the empty string and contains it, so an empty value is
    // ruled out here and in the next two cases; it must match nothing.
    case Operator::Prefix:
        return !wanted.empty() && value.size() >= wanted.size() &&
               equalsCase(value.substr(0, wanted.size()), wanted, ignoreCase);
    case Operator::Suffix:
        return !wanted.empty() && value.size() >= wanted.size() &&
               equalsCase(value.substr(value.size() - wanted.size()), wanted, ignoreCase);
    case Operator::Substring:
        if (wanted.empty() || value.size() < wanted.size())
            return false;
        for (size_t at = 0; at + wanted.size() <= value.size(); ++at) {
            if (equalsCase(value.substr(at, wanted.size()), wanted, ignoreCase))
                return true;
        }
        return false;
    }
    return false;
}

// Declared early because :not() and :is() test their arguments as compounds on the same element.
bool compoundMatches(const CssCompound &compound, const GumboNode *element,
                     CssMatchContext &context);

bool pseudoClassMatches(const CssPseudoClass &pseudo, const GumboNode *element,
                        CssMatchContext &context)
{
    using Kind = CssPseudoClass::Kind;
    switch (pseudo.kind) {
    case Kind::Root:
        return !parentElement(element);
    // A child element or a text node with at least one character makes the element non-empty.
    // Other nodes, such as comments, don't count.
    case Kind::Empty: {
        const GumboVector *children = childrenOf(element);
        for (unsigned i = 0; i < children->length; ++i) {
            const GumboNode *child = childAt(children, i);
            if (isElement(child) || (isTextNode(child) && *child->v.text.text))
                return false;
        }
        return true;
    }
    // The child tests only look for a neighbour, which is cheaper than having positionOf count the
    // family. The of-type tests below need those counts.
    case Kind::FirstChild:
        return !siblingElement(element, -1);
    case Kind::LastChild:
        return !siblingElement(element, 1);
    case Kind::OnlyChild:
        return !siblingElement(element, -1) && !siblingElement(element, 1);
    case Kind::FirstOfType:
        return context.positionOf(element).indexOfType == 1;
    case Kind::LastOfType: {
        const CssMatchContext::Position &position = context.positionOf(element);
        return position.indexOfType == position.countOfType;
    }
    case Kind::NthChild:
        return nthMatches(pseudo.a, pseudo.b, context.positionOf(element).index);
    // Turns the position round to count from the end: the fourth of five children gives 5 - 4 + 1
    // = 2.
    case Kind::NthLastChild: {
        const CssMatchContext::Position &position = context.positionOf(element);
        return nthMatches(pseudo.a, pseudo.b, position.count - position.index + 1);
    }
    case Kind::NthOfType:
        return nthMatches(pseudo.a, pseudo.b, context.positionOf(element).indexOfType);
    case Kind::NthLastOfType: {
        const CssMatchContext::Position &position = context.positionOf(element);
        return nthMatches(pseudo.a, pseudo.b, position.countOfType - position.indexOfType + 1);
    }
    case Kind::Link:
        return (isHtmlElement(element, GUMBO_TAG_A) || isHtmlElement(element, GUMBO_TAG_AREA)) &&
               attributeValue(element, "href");
    case Kind::Not:
        return std::none_of(pseudo.arguments.begin(), pseudo.arguments.end(),
                            [&](const CssCompound &argument) {
                                return compoundMatches(argument, element, context);
                            });
    case Kind::Is:
        return std::any_of(pseudo.arguments.begin(), pseudo.arguments.end(),
                           [&](const CssCompound &argument) {
                               return compoundMatches(argument, element, context);
                           });
    }
    return false;
}

// Asks context.spend() on each call, nested arguments included, and answers false once that is
// refused. All parts of the compound must hold.
bool compoundMatches(const CssCompound &compound, const GumboNode *element,
                     CssMatchContext &context)
{
    if (!context.spend())
        return false;
    const bool quirks = context.quirksMode();
    if (!compound.tag.empty()) {
        const GumboTag tag = element->v.element.tag;
        // Known tags are compared by number. An unknown one needs the element to be unknown too,
        // and then the names must agree, since all unknown elements share one tag value.
        if (compound.tagId != GUMBO_TAG_UNKNOWN
                ? tag != compound.tagId
                : tag != GUMBO_TAG_UNKNOWN || elementName(element) != compound.tag)
            return false;
    }
    for (const std::string &id : compound.ids) {
        const char *value = attributeValue(element, "id");
        // In quirks mode ids and classes are compared without regard to ASCII case. Attribute
        // conditions are not affected and follow their own flag.
        if (!value || !equalsCase(value, id, quirks))
            return false;
    }
    if (!compound.classes.empty()) {
        const char *value = attributeValue(element, "class");
        if (!value)
            return false;
        for (const std::string &name : compound.classes) {
            if (!containsWord(value, name, quirks))
                return false;
        }
    }
    for (const CssAttributeCondition &condition : compound.attributes) {
        if (!attributeMatches(condition, element))
            return false;
    }
    for (const CssPseudoClass &pseudo : compound.pseudoClasses) {
        if (!pseudoClassMatches(pseudo, element, context))
            return false;
    }
    return true;
}

// Pruning as browsers do it: a failure can rule out the element's other candidates too.
enum class Match
{
    Matches,
    // This element doesn't fit, but an earlier sibling or a higher ancestor still might.
    FailsLocally,
    // No earlier sibling can fit either, so a sibling walk stops; an ancestor walk goes on.
    FailsAllSiblings,
    // Trying other candidates is pointless, and every walk up the call chain stops.
    FailsCompletely
};

// Tests the compounds from `index` down to 0, with the element standing for compounds[index]. Each
// level of recursion uses up one compound, so kMaxCompounds bounds the depth.
Match matchFrom(const CssSelector &selector, size_t index, const GumboNode *element,
                CssMatchContext &context)
{
    if (!compoundMatches(selector.compounds[index], element, context))
        return Match::FailsLocally;
    if (index == 0)
        return Match::Matches;
    switch (selector.combinators[index - 1]) {
    case CssCombinator::Descendant:
        for (const GumboNode *ancestor = parentElement(element); ancestor;
             ancestor = parentElement(ancestor)) {
            const Match match = matchFrom(selector, index - 1, ancestor, context);
            if (match == Match::Matches || match == Match::FailsCompletely)
                return match;
        }
        // The ancestors ran out. A candidate higher up would have fewer still, so in "a b c" a
        // second b further out is not tried once the first finds no a above it.
        return Match::FailsCompletely;
    case CssCombinator::Child: {
        const GumboNode *parent = parentElement(element);
        if (!parent)
            return Match::FailsCompletely;
        const Match match = matchFrom(selector, index - 1, parent, context);
        // Siblings share their parent, so a parent that doesn't fit rules them all out. In "x > y
        // ~ z" the walk over earlier y elements ends after the first one whose parent isn't x.
        return match == Match::Matches || match == Match::FailsCompletely ? match
                                                                          : Match::FailsAllSiblings;
    }
    case CssCombinator::NextSibling: {
        const GumboNode *sibling = siblingElement(element, -1);
        if (!sibling)
            return Match::FailsAllSiblings;
        // Passed on unchanged: a local failure of this neighbour says nothing about the neighbours
        // of other candidates.
        return matchFrom(selector, index - 1, sibling, context);
    }
    case CssCombinator::SubsequentSibling:
        for (const GumboNode *sibling = siblingElement(element, -1); sibling;
             sibling = siblingElement(sibling, -1)) {
            const Match match = matchFrom(selector, index - 1, sibling, context);
            if (match != Match::FailsLocally)
                return match;
        }
        return Match::FailsAllSiblings;
    }
    return Match::FailsCompletely;
}

} // namespace

// The result holds only the selectors that could be read, in their order: "a, b:hover, c" gives a
// and c. It may be empty.
std::vector<CssSelector> parseCssSelectorList(QByteArrayView text)
{
    std::vector<CssSelector> selectors;
    qsizetype start = 0;
    int depth = 0;
    char quote = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // A comma is imagined after the end so that the last selector is handled like the others.
        // Inside an unclosed quote or bracket it doesn't split, and that last piece is dropped.
        const char c = i < text.size() ? text[i] : ',';
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '(' || c == '[')
            ++depth;
        else if ((c == ')' || c == ']') && depth > 0)
            --depth;
        else if (c == ',' && depth == 0) {
            if (auto selector = parseSelector(trimmedCss(text.sliced(start, i - start))))
                selectors.push_back(std::move(*selector));
            start = i + 1;
        }
    }
    return selectors;
}

// Positions count from 1 and cover elements only. The first question about a family fills in all
// its members and later ones are look-ups. Entries are keyed by node address, so the tree must not
// change while the context is in use.
const CssMatchContext::Position &CssMatchContext::positionOf(const GumboNode *element)
{
    if (const auto found = m_positions.find(element); found != m_positions.end())
        return found->second;
    // Count the whole family once.
    const GumboVector *siblings = element->parent ? childrenOf(element->parent) : nullptr;
    if (!siblings)
        return m_positions[element] = Position{1, 1, 1, 1};
    std::unordered_map<std::string, int> typeCounts;
    const auto typeKey = [](const GumboNode *node) {
        // The namespace is part of the key, so an SVG "a" and an HTML "a" are different types.
        // Unknown elements need their own names, or they would all count as one type.
        return std::to_string(int(node->v.element.tag_namespace)) + ':' +
               (node->v.element.tag == GUMBO_TAG_UNKNOWN
                    ? elementName(node)
                    : std::string(gumbo_normalized_tagname(node->v.element.tag)));
    };
    int count = 0;
    for (unsigned i = 0; i < siblings->length; ++i) {
        const GumboNode *sibling = childAt(siblings, i);
        if (!isElement(sibling))
            continue;
        Position &position = m_positions[sibling];
        position.index = ++count;
        position.indexOfType = ++typeCounts[typeKey(sibling)];
    }
    // The totals are known only after the first pass. For h2, p, p the last element gets index 3
    // of 3 and indexOfType 2 of 2.
    for (unsigned i = 0; i < siblings->length; ++i) {
        const GumboNode *sibling = childAt(siblings, i);
        if (!isElement(sibling))
            continue;
        Position &position = m_positions[sibling];
        position.count = count;
        position.countOfType = typeCounts[typeKey(sibling)];
    }
    return m_positions[element];
}

bool cssSelectorMatches(const CssSelector &selector, const GumboNode *element,
                        CssMatchContext &context)
{
    // The subject of a selector is its last compound, so matching starts there. The selector must
    // have at least one compound, or the index would wrap; parseSelector sees to that.
    return matchFrom(selector, selector.compounds.size() - 1, element, context) == Match::Matches;
}
