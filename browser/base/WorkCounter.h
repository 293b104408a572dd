#pragma once

#include <cstdint>

// A count of the elementary steps of one thread's parse, cascade and text walk, so that tests
// and fuzzers can check that work grows in proportion to the page, whatever the page is. Every
// loop whose length depends on the input adds its iterations here; the count is one add to a
// thread-local integer, cheap enough to stay in release builds.
namespace WorkCounter {

inline thread_local std::uint64_t steps = 0;

inline void add(std::uint64_t count = 1)
{
    steps += count;
}

// The steps taken on this thread since it was made.
class Measure
{
public:
    Measure() : m_start(WorkCounter::steps) {}
    std::uint64_t steps() const { return WorkCounter::steps - m_start; }

private:
    std::uint64_t m_start;
};

} // namespace WorkCounter
