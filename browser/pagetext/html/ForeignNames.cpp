/*
 * Restores the spelling that SVG and MathML names need after they have been lowercased, and splits
 * namespaced attributes into prefix and local name. The SVG functions share one lookup over two
 * separate tables, while MathML needs a single comparison. These lookups return a view and leave
 * unlisted names as they were; adjustForeignAttribute instead changes the attribute it is given.
 * There is no shared mutable state, so the functions can be called independently of one another.
 */
#include "ForeignNames.h"

#include "AsciiText.h"

#include <algorithm>
#include <array>

namespace {

// Lowers only the second argument, so the first must already be in lower case: "clippath" matches
// "clipPath", but "clipPath" given as the first argument does not, because its "P" is compared
// with "p". The size test comes first since std::equal reads as many characters from the second
// string as the first one has.
bool equalsLowered(std::string_view lowerCase, std::string_view mixedCase)
{
    return lowerCase.size() == mixedCase.size() &&
           std::equal(lowerCase.begin(), lowerCase.end(), mixedCase.begin(),
                      [](char a, char b) { return a == toLowerAscii(b); });
}

// Scans the table from the start and returns the table's own spelling at the first match. Without
// a match the caller's view comes back, so the result may point into the caller's storage and must
// not outlive it; a matched result points to a string literal and stays valid. The table's size is
// deduced as N, which lets arrays of different lengths share this code.
template <std::size_t N>
std::string_view mixedCaseOf(std::string_view name, const std::array<std::string_view, N> &names)
{
    for (const std::string_view candidate : names) {
        if (equalsLowered(name, candidate))
            return candidate;
    }
    return name;
}

// Only names with a capital letter need an entry, since mixedCaseOf returns any other name
// unchanged; "rect" or "path" would gain nothing here. The lookup does not depend on the order.
// When adding a name, raise the array size with it: too small a size does not compile.
constexpr std::array<std::string_view, 37> kSvgElements = {"altGlyph",
                                                           "altGlyphDef",
                                                           "altGlyphItem",
                                                           "animateColor",
                                                           "animateMotion",
                                                           "animateTransform",
                                                           "clipPath",
                                                           "feBlend",
                                                           "feColorMatrix",
                                                           "feComponentTransfer",
                                                           "feComposite",
                                                           "feConvolveMatrix",
                                                           "feDiffuseLighting",
                                                           "feDisplacementMap",
                                                           "feDistantLight",
                                                           "feDropShadow",
                                                           "feFlood",
                                                           "feFuncA",
                                                           "feFuncB",
                                                           "feFuncG",
                                                           "feFuncR",
                                                           "feGaussianBlur",
                                                           "feImage",
                                                           "feMerge",
                                                           "feMergeNode",
                                                           "feMorphology",
                                                           "feOffset",
                                                           "fePointLight",
                                                           "feSpecularLighting",
                                                           "feSpotLight",
                                                           "feTile",
                                                           "feTurbulence",
                                                           "foreignObject",
                                                           "glyphRef",
                                                           "linearGradient",
                                                           "radialGradient",
                                                           "textPath"};

// Kept apart from the element names because the two sets differ: "viewBox" is adjusted only as an
// attribute and "clipPath" only as an element, while "glyphRef" stands in both. The array size has
// to grow with the list here too.
constexpr std::array<std::string_view, 58> kSvgAttributes = {"attributeName",
                                                             "attributeType",
                                                             "baseFrequency",
                                                             "baseProfile",
                                                             "calcMode",
                                                             "clipPathUnits",
                                                             "diffuseConstant",
                                                             "edgeMode",
                                                             "filterUnits",
                                                             "glyphRef",
                                                             "gradientTransform",
                                                             "gradientUnits",
                                                             "kernelMatrix",
                                                             "kernelUnitLength",
                                                             "keyPoints",
                                                             "keySplines",
                                                             "keyTimes",
                                                             "lengthAdjust",
                                                             "limitingConeAngle",
                                                             "markerHeight",
                                                             "markerUnits",
                                                             "markerWidth",
                                                             "maskContentUnits",
                                                             "maskUnits",
                                                             "numOctaves",
                                                             "pathLength",
                                                             "patternContentUnits",
                                                             "patternTransform",
                                                             "patternUnits",
                                                             "pointsAtX",
                                                             "pointsAtY",
                                                             "pointsAtZ",
                                                             "preserveAlpha",
                                                             "preserveAspectRatio",
                                                             "primitiveUnits",
                                                             "refX",
                                                             "refY",
                                                             "repeatCount",
                                                             "repeatDur",
                                                             "requiredExtensions",
                                                             "requiredFeatures",
                                                             "specularConstant",
                                                             "specularExponent",
                                                             "spreadMethod",
                                                             "startOffset",
                                                             "stdDeviation",
                                                             "stitchTiles",
                                                             "surfaceScale",
                                                             "systemLanguage",
                                                             "tableValues",
                                                             "targetX",
                                                             "targetY",
                                                             "textLength",
                                                             "viewBox",
                                                             "viewTarget",
                                                             "xChannelSelector",
                                                             "yChannelSelector",
                                                             "zoomAndPan"};

} // namespace

// For example "lineargradient" becomes "linearGradient", while "circle" comes back as the same
// view that was passed in.
std::string_view svgElementName(std::string_view lowerCaseName)
{
    return mixedCaseOf(lowerCaseName, kSvgElements);
}

// For example "viewbox" becomes "viewBox" and "width" stays as it is. Namespaced names such as
// "xlink:href" are not in this table; adjustForeignAttribute deals with those.
std::string_view svgAttributeName(std::string_view lowerCaseName)
{
    return mixedCaseOf(lowerCaseName, kSvgAttributes);
}

// One name needs its capitals back, so a comparison replaces the table. Any other name is returned
// as the caller's own view, with the same limit on its lifetime as in mixedCaseOf.
std::string_view mathMlAttributeName(std::string_view lowerCaseName)
{
    return lowerCaseName == "definitionurl" ? std::string_view("definitionURL") : lowerCaseName;
}

// Changes the attribute in place when its full name is in the table, and leaves it untouched
// otherwise, so a name with a colon that is not listed, such as "xml:base", keeps the colon and
// its namespace. The match is exact, including case. A second call does no harm: a shortened name
// such as "href" matches no entry, and "xmlns" gets the same namespace again.
void adjustForeignAttribute(ElementAttribute &attribute)
{
    struct Adjustment
    {
        std::string_view qualifiedName;
        AttributeNamespace space;
        // Number of characters before the colon, not counting the colon itself; 0 means the name
        // has no prefix and is kept whole.
        std::size_t prefixLength;
    };
    // Each prefix length must agree with the name beside it, because the split below trusts the
    // number and does not look for the colon.
    static constexpr std::array<Adjustment, 11> kAdjustments = {{
        {"xlink:actuate", AttributeNamespace::XLink, 5},
        {"xlink:arcrole", AttributeNamespace::XLink, 5},
        {"xlink:href", AttributeNamespace::XLink, 5},
        {"xlink:role", AttributeNamespace::XLink, 5},
        {"xlink:show", AttributeNamespace::XLink, 5},
        {"xlink:title", AttributeNamespace::XLink, 5},
        {"xlink:type", AttributeNamespace::XLink, 5},
        {"xml:lang", AttributeNamespace::Xml, 3},
        {"xml:space", AttributeNamespace::Xml, 3},
        {"xmlns", AttributeNamespace::Xmlns, 0},
        {"xmlns:xlink", AttributeNamespace::Xmlns, 5},
    }};
    for (const Adjustment &adjustment : kAdjustments) {
        if (attribute.name != adjustment.qualifiedName)
            continue;
        attribute.space = adjustment.space;
        // Skipped for plain "xmlns", which gets its namespace but keeps its name and whatever
        // prefix field it had.
        if (adjustment.prefixLength > 0) {
            // The prefix has to be taken before the next statement shortens the name. With length
            // 5, "xlink:href" gives the prefix "xlink".
            attribute.prefix = attribute.name.substr(0, adjustment.prefixLength);
            // The extra 1 steps over the colon: "xlink:href" is cut from index 6 and leaves
            // "href", and "xmlns:xlink" leaves "xlink".
            attribute.name = attribute.name.substr(adjustment.prefixLength + 1);
        }
        // Stops here because the name may have just changed, and the remaining entries are meant
        // to be compared with the full original name.
        return;
    }
}
