// Media queries: https://drafts.csswg.org/mediaqueries-4/#mq-syntax, evaluated as
// https://drafts.csswg.org/mediaqueries-4/#evaluating for a 1280x800 screen at 1 dppx.
// Each production below opens with its grammar and its link.
#include "MediaQuery.h"

#include "AsciiText.h"
#include "CssTokenizer.h"
#include "CssWords.h"
#include "WorkCounter.h"

#include <QByteArray>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kScreenWidth = 1280;
constexpr double kScreenHeight = 800;
constexpr double kFontSize = 16; // what em and rem mean in a media query

bool equalsNoCase(QByteArrayView text, const char *word)
{
    return text.size() == qsizetype(std::char_traits<char>::length(word)) &&
           startsWithNoCase(text, 0, word);
}

using Kind = CssToken::Kind;

// A query's tokens, white space left out: the grammars below have none in them.
using Tokens = std::vector<const CssToken *>;

// https://drafts.csswg.org/mediaqueries-4/#evaluating
// Media queries use three-valued logic: a condition on something unknown is neither true
// nor false, and a query that ends up unknown does not hold.
enum class Truth
{
    False,
    True,
    Unknown
};

Truth negate(Truth value)
{
    if (value == Truth::Unknown)
        return value;
    return value == Truth::True ? Truth::False : Truth::True;
}

Truth both(Truth a, Truth b)
{
    if (a == Truth::False || b == Truth::False)
        return Truth::False;
    return a == Truth::True && b == Truth::True ? Truth::True : Truth::Unknown;
}

Truth either(Truth a, Truth b)
{
    if (a == Truth::True || b == Truth::True)
        return Truth::True;
    return a == Truth::False && b == Truth::False ? Truth::False : Truth::Unknown;
}

Truth truth(bool value)
{
    return value ? Truth::True : Truth::False;
}

// How a feature's values are read and what the screen's value is.
enum class ValueKind
{
    Length,
    Resolution,
    Ratio,
    Integer,
    Number,
    Keyword
};

struct Feature
{
    const char *name;
    ValueKind kind;
    double value;             // for the range kinds
    const char *keyword;      // for Keyword: the screen's value
    const char *keywords;     // for Keyword: every valid value, space separated
    const char *falseKeyword; // for Keyword: the value that is false in a boolean context
};

// https://drafts.csswg.org/mediaqueries-4/#mq-features, and those of Media Queries 5 pages use.
// NOTE: the -webkit- features are Chromium's own.
constexpr Feature kFeatures[] = {
    {"width", ValueKind::Length, kScreenWidth, nullptr, nullptr, nullptr},
    {"height", ValueKind::Length, kScreenHeight, nullptr, nullptr, nullptr},
    {"device-width", ValueKind::Length, kScreenWidth, nullptr, nullptr, nullptr},
    {"device-height", ValueKind::Length, kScreenHeight, nullptr, nullptr, nullptr},
    {"aspect-ratio", ValueKind::Ratio, kScreenWidth / kScreenHeight, nullptr, nullptr, nullptr},
    {"device-aspect-ratio", ValueKind::Ratio, kScreenWidth / kScreenHeight, nullptr, nullptr,
     nullptr},
    {"resolution", ValueKind::Resolution, 1, nullptr, nullptr, nullptr},
    {"-webkit-device-pixel-ratio", ValueKind::Number, 1, nullptr, nullptr, nullptr},
    {"color", ValueKind::Integer, 8, nullptr, nullptr, nullptr},
    {"color-index", ValueKind::Integer, 0, nullptr, nullptr, nullptr},
    {"monochrome", ValueKind::Integer, 0, nullptr, nullptr, nullptr},
    {"grid", ValueKind::Integer, 0, nullptr, nullptr, nullptr},
    {"-webkit-transform-3d", ValueKind::Integer, 1, nullptr, nullptr, nullptr},
    {"orientation", ValueKind::Keyword, 0, "landscape", "portrait landscape", nullptr},
    {"prefers-color-scheme", ValueKind::Keyword, 0, "light", "light dark", nullptr},
    {"prefers-reduced-motion", ValueKind::Keyword, 0, "no-preference", "no-preference reduce",
     "no-preference"},
    {"hover", ValueKind::Keyword, 0, "hover", "none hover", "none"},
    {"any-hover", ValueKind::Keyword, 0, "hover", "none hover", "none"},
    {"pointer", ValueKind::Keyword, 0, "fine", "none coarse fine", "none"},
    {"any-pointer", ValueKind::Keyword, 0, "fine", "none coarse fine", "none"},
    {"prefers-contrast", ValueKind::Keyword, 0, "no-preference", "no-preference more less custom",
     "no-preference"},
    {"forced-colors", ValueKind::Keyword, 0, "none", "none active", "none"},
    {"color-gamut", ValueKind::Keyword, 0, "srgb", "srgb p3 rec2020", nullptr},
    {"dynamic-range", ValueKind::Keyword, 0, "standard", "standard high", nullptr},
    {"display-mode", ValueKind::Keyword, 0, "browser",
     "browser fullscreen standalone minimal-ui window-controls-overlay picture-in-picture",
     nullptr},
    {"update", ValueKind::Keyword, 0, "fast", "none slow fast", "none"},
    {"overflow-block", ValueKind::Keyword, 0, "scroll", "none scroll paged", "none"},
    {"overflow-inline", ValueKind::Keyword, 0, "scroll", "none scroll", "none"},
};

const Feature *featureNamed(QByteArrayView name)
{
    for (const Feature &feature : kFeatures) {
        if (equalsNoCase(name, feature.name))
            return &feature;
    }
    return nullptr;
}

// https://drafts.csswg.org/mediaqueries-4/#mq-min-max
// A feature name with its min-/max- prefix taken off (-webkit-min-device-pixel-ratio too).
struct FeatureName
{
    const Feature *feature = nullptr;
    int bound = 0; // -1 for max-, 1 for min-, 0 for none
};

FeatureName readFeatureName(QByteArrayView name)
{
    struct Prefix
    {
        const char *prefix;
        const char *kept; // what stays of it in the feature's name
        int bound;
    };
    static constexpr Prefix kPrefixes[] = {
        {"min-", "", 1},
        {"max-", "", -1},
        {"-webkit-min-", "-webkit-", 1},
        {"-webkit-max-", "-webkit-", -1},
    };
    for (const Prefix &p : kPrefixes) {
        const qsizetype length = qsizetype(std::char_traits<char>::length(p.prefix));
        if (name.size() > length && startsWithNoCase(name, 0, p.prefix)) {
            const QByteArray plain = QByteArray(p.kept) + name.sliced(length).toByteArray();
            return {featureNamed(plain), p.bound};
        }
    }
    return {featureNamed(name), 0};
}

// https://drafts.csswg.org/css-values-4/#lengths: pixels per unit, em and rem at the default
// font size, the viewport units at the screen's size.
double lengthUnit(QByteArrayView unit)
{
    struct Unit
    {
        const char *name;
        double pixels;
    };
    static constexpr Unit kUnits[] = {
        {"px", 1},
        {"em", kFontSize},
        {"rem", kFontSize},
        {"in", 96},
        {"cm", 96 / 2.54},
        {"mm", 96 / 25.4},
        {"q", 96 / 101.6},
        {"pt", 96.0 / 72},
        {"pc", 16},
        {"vw", kScreenWidth / 100},
        {"vh", kScreenHeight / 100},
        {"vmin", kScreenHeight / 100},
        {"vmax", kScreenWidth / 100},
    };
    for (const Unit &u : kUnits) {
        if (equalsNoCase(unit, u.name))
            return u.pixels;
    }
    return 0;
}

// https://drafts.csswg.org/css-values-4/#resolution: dppx per unit.
double resolutionUnit(QByteArrayView unit)
{
    if (equalsNoCase(unit, "dppx") || equalsNoCase(unit, "x"))
        return 1;
    if (equalsNoCase(unit, "dpi"))
        return 1 / 96.0;
    if (equalsNoCase(unit, "dpcm"))
        return 2.54 / 96;
    return 0;
}

class QueryParser
{
public:
    explicit QueryParser(const Tokens &tokens) : m_tokens(tokens) {}

    // <media-query> = <media-condition> | [not | only]? <media-type> [and <condition without or>]?
    // https://drafts.csswg.org/mediaqueries-4/#typedef-media-query
    // The query's truth; Unknown as well when it cannot be read, which
    // https://drafts.csswg.org/mediaqueries-4/#error-handling turns into "not all".
    Truth query()
    {
        bool ok = true;
        Truth result = Truth::Unknown;
        if (isIdent(0) && !(isKeyword(0, "not") && !isIdent(1)))
            result = typedQuery(ok);
        else
            result = condition(true, ok);
        return ok && m_pos == m_tokens.size() ? result : Truth::Unknown;
    }

private:
    bool isKind(std::size_t offset, Kind kind) const
    {
        return m_pos + offset < m_tokens.size() && m_tokens[m_pos + offset]->kind == kind;
    }
    bool isDelim(std::size_t offset, char c) const
    {
        return m_pos + offset < m_tokens.size() && m_tokens[m_pos + offset]->isDelim(c);
    }
    bool isIdent(std::size_t offset) const { return isKind(offset, Kind::Ident); }
    bool isKeyword(std::size_t offset, const char *word) const
    {
        return isIdent(offset) && equalsNoCase(m_tokens[m_pos + offset]->value, word);
    }

    // [not | only]? <media type> [and <condition without or>]?
    // https://drafts.csswg.org/mediaqueries-4/#mq-not, #mq-only, #media-types: this screen is "all"
    // and "screen".
    Truth typedQuery(bool &ok)
    {
        bool negated = false;
        if (isKeyword(0, "not") || isKeyword(0, "only")) {
            negated = isKeyword(0, "not");
            ++m_pos;
        }
        if (!isIdent(0)) {
            ok = false;
            return Truth::Unknown;
        }
        const QByteArrayView type = m_tokens[m_pos++]->value;
        for (const char *reserved : {"only", "not", "and", "or", "layer"}) {
            if (equalsNoCase(type, reserved)) {
                ok = false;
                return Truth::Unknown;
            }
        }
        Truth result = truth(equalsNoCase(type, "all") || equalsNoCase(type, "screen"));
        if (isKeyword(0, "and")) {
            ++m_pos;
            result = both(result, condition(false, ok));
        }
        return negated ? negate(result) : result;
    }

    // not <in parens> | <in parens> [and <in parens>]* | <in parens> [or <in parens>]*
    // https://drafts.csswg.org/mediaqueries-4/#typedef-media-condition, and without `or` when
    // `orAllowed` is false: #typedef-media-condition-without-or.
    Truth condition(bool orAllowed, bool &ok)
    {
        if (isKeyword(0, "not")) {
            ++m_pos;
            return negate(inParens(ok));
        }
        Truth result = inParens(ok);
        const char *joiner = isKeyword(0, "and") ? "and" : isKeyword(0, "or") ? "or" : nullptr;
        if (joiner && !orAllowed && joiner[0] == 'o') {
            ok = false;
            return Truth::Unknown;
        }
        while (ok && joiner && isKeyword(0, joiner)) {
            ++m_pos;
            const Truth next = inParens(ok);
            result = joiner[0] == 'a' ? both(result, next) : either(result, next);
        }
        return result;
    }

    // ( <condition> ) | ( <feature> ) | anything else balanced in brackets, which is unknown
    // https://drafts.csswg.org/mediaqueries-4/#typedef-media-in-parens; the unknown rest is
    // #typedef-general-enclosed.
    Truth inParens(bool &ok)
    {
        if (isKind(0, Kind::Function)) {
            ++m_pos;
            return skipToClose(ok);
        }
        if (!isKind(0, Kind::OpenParen)) {
            ok = false;
            return Truth::Unknown;
        }
        ++m_pos;
        // Brackets nested deeper than any real query are read as unknown, without recursion.
        if (m_depth >= kMaxNesting)
            return skipToClose(ok);
        bool inner = true;
        ++m_depth;
        Truth result = isKind(0, Kind::OpenParen) || isKeyword(0, "not") ? condition(true, inner)
                                                                         : feature(inner);
        --m_depth;
        if (inner && isKind(0, Kind::CloseParen)) {
            ++m_pos;
            return result;
        }
        // What the failed reading consumed is balanced, so the skip goes on from where it
        // stopped: starting again from the bracket would make nested failures quadratic.
        return skipToClose(ok);
    }

    // Moves past the ')' that closes the bracket just opened.
    Truth skipToClose(bool &ok)
    {
        int depth = 1;
        for (; m_pos < m_tokens.size(); ++m_pos) {
            WorkCounter::add();
            const Kind kind = m_tokens[m_pos]->kind;
            if (kind == Kind::OpenParen || kind == Kind::Function) {
                ++depth;
            } else if (kind == Kind::CloseParen && --depth == 0) {
                ++m_pos;
                return Truth::Unknown;
            }
        }
        ok = false;
        return Truth::Unknown;
    }

    struct Value
    {
        bool present = false;
        double number = 0;   // in px, dppx or as a ratio
        QByteArrayView word; // a keyword
    };

    // A value of the feature's kind at the current token; nothing read when it is none.
    // https://drafts.csswg.org/mediaqueries-4/#typedef-mf-value, and <ratio>:
    // https://drafts.csswg.org/css-values-4/#ratios
    Value value(const Feature &feature)
    {
        Value v;
        if (m_pos >= m_tokens.size())
            return v;
        const CssToken &token = *m_tokens[m_pos];
        switch (feature.kind) {
        case ValueKind::Length:
            if (token.kind == Kind::Dimension && lengthUnit(token.value) > 0)
                v = {true, token.number * lengthUnit(token.value), {}};
            else if (token.kind == Kind::Number && token.number == 0)
                v = {true, 0, {}};
            break;
        case ValueKind::Resolution:
            if (token.kind == Kind::Dimension && resolutionUnit(token.value) > 0)
                v = {true, token.number * resolutionUnit(token.value), {}};
            break;
        case ValueKind::Ratio:
            if (token.kind == Kind::Number && token.number >= 0) {
                v = {true, token.number, {}};
                if (isDelim(1, '/') && isKind(2, Kind::Number) &&
                    m_tokens[m_pos + 2]->number >= 0) {
                    const double denominator = m_tokens[m_pos + 2]->number;
                    // A ratio with a zero part is degenerate: treated as infinite.
                    v.number = denominator == 0 ? INFINITY : token.number / denominator;
                    m_pos += 2;
                }
            }
            break;
        case ValueKind::Integer:
            if (token.kind == Kind::Number && token.integer)
                v = {true, token.number, {}};
            break;
        case ValueKind::Number:
            if (token.kind == Kind::Number)
                v = {true, token.number, {}};
            break;
        case ValueKind::Keyword:
            if (token.kind == Kind::Ident &&
                anyCssWord(feature.keywords, [&](std::string_view word) {
                    return equalsNoCase(token.value, std::string(word).c_str());
                }))
                v = {true, 0, token.value};
            break;
        }
        if (v.present)
            ++m_pos;
        return v;
    }

    // '<', '<=', '>', '>=' or '=' as -2, -1, 2, 1, 0 (the sign says which way); 3 for none.
    // https://drafts.csswg.org/mediaqueries-4/#typedef-mf-comparison
    int comparison()
    {
        if (isDelim(0, '=')) {
            ++m_pos;
            return 0;
        }
        if (!isDelim(0, '<') && !isDelim(0, '>'))
            return 3;
        const int sign = isDelim(0, '<') ? -1 : 1;
        ++m_pos;
        if (isDelim(0, '=')) {
            ++m_pos;
            return sign;
        }
        return 2 * sign;
    }

    static bool compare(double left, int op, double right)
    {
        switch (op) {
        case -2:
            return left < right;
        case -1:
            return left <= right;
        case 0:
            return left == right;
        case 1:
            return left >= right;
        case 2:
            return left > right;
        default:
            return false;
        }
    }

    // <name> | <name> : <value> | a range: <name> op <value>, <value> op <name>,
    // <value> op <name> op <value>.
    // https://drafts.csswg.org/mediaqueries-4/#typedef-media-feature: #typedef-mf-boolean,
    // #typedef-mf-plain, #typedef-mf-range.
    Truth feature(bool &ok)
    {
        if (isIdent(0)) {
            const FeatureName name = readFeatureName(m_tokens[m_pos]->value);
            if (!isKind(1, Kind::Colon) && !isKind(1, Kind::CloseParen))
                return nameFirstRange(name, ok);
            ++m_pos;
            if (!name.feature) {
                ok = false;
                return Truth::Unknown;
            }
            const Feature &feature = *name.feature;
            if (!isKind(0, Kind::Colon)) {
                if (name.bound != 0)
                    ok = false;
                return booleanContext(feature);
            }
            ++m_pos;
            const Value v = value(feature);
            if (!v.present || (name.bound != 0 && feature.kind == ValueKind::Keyword)) {
                ok = false;
                return Truth::Unknown;
            }
            if (feature.kind == ValueKind::Keyword)
                return truth(equalsNoCase(v.word, feature.keyword));
            return truth(compare(feature.value, name.bound, v.number));
        }
        return valueFirstRange(ok);
    }

    // https://drafts.csswg.org/mediaqueries-4/#mq-boolean-context
    Truth booleanContext(const Feature &feature)
    {
        if (feature.kind == ValueKind::Keyword)
            return truth(!feature.falseKeyword ||
                         !equalsNoCase(feature.falseKeyword, feature.keyword));
        return truth(feature.value != 0);
    }

    // <name> op <value>: https://drafts.csswg.org/mediaqueries-4/#mq-range-context
    Truth nameFirstRange(const FeatureName &name, bool &ok)
    {
        ++m_pos;
        const int op = comparison();
        if (!name.feature || name.bound != 0 || name.feature->kind == ValueKind::Keyword ||
            op == 3) {
            ok = false;
            return Truth::Unknown;
        }
        const Value v = value(*name.feature);
        if (!v.present) {
            ok = false;
            return Truth::Unknown;
        }
        return truth(compare(name.feature->value, op, v.number));
    }

    // <value> op <name> [op <value>]?: https://drafts.csswg.org/mediaqueries-4/#mq-range-context
    Truth valueFirstRange(bool &ok)
    {
        // The value's kind follows from the feature named after it.
        const std::size_t valueStart = m_pos;
        std::size_t at = m_pos;
        while (at < m_tokens.size() && m_tokens[at]->kind != Kind::Ident &&
               m_tokens[at]->kind != Kind::CloseParen) {
            WorkCounter::add();
            ++at;
        }
        if (at >= m_tokens.size() || m_tokens[at]->kind != Kind::Ident) {
            ok = false;
            return Truth::Unknown;
        }
        const FeatureName name = readFeatureName(m_tokens[at]->value);
        if (!name.feature || name.bound != 0 || name.feature->kind == ValueKind::Keyword) {
            ok = false;
            return Truth::Unknown;
        }
        const Feature &feature = *name.feature;
        m_pos = valueStart;
        const Value first = value(feature);
        const int firstOp = comparison();
        if (!first.present || firstOp == 3 || m_pos != at) {
            ok = false;
            return Truth::Unknown;
        }
        ++m_pos;
        Truth result = truth(compare(first.number, firstOp, feature.value));
        if (isKind(0, Kind::CloseParen))
            return result;
        const int secondOp = comparison();
        // Both comparisons must point the same way, and neither may be '='.
        if (secondOp == 3 || firstOp == 0 || secondOp == 0 || (firstOp < 0) != (secondOp < 0)) {
            ok = false;
            return Truth::Unknown;
        }
        const Value second = value(feature);
        if (!second.present) {
            ok = false;
            return Truth::Unknown;
        }
        return both(result, truth(compare(feature.value, secondOp, second.number)));
    }

    static constexpr int kMaxNesting = 32;

    const Tokens &m_tokens;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

} // namespace

// <media-query-list>: https://drafts.csswg.org/mediaqueries-4/#mq-list, parsed as
// https://drafts.csswg.org/css-syntax-3/#parse-comma-separated-list-of-component-values.
// Empty, it holds; otherwise it holds when one of its queries does.
bool mediaQueryListApplies(CssTokenRange queries)
{
    if (queries.trimmed().empty())
        return true;
    Tokens tokens;
    for (const CssTokenRange query : queries.split(Kind::Comma)) {
        tokens.clear();
        for (const CssToken &token : query) {
            WorkCounter::add();
            if (!token.is(Kind::Whitespace))
                tokens.push_back(&token);
        }
        if (!tokens.empty() && QueryParser(tokens).query() == Truth::True)
            return true;
    }
    return false;
}

bool mediaQueryListApplies(QByteArrayView queries)
{
    const CssTokenList tokens(queries);
    return mediaQueryListApplies(tokens.all());
}
