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
//
// The advice covers the heap as it stands after this call, about 32 MiB, which holds a whole
// lookup (ten cities peak at 18 MB resident). The kernel gives each later growth of the heap a
// mapping of its own, without the advice, so memory past that faults in 4 KiB pages again.
void BackHeapWithHugePages();
