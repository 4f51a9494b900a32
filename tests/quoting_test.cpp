// How file names are quoted in messages: as GNU tools quote them, so that
// a name can be pasted back into a shell.

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "text/quoting.h"

namespace {

// Parameterised tests that check the exact text write_quoted_name() writes for a file name. Each
// name_case pairs a raw name with its expected form, and one test body runs over all of them. The
// four suites follow the forms a name can take: bare, in single quotes, in double quotes, or in
// pieces with $'...' escapes.
struct name_case {
    // Ends the name of the generated test, so within a suite it must be unique and hold only
    // letters, digits and underscores.
    const char* what;
    // A std::string rather than a pointer, so that the nul case can hold a zero byte: it is built
    // with an explicit length of 3.
    std::string name;
    std::string quoted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// name_case. Without it a failure would dump the raw bytes of the struct.
void PrintTo(const name_case& c, std::ostream* out)
{
    *out << c.what;
}

class quoted_name : public testing::TestWithParam<name_case> {};

TEST_P(quoted_name, is_written_as_a_shell_would_read_it_back)
{
    std::ostringstream out;
    write_quoted_name(out, GetParam().name);
    EXPECT_EQ(out.str(), GetParam().quoted);
}

// Names that need no quotes. Position matters: # and ~ are plain inside a name but not at its
// start, and a brace is plain unless it is the whole name. Well-formed UTF-8 of two to four bytes
// passes through unchanged, up to U+10FFFF.
INSTANTIATE_TEST_SUITE_P(
    plain, quoted_name,
    testing::Values(name_case{"word", "wheat.txt", "wheat.txt"},
                    name_case{"path", "./data/2026-12/wheat_v1.txt", "./data/2026-12/wheat_v1.txt"},
                    name_case{"punctuation", "a%b+c,d:e@f]g", "a%b+c,d:e@f]g"},
                    name_case{"hash_and_tilde_inside", "a#b~", "a#b~"},
                    name_case{"braces_with_more", "{a}", "{a}"},
                    name_case{"dash_first", "-odd.txt", "-odd.txt"},
                    name_case{"persian", "\xda\xaf\xd9\x86\xd8\xaf\xd9\x85.txt",
                              "\xda\xaf\xd9\x86\xd8\xaf\xd9\x85.txt"},
                    name_case{"three_byte_character", "\xe2\x82\xac", "\xe2\x82\xac"},
                    name_case{"four_byte_character", "\xf0\x9f\x99\x82.txt",
                              "\xf0\x9f\x99\x82.txt"},
                    name_case{"highest_code_point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"}),
    [](const testing::TestParamInfo<name_case>& info) { return info.param.what; });

// The empty name needs quotes too, or it would vanish as a shell word. Inside single quotes
// nothing can be escaped, so it's $5 becomes 'it', then \' outside the quotes, then 's $5'.
INSTANTIATE_TEST_SUITE_P(
    in_single_quotes, quoted_name,
    testing::Values(name_case{"empty", "", "''"}, name_case{"space", "my file", "'my file'"},
                    name_case{"star", "*.txt", "'*.txt'"}, name_case{"question_mark", "a?", "'a?'"},
                    name_case{"dollar", "$HOME", "'$HOME'"}, name_case{"equals", "a=b", "'a=b'"},
                    name_case{"bang", "a!", "'a!'"}, name_case{"backslash", "a\\b", "'a\\b'"},
                    name_case{"double_quote", "a\"b", "'a\"b'"},
                    name_case{"redirections", "a<b>c|d&e;f", "'a<b>c|d&e;f'"},
                    name_case{"parentheses_brackets", "(a)[b]", "'(a)[b]'"},
                    name_case{"backquote_caret", "`a^`", "'`a^`'"},
                    name_case{"hash_first", "#a", "'#a'"}, name_case{"tilde_first", "~a", "'~a'"},
                    name_case{"brace_alone", "{", "'{'"},
                    // A single quote beside a character that double quotes
                    // would change: the quotes are closed around it.
                    name_case{"quote_and_dollar", "it's $5", "'it'\\''s $5'"},
                    name_case{"quote_and_backslash", "'\\", "''\\''\\'"},
                    name_case{"quote_and_non_ascii", "it's \xc3\xa9", "'it'\\''s \xc3\xa9'"}),
    [](const testing::TestParamInfo<name_case>& info) { return info.param.what; });

// A single quote with nothing beside it that double quotes would change gets the shorter form. A
// space is harmless there, while $, a backslash or a non-ASCII character moves the name to the
// suite above.
INSTANTIATE_TEST_SUITE_P(
    in_double_quotes, quoted_name,
    testing::Values(name_case{"quote", "it's", "\"it's\""},
                    name_case{"quote_and_space", "it's mine.txt", "\"it's mine.txt\""},
                    name_case{"quote_alone", "'", "\"'\""}),
    [](const testing::TestParamInfo<name_case>& info) { return info.param.what; });

// Control characters and bytes that are not well-formed UTF-8 go into $'...', and the text around
// them stays in single quotes: a, newline, b gives 'a' $'\n' 'b' joined. A name that starts with
// an escape begins with an empty ''. Neighbouring escapes share one $'...'. Bytes without a letter
// escape take three octal digits, except nul, written \0.
INSTANTIATE_TEST_SUITE_P(
    with_escapes, quoted_name,
    testing::Values(
        name_case{"newline_inside", "a\nb", "'a'$'\\n''b'"},
        name_case{"newline_alone", "\n", "''$'\\n'"}, name_case{"newline_last", "a\n", "'a'$'\\n'"},
        name_case{"letter_escapes", "\a\b\f\n\r\t\v", "''$'\\a\\b\\f\\n\\r\\t\\v'"},
        name_case{"octal_escapes", std::string("\x1b\x7f\x01", 3), "''$'\\033\\177\\001'"},
        name_case{"nul", std::string("a\0b", 3), "'a'$'\\0''b'"},
        name_case{"quote_after_escape", "\t'", "''$'\\t'\\'''"},
        name_case{"c1_control", "a\xc2\x85", "'a'$'\\302\\205'"},
        name_case{"not_utf8", "a\xff.txt", "'a'$'\\377''.txt'"},
        name_case{"lone_continuation_byte", "\x80", "''$'\\200'"},
        name_case{"character_cut_short", "\xe2\x82", "''$'\\342\\202'"},
        name_case{"four_byte_cut_short", "\xf0\x9f\x99x", "''$'\\360\\237\\231''x'"},
        name_case{"overlong_slash", "\xc0\xaf", "''$'\\300\\257'"},
        name_case{"overlong_three_bytes", "\xe0\x80\xaf", "''$'\\340\\200\\257'"},
        // UTF-16 surrogates encoded in UTF-8, alone and as a pair.
        name_case{"high_surrogate", "\xed\xa0\x80", "''$'\\355\\240\\200'"},
        name_case{"surrogate_pair", "\xed\xa0\xbd\xed\xb8\x82",
                  "''$'\\355\\240\\275\\355\\270\\202'"},
        name_case{"past_the_last_code_point", "\xf4\x90\x80\x80", "''$'\\364\\220\\200\\200'"},
        name_case{"five_byte_lead", "\xf8\x88\x80\x80\x80", "''$'\\370\\210\\200\\200\\200'"}),
    [](const testing::TestParamInfo<name_case>& info) { return info.param.what; });

}  // namespace
