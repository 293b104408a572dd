#pragma once

#include <cstdint>

// The most elementary steps (WorkCounter) that rendering a page, or parsing it alone, may take
// per byte of its input; the fuzzers and the scaling test hold every input to it.
// Measured with bench_workscaling: the dev corpus gives at most 5.9 steps per byte, the fuzz
// seeds 5.8 (the empty page 8, all of it the elements every document gets), the table of
// hostile constructions 16.2 (a class word repeated 8,000 times, whose list is sorted, so it
// rises slowly with size: 22 at 1 MB). Four times that leaves room for odd but linear
// markup, and still catches a walk up a stack of a few hundred elements repeated per tag on
// the fuzzers' few-kilobyte inputs.
namespace WorkBound {

inline constexpr std::uint64_t StepsPerByte = 64;

inline bool holds(std::uint64_t steps, std::uint64_t inputBytes)
{
    return steps <= StepsPerByte * (inputBytes + 1);
}

} // namespace WorkBound
