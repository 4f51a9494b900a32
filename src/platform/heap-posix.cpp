#include "platform/heap.h"

// Any header of the C library tells whether it is glibc.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

#ifdef __GLIBC__
// glibc's own defaults (its manual's, as malloc-machine.h defines them).
constexpr int default_trim_threshold = 128 * 1024;
constexpr int default_top_pad = 128 * 1024;
constexpr int default_mmap_threshold = 128 * 1024;
#endif

}  // namespace

heap_kept::heap_kept()
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_TOP_PAD, 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

heap_kept::~heap_kept()
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, default_mmap_threshold);
    mallopt(M_TOP_PAD, default_top_pad);
    mallopt(M_TRIM_THRESHOLD, default_trim_threshold);
#endif
}
