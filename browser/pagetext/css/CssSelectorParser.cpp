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

// What reading a selector found, the worst kept: a selector this engine matches; one that
// is valid but beyond what it matches (a complex selector inside :not(), An+B "of S", a
// namespace), which is left out alone; or an invalid one, which makes its whole selector list
// invalid (https://drafts.csswg.org/selectors-4/#invalid).
class Verdict
{
public:
    enum class Validity : std::uint8_t
    {
        Valid,
        Unsupported,
        Invalid
    };
    // Records a failure; returns what the failed read returns.
    std::nullopt_t fail(Validity validity)
    {
        m_validity = std::max(m_validity, validity);
        return std::nullopt;
    }
    Validity validity() const { return m_validity; }

private:
    Validity m_validity = Validity::Valid;
};
using Validity = Verdict::Validity;

// Where a complex selector stands: in a selector list, where it may end in a pseudo-element;
// inside :is() and its kin; or inside :has(), where a combinator may come first.
enum class Place
{
    List,
    Argument,
    Relative
};

std::optional<CssSelector> parseComplex(CssTokenRange tokens, Place place, int nesting,
                                        Specificity &specificity, Verdict &verdict,
                                        CssCombinator *relation = nullptr);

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

// The arguments of :not(), :is(), :where() and :has(): a list of selectors, each of one
// compound here; an empty one is invalid. :is() and :where() forgive an invalid argument, so
// theirs may end up empty, matching nothing
// (https://drafts.csswg.org/selectors-4/#typedef-forgiving-selector-list); the others do not.
// With `relations`, for :has(), each may start with the combinator that relates it.
std::optional<std::vector<CssCompound>>
parseArguments(CssTokenRange tokens, bool forgiving, int nesting, Specificity &specificity,
               Verdict &verdict, std::vector<CssCombinator> *relations = nullptr)
{
    std::vector<CssCompound> compounds;
    Specificity highest;
    for (const CssTokenRange part : tokens.split(Kind::Comma)) {
        Specificity own;
        Verdict ownVerdict;
        CssCombinator relation = CssCombinator::Descendant;
        std::optional<CssSelector> complex =
            parseComplex(part, relations ? Place::Relative : Place::Argument, nesting, own,
                         ownVerdict, &relation);
        if (!complex && ownVerdict.validity() == Validity::Invalid && forgiving)
            continue;
        if (!complex)
            return verdict.fail(ownVerdict.validity());
        // NOTE: complex selectors as arguments are valid, but matched here only as compounds.
        if (complex->compounds.size() != 1)
            return verdict.fail(Validity::Unsupported);
        compounds.push_back(std::move(complex->compounds.front()));
        if (relations)
            relations->push_back(relation);
        if (std::tie(own.ids, own.classes, own.types) >
            std::tie(highest.ids, highest.classes, highest.types))
            highest = own;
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

// The pseudo-classes Chromium knows that no page without script, pointer or form input is
// in, or that this engine does not match: valid, and never matching.
// NOTE: some of them match in Chromium without script (:defined on every HTML element,
// :read-only, :enabled, :checked...); left as never, as before.
constexpr std::string_view kNeverPseudoClasses[] = {
    "-webkit-autofill",
    "-webkit-full-screen",
    "active",
    "active-view-transition",
    "autofill",
    "checked",
    "current",
    "default",
    "defined",
    "disabled",
    "enabled",
    "first-letter",
    "first-line",
    "focus",
    "focus-visible",
    "focus-within",
    "fullscreen",
    "future",
    "host",
    "hover",
    "in-range",
    "indeterminate",
    "interest-source",
    "interest-target",
    "invalid",
    "modal",
    "open",
    "optional",
    "out-of-range",
    "past",
    "picture-in-picture",
    "placeholder-shown",
    "popover-open",
    "read-only",
    "read-write",
    "required",
    "scope",
    "target",
    "target-current",
    "user-invalid",
    "user-valid",
    "valid",
    "visited",
    "xr-overlay",
};
constexpr std::string_view kNeverFunctionalPseudoClasses[] = {"dir", "host", "host-context",
                                                              "state"};
// Pseudo-elements Chromium knows besides ::before and ::after, whose boxes hold no page text
// here; any ::-webkit- name is one too.
constexpr std::string_view kOtherPseudoElements[] = {
    "backdrop",        "checkmark",
    "column",          "cue",
    "details-content", "file-selector-button",
    "first-letter",    "first-line",
    "grammar-error",   "marker",
    "picker-icon",     "placeholder",
    "scroll-marker",   "scroll-marker-group",
    "search-text",     "selection",
    "spelling-error",  "target-text",
    "view-transition",
};
constexpr std::string_view kOtherFunctionalPseudoElements[] = {
    "cue",
    "highlight",
    "part",
    "picker",
    "scroll-button",
    "slotted",
    "view-transition-group",
    "view-transition-image-pair",
    "view-transition-new",
    "view-transition-old",
};

template <size_t N> bool listed(const std::string_view (&names)[N], std::string_view name)
{
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

CssPseudoClass never()
{
    return {CssPseudoClass::Kind::Never, 0, 0, {}, {}, {}};
}

std::optional<CssPseudoClass> parseFunctionalPseudoClass(const CssToken &function, int nesting,
                                                         Specificity &specificity, Verdict &verdict)
{
    using PseudoKind = CssPseudoClass::Kind;
    const std::string lower = lowered(function.value);
    const CssTokenRange argument = CssTokenRange::inside(&function);
    struct Functional
    {
        const char *name;
        PseudoKind kind;
    };
    static constexpr Functional kNth[] = {
        {"nth-child", PseudoKind::NthChild},
        {"nth-last-child", PseudoKind::NthLastChild},
        {"nth-of-type", PseudoKind::NthOfType},
        {"nth-last-of-type", PseudoKind::NthLastOfType},
    };
    for (const Functional &nth : kNth) {
        if (lower != nth.name)
            continue;
        const auto ab = parseNth(argument);
        if (!ab) {
            // NOTE: An+B "of S" is valid, and not matched here.
            const bool ofSelector =
                std::any_of(argument.begin(), argument.end(), [](const CssToken &token) {
                    return token.is(Kind::Ident) && equalsIgnoringAsciiCase(token.value, "of");
                });
            return verdict.fail(ofSelector && lower.find("child") != std::string::npos
                                    ? Validity::Unsupported
                                    : Validity::Invalid);
        }
        ++specificity.classes;
        return CssPseudoClass{nth.kind, ab->first, ab->second, {}, {}, {}};
    }
    if (lower == "lang") {
        // :lang(zh): one name (https://drafts.csswg.org/selectors-4/#the-lang-pseudo).
        // NOTE: strings, wildcards and lists of ranges are invalid, as in Chromium.
        const CssTokenRange range = argument.trimmed();
        if (range.first + 1 != range.last || !range.first->is(Kind::Ident))
            return verdict.fail(Validity::Invalid);
        ++specificity.classes;
        return CssPseudoClass{PseudoKind::Lang, 0, 0, {}, {}, lowered(range.first->value)};
    }
    if (listed(kNeverFunctionalPseudoClasses, lower)) {
        ++specificity.classes;
        return never();
    }
    const bool forgiving = lower == "is" || lower == "where";
    if (!forgiving && lower != "not" && lower != "-webkit-any" && lower != "has")
        return verdict.fail(Validity::Invalid);
    // Deeper than this is valid, and not matched.
    if (nesting >= kMaxNesting)
        return verdict.fail(Validity::Unsupported);
    if (lower == "has") {
        std::vector<CssCombinator> relations;
        auto arguments =
            parseArguments(argument, false, nesting + 1, specificity, verdict, &relations);
        if (!arguments)
            return std::nullopt;
        // :has() inside :has() is not allowed.
        if (std::any_of(arguments->begin(), arguments->end(), hasHas))
            return verdict.fail(Validity::Invalid);
        return CssPseudoClass{PseudoKind::Has,      0, 0, std::move(*arguments),
                              std::move(relations), {}};
    }
    Specificity inner;
    auto arguments = parseArguments(argument, forgiving, nesting + 1, inner, verdict);
    if (!arguments)
        return std::nullopt;
    if (lower != "where")
        specificity += inner;
    return CssPseudoClass{
        lower == "not" ? PseudoKind::Not : PseudoKind::Is, 0, 0, std::move(*arguments), {}, {}};
}

std::optional<CssPseudoClass> parsePseudoClass(SelectorReader &reader, int nesting,
                                               Specificity &specificity, Verdict &verdict)
{
    using PseudoKind = CssPseudoClass::Kind;
    if (reader.is(Kind::Function))
        return parseFunctionalPseudoClass(reader.take(), nesting, specificity, verdict);
    if (!reader.is(Kind::Ident))
        return verdict.fail(Validity::Invalid);
    const std::string lower = lowered(reader.take().value);
    struct Simple
    {
        const char *name;
        PseudoKind kind;
    };
    static constexpr Simple kSimple[] = {
        {"root", PseudoKind::Root},
        {"empty", PseudoKind::Empty},
        {"first-child", PseudoKind::FirstChild},
        {"last-child", PseudoKind::LastChild},
        {"only-child", PseudoKind::OnlyChild},
        {"first-of-type", PseudoKind::FirstOfType},
        {"last-of-type", PseudoKind::LastOfType},
        {"only-of-type", PseudoKind::OnlyOfType},
        {"link", PseudoKind::Link},
        {"any-link", PseudoKind::Link},
        {"-webkit-any-link", PseudoKind::Link},
    };
    ++specificity.classes;
    for (const Simple &simple : kSimple) {
        if (lower == simple.name)
            return CssPseudoClass{simple.kind, 0, 0, {}, {}, {}};
    }
    if (listed(kNeverPseudoClasses, lower))
        return never();
    return verdict.fail(Validity::Invalid);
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

// A pseudo-element after its colons: ::before and ::after, whose boxes this engine makes,
// or one of the others Chromium knows, which never match here. Either ends the compound.
std::optional<CssPseudoElement> parsePseudoElement(SelectorReader &reader, Verdict &verdict)
{
    if (reader.is(Kind::Function)) {
        if (!listed(kOtherFunctionalPseudoElements, lowered(reader.take().value)))
            return verdict.fail(Validity::Invalid);
        return CssPseudoElement::None;
    }
    if (!reader.is(Kind::Ident))
        return verdict.fail(Validity::Invalid);
    const std::string lower = lowered(reader.take().value);
    if (lower == "before")
        return CssPseudoElement::Before;
    if (lower == "after")
        return CssPseudoElement::After;
    if (lower.rfind("-webkit-", 0) == 0 || listed(kOtherPseudoElements, lower))
        return CssPseudoElement::None;
    return verdict.fail(Validity::Invalid);
}

// https://drafts.csswg.org/selectors-4/#typedef-compound-selector. With `pseudoElement`, a
// pseudo-element may end it, and `endedByPseudoElement` tells (then it is the selector's last).
std::optional<CssCompound> parseCompound(SelectorReader &reader, int nesting,
                                         Specificity &specificity, Verdict &verdict,
                                         CssPseudoElement *pseudoElement,
                                         bool &endedByPseudoElement)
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
    // A named namespace prefix is invalid, since no @namespace rule is read; "*|" and "|"
    // are valid, and not matched here.
    if (reader.isDelim('|'))
        return verdict.fail(compound.tag.empty() ? Validity::Unsupported : Validity::Invalid);
    for (;;) {
        if (reader.is(Kind::Hash)) {
            const CssToken &hash = reader.take();
            if (!hash.idHash)
                return verdict.fail(Validity::Invalid);
            compound.ids.emplace_back(hash.value.data(), size_t(hash.value.size()));
            ++specificity.ids;
        } else if (reader.skippedDelim('.')) {
            if (!reader.is(Kind::Ident))
                return verdict.fail(Validity::Invalid);
            const QByteArrayView name = reader.take().value;
            compound.classes.emplace_back(name.data(), size_t(name.size()));
            ++specificity.classes;
        } else if (reader.is(Kind::OpenSquare)) {
            CssAttributeCondition condition;
            if (!parseAttribute(CssTokenRange::inside(&reader.take()), condition))
                return verdict.fail(Validity::Invalid);
            compound.attributes.push_back(std::move(condition));
            ++specificity.classes;
        } else if (reader.skipped(Kind::Colon)) {
            // ::name, or the four pseudo-elements that may be written with one colon.
            if (reader.skipped(Kind::Colon) || reader.isIdent("before") ||
                reader.isIdent("after") || reader.isIdent("first-line") ||
                reader.isIdent("first-letter")) {
                const std::optional<CssPseudoElement> generated =
                    parsePseudoElement(reader, verdict);
                if (!generated || !pseudoElement)
                    return verdict.fail(Validity::Invalid);
                *pseudoElement = *generated;
                endedByPseudoElement = true;
                if (*generated == CssPseudoElement::None)
                    compound.pseudoClasses.push_back(never());
                ++specificity.types;
                any = true;
                break;
            }
            std::optional<CssPseudoClass> pseudo =
                parsePseudoClass(reader, nesting, specificity, verdict);
            if (!pseudo)
                return std::nullopt;
            compound.pseudoClasses.push_back(std::move(*pseudo));
        } else {
            break;
        }
        any = true;
    }
    if (!any)
        return verdict.fail(Validity::Invalid);
    return compound;
}

// https://drafts.csswg.org/selectors-4/#typedef-complex-selector: compounds joined by
// combinators; in :has(), one may come first (#typedef-relative-selector), given in `relation`.
std::optional<CssSelector> parseComplex(CssTokenRange tokens, Place place, int nesting,
                                        Specificity &specificity, Verdict &verdict,
                                        CssCombinator *relation)
{
    CssSelector complex;
    SelectorReader reader(tokens);
    const auto combinator = [&reader]() -> std::optional<CssCombinator> {
        if (reader.skippedDelim('>'))
            return CssCombinator::Child;
        if (reader.skippedDelim('+'))
            return CssCombinator::NextSibling;
        if (reader.skippedDelim('~'))
            return CssCombinator::SubsequentSibling;
        return std::nullopt;
    };
    reader.skipWhitespace();
    if (place == Place::Relative) {
        *relation = combinator().value_or(CssCombinator::Descendant);
        reader.skipWhitespace();
    }
    // A pseudo-element is read where it may stand, so that one elsewhere is invalid.
    CssPseudoElement pseudoElement = CssPseudoElement::None;
    CssPseudoElement *allowed = place == Place::List ? &pseudoElement : nullptr;
    for (;;) {
        bool endedByPseudoElement = false;
        std::optional<CssCompound> compound =
            parseCompound(reader, nesting, specificity, verdict, allowed, endedByPseudoElement);
        if (!compound)
            return std::nullopt;
        if (complex.compounds.size() >= kMaxCompounds)
            return verdict.fail(Validity::Unsupported);
        complex.compounds.push_back(std::move(*compound));
        const bool space = reader.is(Kind::Whitespace);
        reader.skipWhitespace();
        if (reader.atEnd())
            break;
        if (endedByPseudoElement)
            return verdict.fail(Validity::Invalid); // a pseudo-element ends the selector
        const std::optional<CssCombinator> joined = combinator();
        if (!joined && !space)
            return verdict.fail(Validity::Invalid);
        reader.skipWhitespace();
        complex.combinators.push_back(joined.value_or(CssCombinator::Descendant));
    }
    complex.pseudoElement = pseudoElement;
    return complex;
}

// Whether a compound holds a pseudo-class that never matches, outside :not().
bool neverMatches(const CssCompound &compound)
{
    return std::any_of(
        compound.pseudoClasses.begin(), compound.pseudoClasses.end(),
        [](const CssPseudoClass &pseudo) { return pseudo.kind == CssPseudoClass::Kind::Never; });
}

} // namespace

// https://drafts.csswg.org/selectors-4/#parse-selector: one invalid selector makes the whole
// list invalid. Of the valid ones, those this engine cannot match, and those that can never
// match a page without script or pointer, are left out.
std::vector<CssSelector> parseCssSelectorList(CssTokenRange tokens)
{
    std::vector<CssSelector> selectors;
    for (const CssTokenRange part : tokens.split(Kind::Comma)) {
        Specificity specificity;
        Verdict verdict;
        std::optional<CssSelector> complex =
            parseComplex(part, Place::List, 0, specificity, verdict);
        if (verdict.validity() == Validity::Invalid)
            return {};
        if (!complex ||
            std::any_of(complex->compounds.begin(), complex->compounds.end(), neverMatches))
            continue;
        const auto clamp = [](std::uint32_t count) { return std::min<std::uint32_t>(count, 1023); };
        complex->specificity = clamp(specificity.ids) << 20 | clamp(specificity.classes) << 10 |
                               clamp(specificity.types);
        selectors.push_back(std::move(*complex));
    }
    return selectors;
}
