#pragma once

#include "ComputedStyle.h"
#include "StyleSheet.h"

#include <gumbo.h>

#include <string>
#include <unordered_map>
#include <vector>

// Computes an element's style from the browser's defaults, the page's <style> sheets and its
// style attribute, the way the cascade does for the few properties that decide text.
class StyleResolver
{
public:
    // Reads every <style> element of the document (a <style> inside <template> does not
    // count, nor one whose type or media rules it out).
    StyleResolver(const GumboNode *document, bool quirksMode);

    // `parent` is the computed style of the element's parent (default-constructed for the
    // root).
    ComputedStyle computeStyle(const GumboNode *element, const ComputedStyle &parent) const;

private:
    void index(std::uint32_t rule);
    std::string key(const std::string &name) const;

    StyleRules m_rules;
    bool m_quirksMode = false;
    // Rules by what their last compound needs: an id, a class, a tag, or nothing.
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_byId;
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_byClass;
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_byTag;
    std::vector<std::uint32_t> m_universal;
};
