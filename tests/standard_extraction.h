#ifndef STANDARD_EXTRACTION_H
#define STANDARD_EXTRACTION_H

// The reference that read_figure() is held to, by the unit tests and by the
// fuzzer: what the standard extraction of a double in the classic locale
// makes of a word.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>

struct extraction {
    bool whole = false;         // it succeeded and took the whole word
    bool out_of_range = false;  // it took the whole word and failed on its size
    double value = 0;
};

inline extraction extract(std::string_view word)
{
    std::istringstream in{std::string(word)};
    in.imbue(std::locale::classic());
    extraction result;
    in >> result.value;
    const bool took_all = in.eof();
    result.whole = !in.fail() && took_all;
    // On overflow the extraction stores the largest magnitude and fails.
    result.out_of_range =
        in.fail() && took_all && std::fabs(result.value) == std::numeric_limits<double>::max();
    return result;
}

// The bits of a double, so that doubles compare to the bit, the sign of zero
// and NaNs included.
inline std::uint64_t bits_of(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

#endif
