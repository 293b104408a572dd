#pragma once

#include "HtmlNodes.h"

#include <string_view>

// The mixed-case names SVG and MathML use, which the tokenizer has lower-cased.

// SVG's element name for a lower-case one ("foreignobject" -> "foreignObject"), or the name.
std::string_view svgElementName(std::string_view lowerCaseName);
// SVG's attribute name for a lower-case one ("viewbox" -> "viewBox"), or the name.
std::string_view svgAttributeName(std::string_view lowerCaseName);
// MathML's attribute name for a lower-case one ("definitionurl" -> "definitionURL").
std::string_view mathMlAttributeName(std::string_view lowerCaseName);
// Splits "xlink:href", "xml:lang", "xmlns:xlink" and "xmlns" into namespace, prefix and
// local name; other attributes stay as they are.
void adjustForeignAttribute(ElementAttribute &attribute);
