#include "platform/heap.h"

// Any header of the C library tells whether it is glibc.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The heap's top is kept, not the size it grows by (M_TOP_PAD): a larger
// step makes an allocation fail wherever less than that step is left under
// a memory limit, which is where libxlsxwriter's own allocations fail.

#ifdef __GLIBC__
namespace {

// glibc's default (its manual's).
constexpr int default_trim_threshold = 128 * 1024;

}  // namespace
#endif

heap_kept::heap_kept()
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
#endif
}

heap_kept::~heap_kept()
{
#ifdef __GLIBC__
    mallopt(M_TRIM_THRESHOLD, default_trim_threshold);
#endif
}
