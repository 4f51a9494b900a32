#ifndef CHART_SCALE_H
#define CHART_SCALE_H

#include <array>
#include <cmath>
#include <cstddef>

#include "results/results.h"

// The arithmetic of the page's charts: value axes, and the colour scale of
// the heat map.

// A value axis: from `low` to `high` (low < high, both finite), with a tick
// every `step` from low, `intervals` steps in all (at least 1).
struct chart_scale {
    double low = 0.0;
    double high = 1.0;
    double step = 1.0;
    int intervals = 1;
};

// The axis for values from `lowest` to `highest` (finite, lowest <=
// highest), widened to take in 0 when `from_zero`: about four steps of 1, 2,
// 2.5 or 5 times a power of ten, the ends on multiples of the step. A single
// value gets an axis around it.
chart_scale scale_for(double lowest, double highest, bool from_zero);

// Where `value` lies on `scale`, from 0 at low to 1 at high; clamped to
// [0, 1], and 0 for a NaN.
double scale_fraction(const chart_scale& scale, double value);

// The limit of the heat map's colour scale: the magnitude that 95 in 100 of
// the finite rates do not exceed (the smallest such of theirs), so that a
// few outliers do not wash out the rest; the largest magnitude if that is 0.
// 0 when no rate is finite or all are 0.
double rate_limit(const std::array<std::array<double, state_count>, year_pair_count>& rates);

// The colour classes of the heat map: 0 is the strongest decline,
// rate_classes / 2 the class around 0, rate_classes - 1 the strongest growth.
constexpr int rate_classes = 11;

// The class of `rate` on a scale from -limit to +limit that is split into
// rate_classes bands of equal width, the middle one centred at 0; rates
// beyond the limit take the outermost band, and every rate the middle one
// when the limit is not positive. -1 for a rate that is not finite.
int rate_class(double rate, double limit);

// The tick of `scale` numbered `tick` (0 is low).
double tick_value(const chart_scale& scale, int tick);

// The range of the finite values among `values`; false if there is none.
template <std::size_t count>
bool finite_range(const std::array<double, count>& values, double& lowest, double& highest)
{
    bool any = false;
    for (const double value : values) {
        if (!std::isfinite(value)) {
            continue;
        }
        if (!any || value < lowest) {
            lowest = value;
        }
        if (!any || value > highest) {
            highest = value;
        }
        any = true;
    }
    return any;
}

// The index of the largest (or, with `largest` false, the smallest) finite
// value, the first of equals; -1 if none is finite.
template <std::size_t count>
int extreme_index(const std::array<double, count>& values, bool largest)
{
    int found = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const double value = values[i];
        if (std::isfinite(value) &&
            (found < 0 || (largest ? value > values[found] : value < values[found]))) {
            found = static_cast<int>(i);
        }
    }
    return found;
}

#endif
