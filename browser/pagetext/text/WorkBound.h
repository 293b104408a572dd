#pragma once

#include <cstdint>

// The most elementary steps (WorkCounter) that rendering a page, or parsing it alone, may take
// per byte of its input; the fuzzers and the scaling test hold every input to it.
// Measured with bench_workscaling over the dev corpus, the fuzz seeds and the table of hostile
// constructions: the largest ratio is PLACEHOLDER; the bound leaves a margin of PLACEHOLDER
// above it.
namespace WorkBound {

inline constexpr std::uint64_t StepsPerByte = 1000;

inline bool holds(std::uint64_t steps, std::uint64_t inputBytes)
{
    return steps <= StepsPerByte * (inputBytes + 1);
}

} // namespace WorkBound
