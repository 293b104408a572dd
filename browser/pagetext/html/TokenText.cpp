/*
 * Appends input that does not continue the view, first copying what the view held.
 */
#include "TokenText.h"

void TokenText::appendCopy(std::size_t at, std::size_t length)
{
    if (!m_owned)
        own();
    m_copy.append(m_input + at, length);
}
