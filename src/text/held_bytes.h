#ifndef HELD_BYTES_H
#define HELD_BYTES_H

#include <algorithm>
#include <cstddef>
#include <streambuf>

// Moves from `source` into `into` what the source's buffer holds already,
// at most `room` bytes and at least one, for which alone it may wait, and
// returns how many it moved: 0 at the end of the source. A reader that takes
// its input so reads nothing from the source's own source that a reader of
// the source alone would not have read, so typed lines are taken as they
// come.
inline std::size_t take_held_bytes(std::streambuf& source, char* into, std::size_t room)
{
    const std::streamsize held = std::min(std::max<std::streamsize>(source.in_avail(), 1),
                                          static_cast<std::streamsize>(room));
    return static_cast<std::size_t>(source.sgetn(into, held));
}

#endif
