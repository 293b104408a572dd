#pragma once

// Lets the kernel back the heap of this process with 2 MiB pages. One lookup fills megabytes
// of fresh memory: the page as the network thread reads it, its way to the renderer and the
// text that comes back. Faulted in 4 KiB at a time, that costs more than the lookup's own work
// on a virtual machine, where each fault is a trip through the hypervisor.
//
// Call once, first thing in main() before any thread starts. Every thread then allocates from
// the one heap, large blocks included, and what the heap grows to it keeps: fit for a program
// that runs for seconds, not for a window left open all day. Does nothing where the C library
// is not glibc.
void BackHeapWithHugePages();
