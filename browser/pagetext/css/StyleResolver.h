#pragma once

#include "ComputedStyle.h"
#include "StyleSheet.h"

#include <QByteArrayView>

#include "HtmlNodes.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Computes an element's style from the browser's defaults, the page's <style> sheets and its
// style attribute, the way the cascade does for the few properties that decide text.
class StyleResolver
{
public:
    // `styleSheets`: the text of the page's <style> elements in document order;
    // `elementCount`: how many elements the page has.
    StyleResolver(const std::vector<QByteArrayView> &styleSheets, bool quirksMode,
                  std::size_t elementCount);

    // `parent` is the computed style of the element's parent (default-constructed for the
    // root).
    ComputedStyle computeStyle(const HtmlNode *element, const ComputedStyle &parent) const;

private:
    using Bucket = std::vector<std::uint32_t>;
    void index(std::uint32_t rule);
    const std::string &key(std::string_view name) const;
    void addCandidates(const Bucket &bucket) const;
    void addCandidates(const std::unordered_map<std::string, Bucket> &map,
                       std::string_view name) const;
    void collectMatchingRules(const HtmlNode *element) const;

    // The matching budget: what a sheet may cost per byte of its text, and a page per element
    // and per byte of each styled element's attributes (which rules read). The elements' share
    // is there from the start: :has() looks at elements before they are styled. The pages of
    // the dev corpus take at most a twentieth of it.
    static constexpr std::int64_t kStepsPerSheetByte = 64;
    static constexpr std::int64_t kStepsPerElement = 1024;
    static constexpr std::int64_t kStepsPerAttributeByte = 64;

    StyleRules m_rules;
    mutable CssMatchContext m_matching;
    // Rules by what their last compound needs: an id, a class, a tag, or nothing.
    std::unordered_map<std::string, Bucket> m_byId;
    std::unordered_map<std::string, Bucket> m_byClass;
    std::vector<Bucket> m_byKnownTag; // by the parser's tag
    std::unordered_map<std::string, Bucket> m_byOtherTag;
    Bucket m_universal;
    // Scratch space for computeStyle, kept to save allocations: a resolver serves one
    // page on one thread.
    mutable std::string m_key;
    mutable std::vector<const Bucket *> m_candidates; // the buckets whose rules may match
    mutable std::vector<std::uint32_t> m_matched;     // the rules that match, by index
};
