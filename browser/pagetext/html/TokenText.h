#pragma once

#include "ParseArena.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// The text of a token as the tokenizer builds it: a view of the input for as long as what is
// appended is the input itself, one contiguous stretch of it, and a private copy from the first
// character that differs (a resolved reference, a lowercased letter, a normalised newline).
class TokenText
{
public:
    explicit TokenText(const char *input) : m_input(input) {}

    void clear()
    {
        m_begin = 0;
        m_length = 0;
        m_owned = false;
        m_copy.clear();
    }

    bool empty() const { return m_owned ? m_copy.empty() : m_length == 0; }

    // Appends `length` input characters starting at `at`, as they are.
    void appendInput(std::size_t at, std::size_t length)
    {
        if (!m_owned) {
            if (m_length == 0) {
                m_begin = at;
                m_length = length;
                return;
            }
            if (at == m_begin + m_length) {
                m_length += length;
                return;
            }
        }
        appendCopy(at, length);
    }

    // Appends text that is not the input's own.
    void appendOther(std::string_view text)
    {
        if (!m_owned)
            own();
        m_copy.append(text);
    }
    void appendOther(char c)
    {
        if (!m_owned)
            own();
        m_copy += c;
    }

    // The text so far; valid until the next change.
    std::string_view view() const
    {
        return m_owned ? std::string_view(m_copy) : std::string_view(m_input + m_begin, m_length);
    }

    // The text, valid as long as the input and the arena.
    std::string_view keep(ParseArena &arena) const
    {
        if (!m_owned)
            return std::string_view(m_input + m_begin, m_length);
        if (m_copy.empty())
            return {};
        char *copy = static_cast<char *>(arena.allocate(m_copy.size()));
        std::memcpy(copy, m_copy.data(), m_copy.size());
        return std::string_view(copy, m_copy.size());
    }

private:
    // Out of line (in its own file), so that the run loops inline no more than the fast path.
    void appendCopy(std::size_t at, std::size_t length);

    void own()
    {
        m_copy.assign(m_input + m_begin, m_length);
        m_owned = true;
    }

    const char *m_input;
    std::size_t m_begin = 0;
    std::size_t m_length = 0;
    bool m_owned = false;
    std::string m_copy;
};
