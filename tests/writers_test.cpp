// The writers' handling of labels, which the input may give in any form,
// and the sink under writes larger than its buffer.

#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "results/results.h"
#include "write/csv_writer.h"
#include "write/json_writer.h"
#include "write/output_sink.h"

namespace {

void set_label(table_label& label, const std::string& text)
{
    label.length = text.copy(label.bytes.data(), label.bytes.size());
}

// The results of a table of ones whose first state is named `name`.
std::string written(void (*writer)(const report_results&, output_sink&), const std::string& name)
{
    report_results results;
    for (year_figures& year : results.figures) {
        year.fill(1.0);
    }
    results.labels.states_given = true;
    for (int state = 0; state < state_count; ++state) {
        set_label(results.labels.states[state], state == 0 ? name : "s");
    }
    compute_results(results);
    std::ostringstream out;
    {
        output_sink sink(out);
        writer(results, sink);
    }
    return out.str();
}

struct label_case {
    std::string label;
    std::string in_csv;   // the label's field in a CSV row
    std::string in_json;  // the label as a JSON string
};

TEST(writers, quote_and_escape_labels_as_their_formats_require)
{
    const label_case cases[] = {
        {"Tehran", "Tehran", "\"Tehran\""},
        {"a,b", "\"a,b\"", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \\\"hi\\\"\""},
        {"two\nlines", "\"two\nlines\"", "\"two\\u000alines\""},
        {"cr\r", "\"cr\r\"", "\"cr\\u000d\""},
        {"back\\slash", "back\\slash", "\"back\\\\slash\""},
        {"tab\there", "tab\there", "\"tab\\u0009here\""},
        {" spaced ", " spaced ", "\" spaced \""},
        {"\xd8\xaa\xd9\x87\xd8\xb1\xd8\xa7\xd9\x86", "\xd8\xaa\xd9\x87\xd8\xb1\xd8\xa7\xd9\x86",
         "\"\xd8\xaa\xd9\x87\xd8\xb1\xd8\xa7\xd9\x86\""},
    };
    for (const label_case& c : cases) {
        // The first state's first figure, and the best and the weakest
        // state (state 1 of equal totals).
        const std::string csv = written(write_csv, c.label);
        EXPECT_THAT(csv, testing::HasSubstr("\r\nfigure,1," + c.in_csv + ",1\r\n")) << c.label;
        EXPECT_THAT(csv, testing::HasSubstr("\r\nbest_state,," + c.in_csv + ",15\r\n")) << c.label;
        EXPECT_THAT(csv, testing::EndsWith("\r\nweakest_state,," + c.in_csv + ",15\r\n"))
            << c.label;
        EXPECT_THAT(written(write_json, c.label),
                    testing::HasSubstr("\"state_labels\": [" + c.in_json + ", \"s\", "))
            << c.label;
    }
}

TEST(output_sink, keeps_the_order_of_pieces_larger_than_its_buffer)
{
    const std::string large(100000, 'x');
    std::ostringstream out;
    {
        output_sink sink(out);
        sink.write("head ");
        sink.write(large);
        sink.put(' ');
        sink.write_integer(-42);
        sink.write(large.substr(0, 20000));
        EXPECT_TRUE(sink.flush());
    }
    EXPECT_EQ(out.str(), "head " + large + " -42" + large.substr(0, 20000));
}

}  // namespace
