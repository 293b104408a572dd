#pragma once

#include <cstdint>

// The most elementary steps (WorkCounter) that rendering a page, or parsing it alone, may take
// per byte of its input; the fuzzers and the scaling test hold every input to it.
// Measured with bench_workscaling: the dev corpus gives at most 5.9 steps per byte, the fuzz
// seeds 6.0 (the empty page 9, all of it the elements every document gets), the table of
// hostile constructions 88: paragraphs that each reopen up to 256 distinct <b> elements, as
// many as the reopen budget of two per input byte allows, at about 40 steps each. The next
// largest are 25 (a dozen hidden formatting elements reopened per paragraph) and 16 (a class
// word repeated 8,000 times, whose list is sorted). The bound is about 1.5 times the largest:
// room for odd but linear markup, tight enough that a walk over a few hundred open elements
// per tag still exceeds it on the fuzzers' inputs of a few kilobytes.
namespace WorkBound {

inline constexpr std::uint64_t StepsPerByte = 128;

inline bool holds(std::uint64_t steps, std::uint64_t inputBytes)
{
    return steps <= StepsPerByte * (inputBytes + 1);
}

} // namespace WorkBound
