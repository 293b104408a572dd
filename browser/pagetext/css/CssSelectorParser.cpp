// Reading selector tokens into CssSelector, by the grammar of
// https://drafts.csswg.org/selectors-4/#grammar.
#include "CssSelector.h"

#include "AsciiText.h"
#include "CssTokenizer.h"
#include "HtmlNodes.h"
#include "WorkCounter.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

namespace {

// Longer selectors are not worth matching; the limit keeps the matcher's recursion small.
constexpr size_t kMaxCompounds = 32;
constexpr int kMaxNesting = 4;

using Kind = CssToken::Kind;

std::string lowered(QByteArrayView text)
{
    std::string out(text.data(), size_t(text.size()));
    for (char &c : out)
        c = toLowerAscii(c);
    return out;
}

// Reads selector tokens left to right; every read either consumes a token or fails.
class SelectorReader
{
public:
    explicit SelectorReader(CssTokenRange tokens) : m_at(tokens.first), m_end(tokens.last) {}

    // Each loop of the reader asks this once per token it takes: the step counter sees them.
    bool atEnd() const
    {
        WorkCounter::add();
        return m_at == m_end;
    }
    bool is(Kind kind) const { return m_at != m_end && m_at->is(kind); }
    bool isDelim(char c) const { return m_at != m_end && m_at->isDelim(c); }
    bool isIdent(const char *name) const
    {
        return is(Kind::Ident) && equalsIgnoringAsciiCase(m_at->value, name);
    }
    const CssToken &peek() const { return *m_at; }
    // The token at hand with its block, if it opens one.
    const CssToken &take()
    {
        const CssToken &token = *m_at;
        m_at = m_at->afterComponent();
        return token;
    }
    bool skipped(Kind kind)
    {
        if (!is(kind))
            return false;
        take();
        return true;
    }
    bool skippedDelim(char c)
    {
        if (!isDelim(c))
            return false;
        take();
        return true;
    }
    void skipWhitespace() { m_at = skipCssWhitespace(m_at, m_end); }

private:
    const CssToken *m_at;
    const CssToken *m_end;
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

int clampedInt(double number)
{
    return int(std::clamp(number, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// Whether the token is an <integer> with (or without) a sign, as An+B tells them apart.
bool isInteger(const SelectorReader &reader, bool withSign)
{
    return reader.is(Kind::Number) && reader.peek().integer && reader.peek().hasSign == withSign;
}

// An+B: "odd", "even", "3", "2n+1", "-n + 3", as
// https://drafts.csswg.org/css-syntax-3/#anb-production reads them from tokens.
std::optional<std::pair<int, int>> parseNth(CssTokenRange tokens)
{
    SelectorReader reader(tokens.trimmed());
    if (reader.atEnd())
        return std::nullopt;
    std::pair<int, int> ab;
    if (reader.isIdent("odd") || reader.isIdent("even") ||
        (reader.is(Kind::Number) && reader.peek().integer)) {
        // ↪ odd, even, <integer>
        const CssToken &token = reader.take();
        if (token.is(Kind::Number))
            ab = {0, clampedInt(token.number)};
        else
            ab = {2, equalsIgnoringAsciiCase(token.value, "odd") ? 1 : 0};
        return reader.atEnd() ? std::optional(ab) : std::nullopt;
    }
    // ↪ <n-dimension> and its kin, -n..., '+'? n... (no white space after the '+'): A, and
    // what follows the "n" in its own token: nothing, "-", or "-" and B's digits.
    QByteArrayView nToken;
    if (reader.is(Kind::Dimension) && reader.peek().integer) {
        ab.first = clampedInt(reader.peek().number);
        nToken = reader.take().value;
    } else {
        const bool plus = reader.skippedDelim('+');
        if (!reader.is(Kind::Ident))
            return std::nullopt;
        nToken = reader.take().value;
        ab.first = 1;
        if (!plus && nToken.startsWith('-')) {
            ab.first = -1;
            nToken = nToken.sliced(1);
        }
    }
    if (nToken.isEmpty() || toLowerAscii(nToken[0]) != 'n')
        return std::nullopt;
    const QByteArrayView afterN = nToken.sliced(1);
    reader.skipWhitespace();
    if (afterN.isEmpty()) {
        if (isInteger(reader, true)) {
            // ↪ ... <signed-integer>
            ab.second = clampedInt(reader.take().number);
        } else if (reader.isDelim('+') || reader.isDelim('-')) {
            // ↪ ... ['+' | '-'] <signless-integer>
            const bool minus = reader.take().delim == '-';
            reader.skipWhitespace();
            if (!isInteger(reader, false))
                return std::nullopt;
            ab.second = clampedInt(reader.take().number) * (minus ? -1 : 1);
        }
    } else if (afterN == "-") {
        // ↪ <ndash-dimension> <signless-integer>, n- <signless-integer>
        if (!isInteger(reader, false))
            return std::nullopt;
        ab.second = -clampedInt(reader.take().number);
    } else {
        // ↪ <ndashdigit-dimension>, <ndashdigit-ident>, <dashndashdigit-ident>
        if (afterN[0] != '-' || afterN.size() == 1)
            return std::nullopt;
        double digits = 0;
        for (const char c : afterN.sliced(1)) {
            if (c < '0' || c > '9')
                return std::nullopt;
            digits = std::min(digits * 10 + (c - '0'), 1e10);
        }
        ab.second = -clampedInt(digits);
    }
    reader.skipWhitespace();
    return reader.atEnd() ? std::optional(ab) : std::nullopt;
}

// A comma-separated list of compound selectors, for :not() and :is(). With `relations`, for
// :has(), each may start with the combinator that relates it to the element.
std::optional<std::vector<CssCompound>>
parseCompoundList(CssTokenRange tokens, Specificity &specificity, int nesting,
                  std::vector<CssCombinator> *relations = nullptr)
{
    std::vector<CssCompound> compounds;
    Specificity highest;
    for (const CssTokenRange part : tokens.split(Kind::Comma)) {
        SelectorReader reader(part);
        reader.skipWhitespace();
        if (relations) {
            relations->push_back(reader.skippedDelim('>')   ? CssCombinator::Child
                                 : reader.skippedDelim('+') ? CssCombinator::NextSibling
                                 : reader.skippedDelim('~') ? CssCombinator::SubsequentSibling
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
        if (!reader.atEnd())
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
    if (reader.is(CssToken::Kind::Function)) {
        const CssToken &function = reader.take();
        const std::string lower = lowered(function.value);
        const CssTokenRange argument = CssTokenRange::inside(&function);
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
                const auto ab = parseNth(argument);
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
            auto arguments = parseCompoundList(argument, inner, nesting + 1);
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
            auto arguments = parseCompoundList(argument, specificity, nesting + 1, &relations);
            // :has() inside :has() is not allowed.
            if (!arguments || std::any_of(arguments->begin(), arguments->end(), hasHas))
                return false;
            compound.pseudoClasses.push_back(
                {Kind::Has, 0, 0, std::move(*arguments), std::move(relations)});
            return true;
        }
        return false;
    }
    if (!reader.is(CssToken::Kind::Ident))
        return false;
    const std::string lower = lowered(reader.take().value);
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

// The inside of [name], [name=value], [name~="value" i] and the other operators.
bool parseAttribute(CssTokenRange tokens, CssAttributeCondition &condition)
{
    using Operator = CssAttributeCondition::Operator;
    SelectorReader reader(tokens);
    reader.skipWhitespace();
    if (!reader.is(Kind::Ident))
        return false;
    condition.name = lowered(reader.take().value);
    reader.skipWhitespace();
    if (reader.atEnd())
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
        if (reader.skippedDelim(candidate.prefix)) {
            condition.op = candidate.op;
            break;
        }
    }
    // The '=' follows the operator's first character with nothing between.
    if (!reader.skippedDelim('='))
        return false;
    reader.skipWhitespace();
    if (!reader.is(Kind::String) && !reader.is(Kind::Ident))
        return false;
    const QByteArrayView value = reader.take().value;
    condition.value.assign(value.data(), size_t(value.size()));
    reader.skipWhitespace();
    if (reader.isIdent("i") || reader.isIdent("s")) {
        condition.ignoreCase = reader.isIdent("i");
        reader.take();
        reader.skipWhitespace();
    }
    return reader.atEnd();
}

// ::before and ::after (also with one colon), which end a selector. Other pseudo-elements
// are not read.
std::optional<CssPseudoElement> parsePseudoElement(SelectorReader &reader)
{
    if (reader.isIdent("before") || reader.isIdent("after")) {
        const bool before = reader.isIdent("before");
        reader.take();
        return before ? CssPseudoElement::Before : CssPseudoElement::After;
    }
    return std::nullopt;
}

// With `pseudoElement`, a ::before or ::after may end the compound (the selector's last).
std::optional<CssCompound> parseCompound(SelectorReader &reader, Specificity &specificity,
                                         int nesting, CssPseudoElement *pseudoElement)
{
    CssCompound compound;
    bool any = false;
    if (reader.skippedDelim('*')) {
        any = true;
    } else if (reader.is(Kind::Ident)) {
        compound.tag = lowered(reader.take().value);
        compound.tagId = htmlTagOf(compound.tag);
        ++specificity.types;
        any = true;
    }
    if (reader.isDelim('|'))
        return std::nullopt; // namespaces: not for HTML pages
    for (;;) {
        if (reader.is(Kind::Hash)) {
            const CssToken &hash = reader.take();
            if (!hash.idHash)
                return std::nullopt;
            compound.ids.emplace_back(hash.value.data(), size_t(hash.value.size()));
            ++specificity.ids;
        } else if (reader.skippedDelim('.')) {
            if (!reader.is(Kind::Ident))
                return std::nullopt;
            const QByteArrayView name = reader.take().value;
            compound.classes.emplace_back(name.data(), size_t(name.size()));
            ++specificity.classes;
        } else if (reader.is(Kind::OpenSquare)) {
            CssAttributeCondition condition;
            if (!parseAttribute(CssTokenRange::inside(&reader.take()), condition))
                return std::nullopt;
            compound.attributes.push_back(std::move(condition));
            ++specificity.classes;
        } else if (reader.skipped(Kind::Colon)) {
            // ::name, or :before and :after, the pseudo-elements written with one colon.
            if (reader.skipped(Kind::Colon) || reader.isIdent("before") ||
                reader.isIdent("after")) {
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

std::optional<CssSelector> parseSelector(CssTokenRange tokens)
{
    CssSelector selector;
    Specificity specificity;
    SelectorReader reader(tokens);
    reader.skipWhitespace();
    for (;;) {
        std::optional<CssCompound> compound =
            parseCompound(reader, specificity, 0, &selector.pseudoElement);
        if (!compound || selector.compounds.size() >= kMaxCompounds)
            return std::nullopt;
        selector.compounds.push_back(std::move(*compound));
        const bool space = reader.is(Kind::Whitespace);
        reader.skipWhitespace();
        if (reader.atEnd())
            break;
        if (selector.pseudoElement != CssPseudoElement::None)
            return std::nullopt; // a pseudo-element ends the selector
        CssCombinator combinator = CssCombinator::Descendant;
        if (reader.skippedDelim('>'))
            combinator = CssCombinator::Child;
        else if (reader.skippedDelim('+'))
            combinator = CssCombinator::NextSibling;
        else if (reader.skippedDelim('~'))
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

std::vector<CssSelector> parseCssSelectorList(CssTokenRange tokens)
{
    std::vector<CssSelector> selectors;
    for (const CssTokenRange part : tokens.split(Kind::Comma))
        if (auto selector = parseSelector(part.trimmed()))
            selectors.push_back(std::move(*selector));
    return selectors;
}
