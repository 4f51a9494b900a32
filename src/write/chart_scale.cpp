#include "write/chart_scale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

chart_scale scale_for(double lowest, double highest, bool from_zero)
{
    if (from_zero) {
        lowest = std::min(lowest, 0.0);
        highest = std::max(highest, 0.0);
    }
    if (!(lowest < highest)) {
        // One value: an axis from 0 to it, or around it when it is 0.
        if (lowest > 0.0) {
            lowest = 0.0;
        } else if (lowest < 0.0) {
            highest = 0.0;
        } else {
            highest = 1.0;
        }
    }
    chart_scale scale;
    // Halves, so that the span of any two finite doubles is finite.
    const double half_span = highest / 2.0 - lowest / 2.0;
    const double rough = half_span / 2.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Slightly above 1, 2, 2.5 and 5, for the rounding of the power of ten.
    const double ratio = rough / power * (1.0 - 1e-9);
    double step = 10.0;
    if (ratio <= 1.0) {
        step = 1.0;
    } else if (ratio <= 2.0) {
        step = 2.0;
    } else if (ratio <= 2.5) {
        step = 2.5;
    } else if (ratio <= 5.0) {
        step = 5.0;
    }
    step *= power;
    const double low = std::floor(lowest / step) * step;
    const double high = std::ceil(highest / step) * step;
    const double intervals = std::round((high / 2.0 - low / 2.0) / (step / 2.0));
    if (std::isfinite(low) && std::isfinite(high) && step > 0.0 && std::isfinite(step) &&
        intervals >= 1.0 && intervals <= 10.0) {
        scale.low = low;
        scale.high = high;
        scale.step = step;
        scale.intervals = static_cast<int>(intervals);
    } else {
        // Near the ends of the doubles' range, or of their precision: the
        // values' own range, in two steps where half of it is a double.
        scale.low = lowest;
        scale.high = highest;
        scale.step = half_span > 0.0 ? half_span : highest - lowest;
        scale.intervals = half_span > 0.0 ? 2 : 1;
    }
    return scale;
}

double scale_fraction(const chart_scale& scale, double value)
{
    const double fraction = (value / 2.0 - scale.low / 2.0) / (scale.high / 2.0 - scale.low / 2.0);
    if (!(fraction > 0.0)) {
        return 0.0;
    }
    return std::min(fraction, 1.0);
}

double rate_limit(const std::array<std::array<double, state_count>, year_pair_count>& rates)
{
    constexpr std::size_t rate_count = static_cast<std::size_t>(state_count) * year_pair_count;
    std::array<double, rate_count> magnitudes{};
    std::size_t count = 0;
    for (const auto& pair : rates) {
        for (const double rate : pair) {
            if (std::isfinite(rate)) {
                magnitudes[count++] = std::abs(rate);
            }
        }
    }
    if (count == 0) {
        return 0.0;
    }
    const auto first = magnitudes.begin();
    const auto last = first + static_cast<std::ptrdiff_t>(count);
    // The smallest magnitude that at least 95 in 100 do not exceed.
    const std::size_t rank = (count * 95 + 99) / 100 - 1;
    std::nth_element(first, first + static_cast<std::ptrdiff_t>(rank), last);
    const double limit = magnitudes[rank];
    return limit > 0.0 ? limit : *std::max_element(first, last);
}

int rate_class(double rate, double limit)
{
    constexpr int middle = rate_classes / 2;
    if (!std::isfinite(rate)) {
        return -1;
    }
    if (!(limit > 0.0)) {
        return middle;
    }
    // The middle band covers magnitudes below one band's half width, 1 / 11
    // of the limit; each band further out is 2 / 11 of the limit wide.
    const double bands_out = (std::abs(rate) * rate_classes / limit + 1.0) / 2.0;
    const int away = bands_out >= middle ? middle : static_cast<int>(bands_out);
    return rate < 0 ? middle - away : middle + away;
}

double tick_value(const chart_scale& scale, int tick)
{
    if (tick == 0) {
        return scale.low;
    }
    return tick == scale.intervals ? scale.high : scale.low + scale.step * tick;
}
