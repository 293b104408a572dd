// GCC 12.2 (Debian 12) hoists a loop's read of a base-class member out of the loop although the
// loop body writes that member through a pointer to the base. The program has no undefined
// behaviour: every object is of its declared type and every access goes through it or its base.
//
//   g++ -std=c++17 -O2 gcc-hoisted-child-read.cpp && ./a.out   -> "wrong: hoisted" (exit 1)
//   g++ -std=c++17 -O3 gcc-hoisted-child-read.cpp && ./a.out   -> "wrong: hoisted" (exit 1)
//   g++ -std=c++17 -O3 -fno-strict-aliasing ...                -> "ok: 2 moves"
//   g++ -std=c++17 -O1 ... / clang++-14 -O3 ...                -> "ok: 2 moves"
//
// g++ -std=c++17 -O3 -c gcc-hoisted-child-read.cpp -fdump-tree-lim2-details, in move():
//   Memory reference 1: block_15->D.2700.first
//   Memory reference 4: _5->first
//   Querying dependency of refs 1 and 4: independent.
//   Querying RAW dependencies of ref 1 in loop 2: independent
//   child_16 = block_15->D.2700.first;
//     invariant up to level 2, cost 20.
//   (and MEM[(struct Node *)block_15].first = to_17(D) gets no reference of its own)
// What it takes: the same location spelled two ways inside one outer loop, a read through the
// derived type (block->first) and, after the inner loop, a write through the base type
// (setFirst(block, ...), inlined as MEM[(struct Node *)block].first). Loop invariant motion
// merges the two into one reference and then takes the merged one to be independent of the
// unlink's n->first store. Without the later write, with the write spelled block->first, or with
// the read spelled static_cast<Node *>(block)->first, the reference is "dependent" and the
// program prints "ok".
#include <cstdio>

struct Node
{
    Node *parent;
    Node *first;
    Node *next;
};

struct Element : Node
{
};

static void setFirst(Node *n, Node *v)
{
    n->first = v;
}

static int moves = 0;

// Moves each block's children under `to`, then makes `to` the block's only child.
__attribute__((noinline)) void move(Element **blocks, Node *to, int count)
{
    for (int i = 0; i < count; ++i) {
        Element *block = blocks[i];
        while (Node *child = block->first) {
            setFirst(child->parent, child->next); // unlink the first child: writes block->first
            child->parent = to;
            if (++moves > 10)
                return; // the block had two children: more moves means a stale read
        }
        setFirst(block, to);
    }
}

int main()
{
    Element block{};
    Node to{}, b{&block, nullptr, nullptr}, a{&block, nullptr, &b};
    block.first = &a;
    Element *blocks[] = {&block};
    move(blocks, &to, 1);
    if (moves > 10) {
        std::puts("wrong: hoisted");
        return 1;
    }
    std::printf("ok: %d moves\n", moves);
    return 0;
}
