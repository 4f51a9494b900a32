// The HTML page: escaping, the chart arithmetic and the page written for
// results built here, with labels of our own.

#include "write/chart_scale.h"
#include "write/html_markup.h"
#include "write/html_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::HasSubstr;
using testing::Not;

// A NaN compares unequal to itself, so the tests below pass it in as an input and compare the
// result, not the NaN.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Adding two of these overflows to infinity, which is what the scale, total and coordinate tests
// use it to provoke.
constexpr double biggest = std::numeric_limits<double>::max();

// The UTF-8 bytes of U+2026, which marks a cut text, and of U+FFFD, which stands in for input that
// may not be shown.
const std::string ellipsis = "\xe2\x80\xa6";
const std::string replacement = "\xef\xbf\xbd";

// Runs write_html_text on a string stream and returns what it wrote. `limit` counts shown
// characters, not bytes; pass no_limit for a text that must not be cut.
std::string html_text(std::string_view text, std::size_t limit)
{
    std::ostringstream out;
    {
        // The inner scope ends the sink's life before the stream is read, so anything the sink
        // passes on in its destructor is in the string returned. The other helpers and tests that
        // use a sink keep the same order.
        output_sink sink(out);
        write_html_text(sink, text, limit);
    }
    return out.str();
}

// One input and its exact output. `name` becomes part of the test's name, so it must be unique in
// the list and made of letters, digits and underscores. `text` is a std::string because one case
// holds a zero byte, at which a plain C string would end.
struct text_case {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// text_case. Without it a failure would print the struct as raw bytes.
void PrintTo(const text_case& c, std::ostream* out)
{
    *out << c.name;
}

class html_text_is : public testing::TestWithParam<text_case> {};

TEST_P(html_text_is, escaped_and_cut_as_expected)
{
    const text_case& c = GetParam();
    EXPECT_EQ(html_text(c.text, c.limit), c.expected);
}

// The conversion of -1 to an unsigned type gives the largest std::size_t, a length no text here
// reaches.
constexpr std::size_t no_limit = static_cast<std::size_t>(-1);

// A byte that belongs to no valid sequence costs one replacement each, so the three bytes of a
// surrogate give three; a well-formed but unwanted character, such as a C1 control, gives one for
// the whole. Literals are split where a hex escape is followed by a hex digit, as "\x1b" "c",
// because the escape would swallow it. In the case with limit 13 the first escape shows as 12
// characters, still below 13, so the second is written whole and the cut comes at 24.
INSTANTIATE_TEST_SUITE_P(
    labels, html_text_is,
    testing::Values(
        text_case{"plain", "Kerman 2", no_limit, "Kerman 2"},
        text_case{"markup", "<img src=x onerror=alert(1)>", no_limit,
                  "&lt;img src=x onerror=alert(1)&gt;"},
        text_case{"quotes_and_ampersand", "a&b \"q\" 'r'", no_limit,
                  "a&amp;b &quot;q&quot; &#39;r&#39;"},
        text_case{"a_reference_stays_text", "&amp;", no_limit, "&amp;amp;"},
        text_case{"persian", "\xd8\xaa\xd9\x87\xd8\xb1\xd8\xa7\xd9\x86", no_limit,
                  "\xd8\xaa\xd9\x87\xd8\xb1\xd8\xa7\xd9\x86"},
        text_case{"four_byte_character", "\xf0\x9f\x8c\xbe wheat", no_limit,
                  "\xf0\x9f\x8c\xbe wheat"},
        text_case{"tab_and_line_breaks_as_spaces", "a\tb\nc\rd", no_limit, "a b c d"},
        text_case{"control_characters",
                  std::string("a\0b\x1b"
                              "c\x7f",
                              6),
                  no_limit, "a" + replacement + "b" + replacement + "c" + replacement},
        text_case{"stray_bytes",
                  "\xff"
                  "a\x80",
                  no_limit, replacement + "a" + replacement},
        text_case{"overlong_slash", "\xc0\xaf", no_limit, replacement + replacement},
        text_case{"surrogate", "\xed\xa0\x80", no_limit, replacement + replacement + replacement},
        text_case{"beyond_the_last_code_point", "\xf4\x90\x80\x80", no_limit,
                  replacement + replacement + replacement + replacement},
        text_case{"sequence_cut_short", "a\xe2\x82", no_limit, "a" + replacement + replacement},
        text_case{"c1_control", "\xc2\x85", no_limit, replacement},
        text_case{"noncharacter",
                  "\xef\xbf\xbe"
                  "a\xef\xb7\x90",
                  no_limit, replacement + "a" + replacement},
        text_case{"noncharacter_beyond_the_first_plane",
                  "\xf0\x9f\xbf\xbe"
                  "a\xf4\x8f\xbf\xbf",
                  no_limit, replacement + "a" + replacement},
        text_case{"invisible_characters_by_their_bytes",
                  "2001\xe2\x80\xae a\xe2\x81\xa6"
                  "b\xe2\x80\x8b"
                  "c\xef\xbb\xbf",
                  no_limit, "2001\\xe2\\x80\\xae a\\xe2\\x81\\xa6b\\xe2\\x80\\x8bc\\xef\\xbb\\xbf"},
        text_case{"a_backslash_doubled", "a\\xe2", no_limit, "a\\\\xe2"},
        text_case{"cut_counts_an_escape_as_shown",
                  "\xe2\x80\x8b\xe2\x80\x8b"
                  "abc",
                  13, "\\xe2\\x80\\x8b\\xe2\\x80\\x8b" + ellipsis},
        text_case{"cut_after_the_limit", "abcdef", 3, "abc" + ellipsis},
        text_case{"not_cut_at_the_limit", "abc", 3, "abc"},
        text_case{"cut_counts_characters_not_bytes", "\xd8\xaa\xd9\x87\xd8\xb1\xd8\xa7\xd9\x86", 2,
                  "\xd8\xaa\xd9\x87" + ellipsis},
        text_case{"cut_counts_a_reference_as_one", "&&&&", 2, "&amp;&amp;" + ellipsis},
        text_case{"empty", "", 3, ""}),
    [](const testing::TestParamInfo<text_case>& info) { return info.param.name; });

// One letter or digit particular to Persian decides for "fa", even next to an Arabic kaf, as in
// the case that ends in the bytes db 8c (U+06CC). Arabic script with no letter particular to
// either language, like the first case, is also "fa". Latin text, plain digits, invalid bytes and
// an empty text give an empty language.
TEST(html_text, language_is_told_by_the_script)
{
    struct language_case {
        std::string_view text;
        std::string_view language;
    };
    const std::vector<language_case> cases = {
        {"تهران", "fa"},
        {"خراسان شمالی", "fa"},
        {"۱۳۹۰", "fa"},
        {"Khorasan (North) خراسان شمالی", "fa"},
        // Arabic's kaf, yeh and teh marbuta, without a letter of Persian's.
        {"الكويت", "ar"},
        {"القاهرة", "ar"},
        {"دبي", "ar"},
        {"كرمانشاه \xdb\x8c", "fa"},
        {"ירושלים", "he"},
        {"Tehran", ""},
        {"1390", ""},
        {"&lt;b&gt;", ""},
        {"\xff\xfe", ""},
        {"", ""},
    };
    for (const language_case& c : cases) {
        EXPECT_EQ(text_language(c.text), c.language) << c.text;
    }
}

// One value with its two renderings: `total` is what write_total gives for it, `percent` what
// write_percent gives when the same value is taken as a rate, so 0.062 is "0.062" and "+6.2 %".
struct number_case {
    double value;
    std::string total;
    std::string percent;
};

TEST(html_numbers, totals_to_fifteen_digits_and_rates_in_percent_with_one_decimal)
{
    // Percentages take the true minus sign, U+2212, while totals keep the ASCII hyphen. The
    // percent sign follows a no-break space, so that a line cannot break between the number and
    // its unit.
    const std::string minus = "\xe2\x88\x92";
    const std::string percent = "\xc2\xa0%";
    const std::vector<number_case> cases = {
        {26040.620000000006, "26040.62", "+2604062.0" + percent},
        {0.1 + 0.2, "0.3", "+30.0" + percent},
        {0.062, "0.062", "+6.2" + percent},
        {-0.243237, "-0.243237", minus + "24.3" + percent},
        {0.00049, "0.00049", "0.0" + percent},
        {-0.00049, "-0.00049", "0.0" + percent},
        {-0.0, "0", "0.0" + percent},
        {0.00051, "0.00051", "+0.1" + percent},
        {-1.0, "-1", minus + "100.0" + percent},
        {123456789012345678.0, "1.23456789012346e+17", "+1.23457e+19" + percent},
        {inf, "inf", "inf"},
        {-inf, "-inf", "-inf"},
    };
    for (const number_case& c : cases) {
        std::ostringstream total;
        std::ostringstream rate;
        {
            // Each sink has a stream of its own, and both are gone before the strings are
            // compared.
            output_sink total_sink(total);
            write_total(total_sink, c.value);
            output_sink rate_sink(rate);
            write_percent(rate_sink, c.value);
        }
        EXPECT_EQ(total.str(), c.total) << c.value;
        EXPECT_EQ(rate.str(), c.percent) << c.value;
    }
}

// The tooltip appears when the value to fifteen digits says more than the cell does. 0.1 + 0.2 is
// 0.3 to fifteen digits, the same as its cell, so it has none; 1234.56789 differs from 1234.6 and
// has one.
TEST(html_numbers, a_cell_shows_one_decimal_and_a_tooltip_where_that_rounds_its_value)
{
    struct cell_case {
        double value;
        std::string cell;
    };
    // The rounding is that of the stored binary value: 2284.35 is held slightly below that decimal
    // and gives 2284.3, and -2284.25, an exact tie, goes to the even digit, -2284.2. From 1e14 on,
    // fifteen digits leave no room for a decimal, so the cell changes form there. Negative zero
    // loses its sign, but -0.04 keeps it in "-0.0", with the value in the tooltip.
    const std::vector<cell_case> cases = {
        {2151.3, "<td>2151.3</td>"},
        {2284, "<td>2284.0</td>"},
        {-2284.5, "<td>-2284.5</td>"},
        {0.5, "<td>0.5</td>"},
        {999999, "<td>999999.0</td>"},
        {12345678, "<td>12345678.0</td>"},
        {1234.56789, "<td title=\"1234.56789\">1234.6</td>"},
        {2284.35, "<td title=\"2284.35\">2284.3</td>"},
        {-2284.25, "<td title=\"-2284.25\">-2284.2</td>"},
        {0.1 + 0.2, "<td>0.3</td>"},
        {26040.620000000006, "<td title=\"26040.62\">26040.6</td>"},
        {1.5e-5, "<td title=\"1.5e-05\">0.0</td>"},
        {-0.04, "<td title=\"-0.04\">-0.0</td>"},
        {-0.0, "<td>0.0</td>"},
        {99999999999999.9, "<td>99999999999999.9</td>"},
        {1e14, "<td>100000000000000</td>"},
        {123456789012345678.0, "<td>1.23456789012346e+17</td>"},
        {inf, "<td>inf</td>"},
        {-inf, "<td>-inf</td>"},
    };
    for (const cell_case& c : cases) {
        std::ostringstream cell;
        {
            output_sink sink(cell);
            write_number_cell(sink, c.value);
        }
        EXPECT_EQ(cell.str(), c.cell) << c.value;
    }
}

// The arguments of one scale_for call and the axis it must give. The members of `expected` are the
// low end, the high end, the step and the number of intervals, in that order.
struct scale_case {
    const char* name;
    double lowest;
    double highest;
    bool from_zero;
    chart_scale expected;
};

// Like the PrintTo for text_case, this makes a failure show the case's name in place of raw bytes.
void PrintTo(const scale_case& c, std::ostream* out)
{
    *out << c.name;
}

class scale_is : public testing::TestWithParam<scale_case> {};

// The ends and the step are compared within four units in the last place, since a step scaled by a
// power of ten need not be exact; the interval count must match exactly.
TEST_P(scale_is, the_expected_axis)
{
    const scale_case& c = GetParam();
    const chart_scale scale = scale_for(c.lowest, c.highest, c.from_zero);
    EXPECT_DOUBLE_EQ(scale.low, c.expected.low);
    EXPECT_DOUBLE_EQ(scale.high, c.expected.high);
    EXPECT_DOUBLE_EQ(scale.step, c.expected.step);
    EXPECT_EQ(scale.intervals, c.expected.intervals);
}

// The step is the first of 1, 2, 2.5, 5 and 10 times the power of ten below
// a quarter of the span that is not less than that quarter; the ends are the
// multiples of the step at or beyond the values.
INSTANTIATE_TEST_SUITE_P(
    axes, scale_is,
    testing::Values(
        // A quarter of 94 is 23.5: 2.35 tens, so steps of 25.
        scale_case{"small_range", 3, 97, false, {0, 100, 25, 4}},
        // A quarter of 12000 is 3000: steps of 5000 from 50000 to 65000.
        scale_case{"away_from_zero", 50000, 62000, false, {50000, 65000, 5000, 3}},
        // From 0: a quarter of 72842.4 is 18210.6, so steps of 20000.
        scale_case{"from_zero", 1516.9, 72842.4, true, {0, 80000, 20000, 4}},
        // From -30 to 0: a quarter is 7.5, so steps of 10.
        scale_case{"negative_from_zero", -30, -10, true, {-30, 0, 10, 3}},
        // Across 0: a quarter of 300 is 75, so steps of 100.
        scale_case{"across_zero", -120, 180, false, {-200, 200, 100, 4}},
        // One value: from 0 to it; a quarter of 5 is 1.25, so steps of 2.
        scale_case{"one_positive_value", 5, 5, false, {0, 6, 2, 3}},
        scale_case{"one_negative_value", -5, -5, false, {-6, 0, 2, 3}},
        // Zero alone: from 0 to 1 in steps of 0.25.
        scale_case{"zero_alone", 0, 0, true, {0, 1, 0.25, 4}},
        // The span, 2e308, is no double; its quarter is 5e307.
        scale_case{"huge_span", -1e308, 1e308, false, {-1e308, 1e308, 5e307, 4}},
        // Rounded out to steps of 1e308, the ends would overflow: the values'
        // own range in two steps.
        scale_case{"whole_range", -biggest, biggest, false, {-biggest, biggest, biggest, 2}}),
    [](const testing::TestParamInfo<scale_case>& info) { return info.param.name; });

// These ranges are checked for properties rather than exact axes, because what matters is that no
// end becomes infinite, the two ends never meet and both values stay inside.
TEST(scale_for, always_gives_finite_ends_around_the_values)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    // Each pair strains the step arithmetic. A quarter of the smallest denormal rounds to 0, a
    // quarter of the gap between 1 and the next double is too small to change 1 when added, and
    // the widest ranges overflow when rounded outward. Equal values and zeros of opposite sign
    // have no span at all.
    const std::vector<std::pair<double, double>> ranges = {
        {0, tiny},       {tiny, tiny},          {-tiny, tiny},      {1, std::nextafter(1.0, 2.0)},
        {-biggest, 0},   {0, biggest},          {biggest, biggest}, {-biggest, -biggest},
        {1e-300, 1e300}, {123.456, 123.456001}, {-0.0, 0.0}};
    for (const auto& [lowest, highest] : ranges) {
        // Both settings run on each range, as stretching an axis to 0 changes its span and so its
        // step.
        for (const bool from_zero : {false, true}) {
            const chart_scale scale = scale_for(lowest, highest, from_zero);
            const std::string where = std::to_string(lowest) + " " + std::to_string(highest);
            EXPECT_TRUE(std::isfinite(scale.low) && std::isfinite(scale.high)) << where;
            // The comparison is strict because a scale of no width would make scale_fraction
            // divide by zero.
            EXPECT_LT(scale.low, scale.high) << where;
            EXPECT_LE(scale.low, lowest) << where;
            EXPECT_GE(scale.high, highest) << where;
            EXPECT_GE(scale.intervals, 1) << where;
            EXPECT_LE(scale.intervals, 10) << where;
            // With from_zero set, 0 has to lie on the axis even when both values are on one side
            // of it, as for 123.456 and 123.456001.
            if (from_zero) {
                EXPECT_LE(scale.low, 0.0) << where;
                EXPECT_GE(scale.high, 0.0) << where;
            }
        }
    }
}

TEST(scale_fraction, places_values_between_0_and_1)
{
    const chart_scale hundred{0, 100, 25, 4};
    // The width of this scale, high minus low, overflows a double, yet 0 still has to come out at
    // 0.5.
    const chart_scale whole_range{-biggest, biggest, biggest, 2};
    struct place {
        // A reference, so the scales must outlive the list; both are declared before it.
        const chart_scale& scale;
        double value;
        double fraction;
    };
    const std::vector<place> places = {
        {hundred, 0, 0},           {hundred, 50, 0.5},         {hundred, 100, 1},
        {hundred, 12.5, 0.125},    {hundred, -10, 0},          {hundred, 150, 1},
        {hundred, inf, 1},         {hundred, -inf, 0},         {hundred, nan, 0},
        {whole_range, biggest, 1}, {whole_range, -biggest, 0}, {whole_range, 0, 0.5},
    };
    for (const place& p : places) {
        EXPECT_DOUBLE_EQ(scale_fraction(p.scale, p.value), p.fraction)
            << p.value << " on " << p.scale.low << ".." << p.scale.high;
    }
}

TEST(rate_class, splits_the_scale_into_eleven_bands_centred_at_zero)
{
    // With a limit of 11 each band is 2 wide: the middle one takes the
    // magnitudes below 1, band k out from it those from 2k - 1 below 2k + 1,
    // and the outermost everything from 9 on.
    struct band_case {
        double rate;
        int band;
    };
    // A rate on an edge belongs to the band farther out, on either side: 3 is 2k - 1 for k = 2, so
    // it takes band 5 + 2 = 7, and -3 takes 5 - 2 = 3. Rates beyond the limit stay in the
    // outermost bands, 0 and 10, instead of running past them.
    const std::vector<band_case> cases = {
        {0, 5},   {-0.0, 5}, {0.99, 5}, {-0.99, 5}, {1, 6},        {-1, 4},       {2.99, 6},
        {3, 7},   {-3, 3},   {5, 8},    {7, 9},     {8.99, 9},     {9, 10},       {-9, 0},
        {11, 10}, {-11, 0},  {1e6, 10}, {-1e6, 0},  {biggest, 10}, {-biggest, 0},
    };
    for (const band_case& c : cases) {
        EXPECT_EQ(rate_class(c.rate, 11.0), c.band) << c.rate;
    }
}

TEST(rate_class, marks_rates_that_are_not_finite_and_needs_a_positive_limit)
{
    // The rate is looked at before the limit: one that is not finite gives -1 even when the limit
    // is 0, so such a cell is never coloured as if it had no growth.
    for (const double rate : {inf, -inf, nan}) {
        EXPECT_EQ(rate_class(rate, 1.0), -1) << rate;
        EXPECT_EQ(rate_class(rate, 0.0), -1) << rate;
    }
    // A limit that is zero, negative or NaN cannot scale anything, so finite rates all land in the
    // middle band. That is what happens when rate_limit gives 0 for a table without change.
    for (const double limit : {0.0, -1.0, nan}) {
        EXPECT_EQ(rate_class(0.5, limit), rate_classes / 2) << limit;
        EXPECT_EQ(rate_class(-7.0, limit), rate_classes / 2) << limit;
    }
}

using rate_table = std::array<std::array<double, state_count>, year_pair_count>;

// Rate number i (from 0, pair-major) is value(i).
template <typename Value>
rate_table rates_from(Value value)
{
    // `i` runs through the states of the first pair, then those of the second, so rate i belongs
    // to pair i / state_count and state i % state_count.
    rate_table rates{};
    int i = 0;
    for (auto& pair : rates) {
        for (double& rate : pair) {
            rate = value(i++);
        }
    }
    return rates;
}

// The limit is taken from a high percentile rather than the maximum, so a few extreme rates don't
// push the rest into the middle band. Signs are dropped and rates that are not finite are left out
// before counting.
TEST(rate_limit, is_the_magnitude_that_95_in_100_finite_rates_stay_within)
{
    constexpr int count = state_count * year_pair_count;  // 420
    // Magnitudes 1 to 420 in a scrambled order, every other one negative:
    // 399 of 420 (95 in 100) are at most 399.
    const rate_table spread = rates_from([](int i) {
        // 17 and 420 have no common factor, so i * 17 % 420 takes each value from 0 to 419 once,
        // and the magnitudes are 1 to 420 without a repeat: i = 0 gives 1, i = 1 gives -18. The
        // result therefore can't depend on the rates being sorted.
        const int magnitude = (i * 17) % count + 1;
        return i % 2 == 0 ? magnitude : -magnitude;
    });
    EXPECT_EQ(rate_limit(spread), 399.0);

    // 20 rates not finite: of the 400 others, magnitudes 1 to 400, 380 are
    // at most 380.
    const rate_table with_gaps = rates_from([](int i) {
        if (i < 20) {
            // The first twenty rates cycle through NaN, infinity and minus infinity. Any of them
            // in the count would shift the position, and an infinity taken as a magnitude could
            // become the limit.
            return i % 3 == 0 ? nan : (i % 3 == 1 ? inf : -inf);
        }
        // i = 20 gives 1 and i = 419 gives 400, so 95 in 100 of the 400 finite rates is 380.
        return static_cast<double>(i - 19);
    });
    EXPECT_EQ(rate_limit(with_gaps), 380.0);

    // Nearly all 0: the largest magnitude, so that the rest still show.
    const rate_table mostly_zero =
        rates_from([](int i) { return i == 7 ? -0.25 : (i == 100 ? 0.125 : 0.0); });
    // Two rates of 420 differ from 0, so 95 in 100 are within 0. As that limit would show no
    // difference at all, the largest magnitude, that of -0.25, takes its place.
    EXPECT_EQ(rate_limit(mostly_zero), 0.25);

    // With no change, or with no finite rate at all, the limit is 0 and not NaN; rate_class
    // accepts this and answers with its middle band.
    EXPECT_EQ(rate_limit(rates_from([](int) { return 0.0; })), 0.0);
    EXPECT_EQ(rate_limit(rates_from([](int) { return nan; })), 0.0);
}

// --- The page -----------------------------------------------------------

void set_label(table_label& label, std::string_view text)
{
    // There is no length check: the text must fit in the label's bytes. No terminator is written,
    // so readers must go by `length`. The flags that say whether labels were given are left to the
    // caller.
    text.copy(label.bytes.data(), text.size());
    label.length = text.size();
}

// The figure of year y, state s (both from 1) is 100 * y + s, so the total
// of state s is 12000 + 15 * s: state 30 is the best, state 1 the weakest.
production_table hundreds_table()
{
    // The first index is the year and the second the state, both from 0, so table[0][0] is 101 and
    // table[14][29] is 1530. Figures are positive and rise from year to year, so each growth rate
    // is finite and above 0, a plain background for tests that change a few figures.
    production_table table{};
    for (int year = 0; year < year_count; ++year) {
        for (int state = 0; state < state_count; ++state) {
            table[year][state] = 100.0 * (year + 1) + (state + 1);
        }
    }
    return table;
}

// Takes figures through the computation and the writer and returns the whole page as a string.
// With the default labels the page names years and states by number.
std::string page_of(const production_table& table, const table_labels& labels = {})
{
    report_results results;
    results.figures = table;
    results.labels = labels;
    // This has to follow the figures, which it works from, and precede write_html, which takes the
    // computed results along with the figures and labels.
    compute_results(results);
    std::ostringstream out;
    {
        output_sink sink(out);
        write_html(results, sink);
    }
    return out.str();
}

// Counts matches that don't overlap, as each search starts past the last match: "aa" is found
// twice in "aaaa". `part` must not be empty, or the search would stay in one place and never end.
std::size_t count_of(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The text between `start` and the first `end` after it.
std::string_view between(std::string_view text, std::string_view start, std::string_view end)
{
    // The view returned begins with `start` itself, so a test can look at attributes that were
    // part of the search text. It points into `text`, which must outlive it.
    const std::size_t from = text.find(start);
    if (from == std::string_view::npos) {
        // An empty view makes the caller's HasSubstr or count check fail, so an element that was
        // not written can't pass unnoticed.
        return {};
    }
    // The search for `end` begins after `start`, so an `end` that also occurs inside `start`
    // doesn't stop it early. If there is none, the rest of the text is returned.
    const std::size_t to = text.find(end, from + start.size());
    return text.substr(from, to == std::string_view::npos ? to : to - from);
}

// Every value of a geometric attribute (x, y, width, ..., points, transform,
// viewBox) must be made of finite numbers; widths and heights must not be
// negative. Returns what is wrong, or "".
std::string bad_geometry(std::string_view page)
{
    // The leading blank and the closing =" keep a name from matching inside a longer one: " x=" is
    // not found in " cx=", nor " width=" in " stroke-width=".
    static const std::vector<std::string_view> names = {
        " x=\"",  " y=\"", " x1=\"",    " x2=\"",     " y1=\"",     " y2=\"",        " cx=\"",
        " cy=\"", " r=\"", " width=\"", " height=\"", " points=\"", " transform=\"", " viewBox=\""};
    for (const std::string_view name : names) {
        for (std::size_t at = page.find(name); at != std::string_view::npos;
             at = page.find(name, at + 1)) {
            const std::size_t start = at + name.size();
            // Takes what stands between the quotes. The copy is kept whole for the failure
            // message, while `numbers` is cut up below.
            const std::string value(page.substr(start, page.find('"', start) - start));
            // The numbers in the value are what is left between these.
            std::string numbers = value;
            // Only these two transform functions are blanked out. Another one, such as scale,
            // would be left as a word, fail to parse and be reported, so a new transform in the
            // page needs its name here.
            for (const char* word : {"translate", "rotate"}) {
                for (std::size_t w = numbers.find(word); w != std::string::npos;
                     w = numbers.find(word)) {
                    numbers.replace(w, std::strlen(word), " ");
                }
            }
            // Separators become blanks, so that "rotate(-45 10,20)", with its word gone, reads as
            // the three numbers -45, 10 and 20.
            std::replace_if(
                numbers.begin(), numbers.end(),
                [](char c) { return c == ',' || c == '(' || c == ')'; }, ' ');
            std::istringstream in(numbers);
            std::string word;
            while (in >> word) {
                // The bars are placed in percent of their row.
                if (!word.empty() && word.back() == '%') {
                    // One percent sign is dropped, so "96.5%" is checked as 96.5; a second would
                    // stay and fail the parse.
                    word.pop_back();
                }
                double number = 0;
                // std::from_chars reads "inf" and "nan" as numbers without an error, so the
                // isfinite check below is needed to catch them. Comparing `end` with the end of
                // the word rejects trailing characters, as in "12px".
                const auto [end, error] =
                    std::from_chars(word.data(), word.data() + word.size(), number);
                if (error != std::errc() || end != word.data() + word.size() ||
                    !std::isfinite(number)) {
                    return std::string(name) + value;
                }
                // Positions may be negative, but a negative width or height is an error in SVG and
                // the shape would not be drawn.
                if ((name == " width=\"" || name == " height=\"") && number < 0) {
                    return std::string(name) + value;
                }
            }
        }
    }
    return "";
}

// Whether `page` has what would be an event handler attribute in a tag:
// " on", letters, "=".
bool has_event_handler(std::string_view page)
{
    // The search sees plain text, not tags, so an escaped label such as "&lt;img src=x
    // onerror=..." would count as well. It therefore suits a page without labels like that.
    for (std::size_t at = page.find(" on"); at != std::string_view::npos;
         at = page.find(" on", at + 1)) {
        std::size_t end = at + 3;
        while (end < page.size() && page[end] >= 'a' && page[end] <= 'z') {
            ++end;
        }
        // At least one letter must follow " on", and "=" must come right after the letters.
        // Ordinary prose such as " on the" is passed over, since a blank follows its letters.
        if (end > at + 3 && end < page.size() && page[end] == '=') {
            return true;
        }
    }
    return false;
}

TEST(html_page, has_its_parts_in_order)
{
    const std::string page = page_of(hundreds_table());
    EXPECT_THAT(page, testing::StartsWith("<!DOCTYPE html>\n<html lang=\"en\">\n"));
    EXPECT_THAT(page, testing::EndsWith("</html>\n"));
    const std::vector<std::string_view> parts = {"<title>",
                                                 "<style>",
                                                 "<h1>",
                                                 "<dt>Best state</dt>",
                                                 "<dt>Grand total</dt>",
                                                 "<svg class=\"chart years wide\"",
                                                 "<svg class=\"chart years narrow\"",
                                                 "<ol class=\"bars\">",
                                                 "<table class=\"heat-map\">",
                                                 "<ul class=\"legend\">",
                                                 "<summary>The growth rates as a table",
                                                 "<h2>The figures</h2>",
                                                 "</html>"};
    // Each search starts where the last part was found, so a part that occurs only earlier in the
    // page counts as out of order.
    std::size_t previous = 0;
    for (const std::string_view part : parts) {
        const std::size_t at = page.find(part, previous);
        // An ASSERT, not an EXPECT: with no position found there is nowhere to go on searching
        // from.
        ASSERT_NE(at, std::string::npos) << part << " missing or out of order";
        previous = at;
    }
}

TEST(html_page, fetches_nothing_and_runs_nothing)
{
    const std::string page = page_of(hundreds_table());
    // The ways in which HTML or CSS would load or run something. The policy checked at the end
    // holds "default-src" followed by a blank, so it doesn't collide with "src=".
    for (const char* part : {"<script", "<link", "<img", "<iframe", "<object", "@import",
                             "src=", "href=", "javascript:"}) {
        EXPECT_THAT(page, Not(HasSubstr(part)));
    }
    EXPECT_FALSE(has_event_handler(page));
    // Style sheets can load through url() too, so even a local reference to a pattern or gradient
    // written that way would fail here.
    EXPECT_EQ(count_of(page, "url("), 0);
    // The policy is the second barrier: even if something slipped into the page, the browser would
    // refuse to load it.
    EXPECT_THAT(page, HasSubstr("Content-Security-Policy\" content=\"default-src 'none'"));
}

TEST(html_page, has_a_mark_for_every_total_and_rate)
{
    const std::string page = page_of(hundreds_table());
    // The line chart is drawn twice, for a wide and a narrow window.
    EXPECT_EQ(count_of(page, "<circle class=\"mark year-total\""), 2 * year_count);
    // The class is left unclosed in the search text so that the bars marked best or weakest, which
    // carry further classes, are counted too.
    EXPECT_EQ(count_of(page, "<rect class=\"mark state-total"), state_count);
    // The count is limited to the heat map's body, since other tables in the page have cells and
    // tooltips of their own.
    const std::string_view cells = between(page, "<tbody class=\"cells\">", "</tbody>");
    // This matches the classes c0 to c10 but not "nf", the class of a rate that is not finite.
    // With hundreds_table() all 30 * 14 = 420 rates are finite, so all the cells are coloured.
    EXPECT_EQ(count_of(cells, "<td class=\"c"), state_count * year_pair_count);
    EXPECT_EQ(count_of(cells, " title=\""), state_count * year_pair_count);
    EXPECT_EQ(count_of(page, "role=\"img\""), 2);
    // Whatever is announced as an image also has to carry a description for those who can't see
    // it.
    EXPECT_EQ(count_of(page, "role=\"img\""), count_of(page, "<desc>"));
    // Every box that scrolls takes the keyboard's focus and has a name.
    EXPECT_EQ(count_of(page, "<div class=\"scroll"), 3);
    EXPECT_EQ(count_of(page, "tabindex=\"0\" role=\"region\" aria-label=\""), 3);
}

// The numbers shown count from 1 while the tables index from 0, so index 29 is "State 30".
TEST(html_page, names_years_and_states_by_number_without_labels)
{
    const std::string page = page_of(hundreds_table());
    EXPECT_THAT(page, HasSubstr("<th scope=\"col\"><bdi>Year 1</bdi></th>"));
    EXPECT_THAT(page, HasSubstr("<th scope=\"col\"><bdi>Year 15</bdi></th>"));
    EXPECT_THAT(page, HasSubstr("<th scope=\"row\"><bdi>State 30</bdi></th>"));
    // The best is state 30 (12450), the weakest state 1 (12015).
    EXPECT_THAT(page, HasSubstr("<dt>Best state</dt><dd><bdi>State 30</bdi>, total 12450</dd>"));
    EXPECT_THAT(page, HasSubstr("<dt>Weakest state</dt><dd><bdi>State 1</bdi>, total 12015</dd>"));
    // All figures: 450 * 800 (the mean year) + 15 * 465 (the states' 1..30).
    EXPECT_THAT(page, HasSubstr("<dt>Grand total</dt><dd>366975 "));
}

// Persian province names for the states, Persian years, and a few labels
// that would be markup if they were not escaped.
table_labels persian_labels()
{
    static const std::vector<std::string_view> provinces = {"تهران",
                                                            "اصفهان",
                                                            "فارس",
                                                            "خراسان رضوی",
                                                            "آذربایجان شرقی",
                                                            "آذربایجان غربی",
                                                            "کرمان",
                                                            "خوزستان",
                                                            "مازندران",
                                                            "گیلان",
                                                            "کرمانشاه",
                                                            "سیستان و بلوچستان",
                                                            "هرمزگان",
                                                            "لرستان",
                                                            "همدان",
                                                            "یزد",
                                                            "اردبیل",
                                                            "قزوین",
                                                            "زنجان",
                                                            "مرکزی",
                                                            "سمنان",
                                                            "گلستان",
                                                            "کردستان",
                                                            "بوشهر",
                                                            "چهارمحال و بختیاری",
                                                            "ایلام",
                                                            "کهگیلویه و بویراحمد",
                                                            "خراسان شمالی",
                                                            "خراسان جنوبی",
                                                            "قم"};
    table_labels labels;
    // The lists are indexed by state and by year, so they need at least state_count and year_count
    // entries; 30 and 15 are given.
    for (int state = 0; state < state_count; ++state) {
        set_label(labels.states[state], provinces[state]);
    }
    static const std::vector<std::string_view> years = {"۱۳۹۰", "۱۳۹۱", "۱۳۹۲", "۱۳۹۳", "۱۳۹۴",
                                                        "۱۳۹۵", "۱۳۹۶", "۱۳۹۷", "۱۳۹۸", "۱۳۹۹",
                                                        "۱۴۰۰", "۱۴۰۱", "۱۴۰۲", "۱۴۰۳", "۱۴۰۴"};
    for (int year = 0; year < year_count; ++year) {
        set_label(labels.years[year], years[year]);
    }
    // These replace names set above. Each tries a different way out: a new element, the end of the
    // page's title, the end of a quoted attribute and plain formatting. States 1 and 30 keep their
    // Persian names, as the weakest and the best are looked up by them.
    set_label(labels.states[2], "<img src=x onerror=alert(1)>");
    set_label(labels.states[6], "</title><script>alert(1)</script>");
    set_label(labels.states[8], "\"><svg onload=alert(1)>");
    set_label(labels.years[4], "<b>1395</b>");
    // The flags are set apart from the texts, so a test that fills in labels has to set them as
    // well.
    labels.years_given = true;
    labels.states_given = true;
    return labels;
}

// U+2068 and U+2069, the first strong isolate and its end. Tooltips, titles and attributes hold
// plain text, where a bdi element can't be used, and without isolation a Persian name would
// reorder the numbers and punctuation around it.
const std::string isolate_start = "\xe2\x81\xa8";
const std::string isolate_end = "\xe2\x81\xa9";

// A label as the page writes it in a tooltip, a title or an attribute.
std::string isolated(std::string_view label)
{
    return isolate_start + std::string(label) + isolate_end;
}

TEST(html_page, shows_the_labels_escaped_and_isolated)
{
    const std::string page = page_of(hundreds_table(), persian_labels());
    EXPECT_THAT(page, HasSubstr("<th scope=\"row\"><bdi lang=\"fa\">تهران</bdi></th>"));
    EXPECT_THAT(page,
                HasSubstr("<th scope=\"row\"><bdi lang=\"fa\">کهگیلویه و بویراحمد</bdi></th>"));
    EXPECT_THAT(page, HasSubstr("<th scope=\"col\"><bdi lang=\"fa\">۱۴۰۴</bdi></th>"));
    // The best and the weakest by their labels: states 30 and 1.
    EXPECT_THAT(page, HasSubstr("<dd><bdi lang=\"fa\">قم</bdi>, total 12450</dd>"));
    EXPECT_THAT(page, HasSubstr("<dd><bdi lang=\"fa\">تهران</bdi>, total 12015</dd>"));
    // The year axis's labels are SVG text, which takes the language too.
    EXPECT_EQ(count_of(page, "<text class=\"tick\" lang=\"fa\""), 2 * (year_count - 1));
    // The page's title spans the first and the last year's labels.
    EXPECT_THAT(page, HasSubstr("<title>Production report, " + isolated("۱۳۹۰") + " to " +
                                isolated("۱۴۰۴") + "</title>"));
    EXPECT_THAT(page, HasSubstr(" lang=\"fa\"><title>" + isolated("قم") + ": 12450</title>"));
    EXPECT_THAT(page, HasSubstr(" title=\"" + isolated("تهران") + ", " + isolated("۱۳۹۰") + " to " +
                                isolated("۱۳۹۱") + ": +"));
    // Once labels are given, the numbered names must be gone from the page's text.
    EXPECT_THAT(page, Not(HasSubstr(">Year 1<")));
    EXPECT_THAT(page, Not(HasSubstr(">State 1<")));

    // The searches are as narrow as the page's own markup demands: it has svg elements itself, so
    // onload is included, and "<b>" is closed so that bdi doesn't match.
    for (const char* markup : {"<img", "<script", "<svg onload", "<b>"}) {
        EXPECT_THAT(page, Not(HasSubstr(markup)));
    }
    // Markup is in the Latin script, left to the page's English.
    EXPECT_THAT(page, HasSubstr("<th scope=\"row\"><bdi>&lt;img src=x "
                                "onerror=alert(1)&gt;</bdi></th>"));
    EXPECT_THAT(page, HasSubstr("&lt;/title&gt;&lt;script&gt;alert(1)&lt;/script&gt;"));
    EXPECT_THAT(page, HasSubstr("&quot;&gt;&lt;svg onload=alert(1)&gt;"));
    EXPECT_THAT(page, HasSubstr("&lt;b&gt;1395&lt;/b&gt;"));
}

TEST(html_page, shows_long_labels_whole_but_on_the_year_axis)
{
    table_labels labels;
    labels.states_given = true;
    labels.years_given = true;
    // The longest name a label can hold, in one-byte letters, so bytes and characters agree. It
    // also fills the label without room for a terminator.
    const std::string long_name(longest_label, 'w');
    set_label(labels.states[0], long_name);
    set_label(labels.years[0], long_name);
    const std::string page = page_of(hundreds_table(), labels);
    EXPECT_THAT(page, HasSubstr("<th scope=\"row\"><bdi>" + long_name + "</bdi></th>"));
    EXPECT_THAT(page, HasSubstr("<span class=\"name\"><bdi>" + long_name + "</bdi></span>"));
    // State 1 still has its total of 100 * 120 + 15 * 1 = 12015, so the tooltip is known in full
    // and shows the name uncut.
    EXPECT_THAT(page, HasSubstr("<title>" + isolated(long_name) + ": 12015</title>"));
    // The rotated year labels below the line chart: 16 characters and an
    // ellipsis, in both drawings.
    EXPECT_EQ(count_of(page, ">" + isolated(std::string(16, 'w') + ellipsis) + "</text>"), 2);
}

TEST(html_page, names_an_empty_given_label_by_its_number)
{
    table_labels labels = persian_labels();
    // The bytes of the old name stay in place and states_given stays true; it is the length of 0
    // alone that brings back the number. Index 4 is state 5.
    labels.states[4].length = 0;
    const std::string page = page_of(hundreds_table(), labels);
    EXPECT_THAT(page, HasSubstr("<th scope=\"row\"><bdi>State 5</bdi></th>"));
}

TEST(html_page, writes_one_decimal_in_the_table_fifteen_digits_in_tooltips_and_rates_in_percent)
{
    production_table table = hundreds_table();
    // State 1 has the same 0.1 in each year, which gives it a total of about 1.5, far the weakest,
    // and rates of exactly 0.
    for (int year = 0; year < year_count; ++year) {
        table[year][0] = 0.1;
    }
    // State 2 in year 1, where hundreds_table() had 102; its figure for year 2 stays 202.
    table[0][1] = 1234.56789;
    // State 3 in the last year. Negative zero tests both the sign in the figure's cell and the
    // rate of a fall to nothing.
    table[14][2] = -0.0;
    const std::string page = page_of(table);
    // 0.1 fifteen times is 1.5000000000000002.
    EXPECT_THAT(page, HasSubstr("<title>" + isolated("State 1") + ": 1.5</title>"));
    EXPECT_THAT(page, HasSubstr(">1.5 (weakest)</span>"));
    EXPECT_THAT(page, HasSubstr("<td class=\"total\">1.5</td>"));
    // A figure that one decimal rounds has its own in a tooltip.
    EXPECT_THAT(page, HasSubstr("<td title=\"1234.56789\">1234.6</td>"));
    // 0.1 to one decimal equals the value to fifteen digits, so this cell has no title attribute,
    // and neither has 202.0.
    EXPECT_THAT(page, HasSubstr("<td>0.1</td>"));
    EXPECT_THAT(page, HasSubstr("<td>202.0</td>"));
    EXPECT_THAT(page, Not(HasSubstr("<td>-0.0</td>")));
    // State 2 from 1234.56789 to 202: -83.6376... %; state 3 from year 14
    // (1403) to -0: -100 %.
    const std::string minus = "\xe2\x88\x92";
    const std::string percent = "\xc2\xa0%";
    EXPECT_THAT(page, HasSubstr("<td>" + minus + "83.6" + percent + "</td>"));
    EXPECT_THAT(page, HasSubstr("<td>" + minus + "100.0" + percent + "</td>"));
    // Every rate of state 1 is 0.
    EXPECT_THAT(page, HasSubstr(" title=\"" + isolated("State 1") + ", " + isolated("Year 1") +
                                " to " + isolated("Year 2") + ": 0.0" + percent + "\""));
}

TEST(html_page, marks_the_best_and_the_weakest_state)
{
    const std::string page = page_of(hundreds_table());
    // The closing quote in the search text makes the class list exact, so a bar that was both best
    // and weakest would not be counted in either line.
    EXPECT_EQ(count_of(page, "<rect class=\"mark state-total best\""), 1);
    EXPECT_EQ(count_of(page, "<rect class=\"mark state-total weakest\""), 1);
    EXPECT_THAT(page, HasSubstr(">12450 (best)</span>"));
    EXPECT_THAT(page, HasSubstr(">12015 (weakest)</span>"));
    EXPECT_THAT(between(page, "<rect class=\"mark state-total best\"", "</rect>"),
                HasSubstr("<title>" + isolated("State 30") + ": 12450</title>"));

    // The best total's bar takes the whole row; state 1's 12015 / 12450 of
    // it.
    EXPECT_THAT(between(page, "<rect class=\"mark state-total best\"", ">"),
                HasSubstr(" x=\"0%\" y=\"1\" width=\"100%\""));
    EXPECT_THAT(between(page, "<rect class=\"mark state-total weakest\"", ">"),
                HasSubstr(" width=\"96.5%\""));
    // A negative total: the bars run from 0, a quarter of the way in.
    production_table signs = hundreds_table();
    for (year_figures& year : signs) {
        // State 30 totals 12450, so state 1 now totals -4150. The bars span 12450 + 4150 = 16600,
        // and 4150 of that is 25 %, which is both the weakest bar's width and the place of the
        // zero line.
        year[0] = -year[29] / 3.0;
    }
    const std::string signed_page = page_of(signs);
    EXPECT_THAT(between(signed_page, "<rect class=\"mark state-total weakest\"", ">"),
                HasSubstr(" x=\"0%\" y=\"1\" width=\"25%\""));
    EXPECT_THAT(signed_page, HasSubstr("<line class=\"axis\" x1=\"25%\" x2=\"25%\""));

    // Equal totals: state 1 is both; the highest year is the first of
    // equals, and so is the lowest.
    production_table equal{};
    for (year_figures& year : equal) {
        year.fill(3.0);
    }
    const std::string same = page_of(equal);
    EXPECT_EQ(count_of(same, "<rect class=\"mark state-total best weakest\""), 1);
    EXPECT_THAT(same, HasSubstr(">45 (best and weakest)</span>"));
    // The page's own apostrophe is written as a reference here, so the expected text has &#39; and
    // not the character.
    EXPECT_THAT(same, HasSubstr("the highest is " + isolated("Year 1") + "&#39;s, 90, the lowest " +
                                isolated("Year 1") + "&#39;s, 90."));
}

// A rate is divided by the earlier figure, so a 0 there gives infinity, or NaN when the later
// figure is 0 too. A fall to 0, like state 5 from year 2 to 3, is an ordinary -100 % and is not
// hatched.
TEST(html_page, hatches_and_explains_the_rates_that_are_not_finite)
{
    production_table table = hundreds_table();
    // Earlier figures of 0: state 2 from year 1 to 2 (inf), state 5 from
    // year 3 to 4 (0 / 0) and from year 4 to 5 (inf).
    table[0][1] = 0.0;
    table[2][4] = 0.0;
    table[3][4] = 0.0;
    const std::string page = page_of(table);
    const std::string_view cells = between(page, "<tbody class=\"cells\">", "</tbody>");
    EXPECT_EQ(count_of(cells, "<td class=\"nf\""), 3);
    EXPECT_THAT(cells, HasSubstr(isolated("State 2") + ", " + isolated("Year 1") + " to " +
                                 isolated("Year 2") + ": inf (the earlier figure is 0)\""));
    // 0 / 0: a NaN, of whichever sign the machine gives it.
    EXPECT_THAT(between(cells, isolated("State 5") + ", " + isolated("Year 3"), "\">"),
                HasSubstr("nan (the earlier figure is 0)"));
    EXPECT_THAT(page, HasSubstr("3 cells are hatched: there the earlier figure is 0"));
    EXPECT_THAT(page, HasSubstr("</svg>no rate (3)</li>"));

    // State 5 now has finite rates again, which leaves state 2's one infinity and so tests the
    // singular wording.
    table[3][4] = 1.0;
    table[2][4] = 1.0;
    EXPECT_THAT(page_of(table), HasSubstr("1 cell is hatched"));
    // With no such cell the explanation changes to a sentence of its own rather than counting to
    // 0.
    EXPECT_THAT(page_of(hundreds_table()), HasSubstr("Every cell has a rate."));
}

TEST(html_page, colours_growth_blue_and_decline_red)
{
    // With the figures at 10 throughout, any rate other than 0 comes from the two figures changed
    // below.
    production_table table{};
    for (year_figures& year : table) {
        year.fill(10.0);
    }
    // State 1 doubles from year 1 to 2, state 2 halves, all else stays.
    table[1][0] = 20.0;
    table[1][1] = 5.0;
    const std::string page = page_of(table);
    const std::string_view cells = between(page, "<tbody class=\"cells\">", "</tbody>");
    const std::string percent = "\xc2\xa0%";
    // State 1 grows by 1 into year 2 and falls by 0.5 into year 3, state 2
    // the other way round. 95 in 100 rates are 0, so the limit is the
    // largest magnitude, 1: a rate of 1 is the darkest blue; -0.5 is 5.5 / 2
    // = 2.75 band widths out, past the middle band's half width, so band 5 -
    // 3 = 2. Cells go state by state.
    EXPECT_THAT(between(cells, "<td class=\"c10\"", "</td>"),
                HasSubstr(isolated("State 1") + ", " + isolated("Year 1") + " to " +
                          isolated("Year 2") + ": +100.0" + percent));
    EXPECT_THAT(between(cells, "<td class=\"c2\"", "</td>"),
                HasSubstr(isolated("State 1") + ", " + isolated("Year 2") + " to " +
                          isolated("Year 3") +
                          ": \xe2\x88\x92"
                          "50.0" +
                          percent));
    // Two states with two changed rates each make the 4; the other 416 cells are 0 and take the
    // middle band.
    EXPECT_EQ(count_of(cells, "<td class=\"c5\""), state_count * year_pair_count - 4);
    // The legend in percent of the limit, 1: the middle band to 1 / 11.
    EXPECT_THAT(page, HasSubstr("\xe2\x88\x92"
                                "9.1" +
                                percent + " to +9.1" + percent + "</li>"));
    // The outermost band starts at 9 / 11 of the limit, 81.8 %, and has no upper end, hence
    // "above".
    EXPECT_THAT(page, HasSubstr("above +81.8" + percent + "</li>"));
}

// Equal figures make all the rates 0, so rate_limit gives 0 and the bands would have no width. The
// legend then shows the middle band alone, as the plain value 0.0 %.
TEST(html_page, has_one_band_in_the_legend_when_no_rate_grows_or_falls)
{
    production_table ones{};
    for (year_figures& year : ones) {
        year.fill(1.0);
    }
    const std::string page = page_of(ones);
    const std::string_view legend = between(page, "<ul class=\"legend\">", "</ul>");
    EXPECT_EQ(count_of(legend, "<li>"), 2);
    EXPECT_THAT(legend, HasSubstr("<svg class=\"swatch c5\""));
    EXPECT_THAT(legend, HasSubstr("</svg>0.0\xc2\xa0%</li>"));
    // A band with ends of 0 would be written with a plus or as a range; neither may appear when
    // nothing grows.
    EXPECT_THAT(page, Not(HasSubstr("+0")));
}

// Axis ends, bar widths and mark positions all come from totals, so this feeds in figures whose
// totals are zero, equal, negative, barely above zero, overflowing or not numbers, and checks the
// drawing rather than the text.
TEST(html_page, keeps_every_coordinate_finite_whatever_the_figures)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    struct table_case {
        const char* name;
        production_table table;
    };
    std::vector<table_case> cases;
    const auto filled = [](double figure) {
        production_table table{};
        for (year_figures& year : table) {
            year.fill(figure);
        }
        return table;
    };
    cases.push_back({"zeros", filled(0.0)});
    cases.push_back({"all_equal", filled(7.5)});
    cases.push_back({"negative", filled(-2.0)});
    cases.push_back({"tiny", filled(tiny)});
    // The figures are finite but their sums are not: two of them already overflow, so the totals
    // become infinite.
    cases.push_back({"huge", filled(biggest)});
    production_table mixed = hundreds_table();
    // One state each gets infinity, minus infinity, NaN and the two largest magnitudes, in
    // different years, so both the state totals and the year totals meet them next to ordinary
    // values.
    mixed[0][0] = inf;
    mixed[1][1] = -inf;
    mixed[2][2] = nan;
    mixed[3][3] = -biggest;
    mixed[4][4] = biggest;
    cases.push_back({"infinities_and_nans", mixed});
    production_table signs = hundreds_table();
    // Negates states 1, 3, 5 and so on. The bars then run to both sides of 0, while each year's
    // total is 15, as each pair of neighbouring states leaves 1: the line chart gets equal values.
    for (int state = 0; state < state_count; state += 2) {
        for (year_figures& year : signs) {
            year[state] = -year[state];
        }
    }
    cases.push_back({"both_signs", signs});

    for (const table_case& c : cases) {
        const std::string page = page_of(c.table);
        EXPECT_EQ(bad_geometry(page), "") << c.name;
        // The counts make sure a value that can't be placed still gets its mark; leaving marks out
        // would also pass the geometry check.
        EXPECT_EQ(count_of(page, "<circle class=\"mark year-total\""), 2 * year_count) << c.name;
        EXPECT_EQ(count_of(page, "<rect class=\"mark state-total"), state_count) << c.name;
    }
}

}  // namespace
