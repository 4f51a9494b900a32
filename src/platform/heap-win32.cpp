#include "platform/heap.h"

// msvcrt's heap has no such settings.
heap_kept::heap_kept() = default;

heap_kept::~heap_kept() = default;
