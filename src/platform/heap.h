#ifndef HEAP_H
#define HEAP_H

// Keeps the heap grown while it lives. Writing a workbook allocates and
// frees the same few hundred kilobytes for every part of it, and glibc's
// malloc gives the top of its heap back to the system after each free and
// asks for it again at the next part: two system calls a part. While the
// object lives, up to 8 MB of freed memory stays in the heap; when it goes,
// glibc's default threshold is back, but the threshold above which it maps
// an allocation of its own stays at its default rather than adjusting
// itself, as it does in a process that sets none. Elsewhere it does
// nothing.
class heap_kept {
public:
    heap_kept();
    heap_kept(const heap_kept&) = delete;
    heap_kept& operator=(const heap_kept&) = delete;
    // Not trivial where the heap is glibc's, whatever it is elsewhere.
    ~heap_kept();  // NOLINT(performance-trivially-destructible)
};

#endif
