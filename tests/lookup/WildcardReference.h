/*
 * Walks text and pattern one UTF-16 unit at a time, trying both choices at each star, so it is
 * slow but easy to check against the rules. A zero unit ends either operand.
 */
#pragma once

#include <QString>

#include <functional>
#include <string>

// The matching rules written out recursively, one branch per rule, over zero-terminated
// copies: the reference that MatchWildcard must agree with.
inline bool referenceWildcardMatch(const QString &text, const QString &pattern)
{
    std::u16string t(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
    std::u16string p(reinterpret_cast<const char16_t *>(pattern.utf16()), pattern.size());
    t.push_back(0);
    p.push_back(0);
    std::function<bool(const char16_t *, const char16_t *)> from = [&](const char16_t *ti,
                                                                       const char16_t *pi) {
        // Must come before the end-of-text test: a last star matches even nothing, while "a**" on
        // "a" arrives there with two stars left and fails.
        if (pi[0] == u'*' && pi[1] == 0)
            return true;
        if (*ti == 0 && *pi != 0)
            return false;
        if (*ti == 0)
            return true;
        if (*pi == u'*')
            return from(ti, pi + 1) || from(ti + 1, pi);
        if (*pi == u'?')
            return from(ti + 1, pi + 1);
        if (*ti == *pi)
            return from(ti + 1, pi + 1);
        return false;
    };
    return from(t.data(), p.data());
}
