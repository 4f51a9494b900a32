#include "text/quoting.h"

#include <array>
#include <cstddef>
#include <ostream>

#include "text/utf8.h"

namespace {

bool is_letter_or_digit(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether the ASCII character `c`, at `index` in a name of `size` bytes,
// can stand in a shell word without quotes.
bool is_plain(unsigned char c, std::size_t index, std::size_t size)
{
    switch (c) {
    case '%':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case ':':
    case '@':
    case ']':
    case '_':
        return true;
    case '#':  // begins a comment or names the home directory only in front
    case '~':
        return index != 0;
    case '{':  // a brace alone is a word of its own to the shell
    case '}':
        return size != 1;
    default:
        return is_letter_or_digit(c);
    }
}

// Whether the ASCII character `c` reads the same between double quotes as
// it does in a shell word: for a name made only of these, double quotes
// quote a single quote more plainly than '\''.
bool reads_the_same_in_double_quotes(unsigned char c, std::size_t index, std::size_t size)
{
    return c == ' ' || c == '\'' || (c != '@' && is_plain(c, index, size));
}

// The length of the printable UTF-8 character at the start of `rest`, or 0
// when it is no such character: a control character, DEL, a C1 control, a
// byte that does not begin a character, a character cut short, an overlong
// form, a surrogate or a code point past U+10FFFF.
std::size_t printable_character(std::string_view rest)
{
    const auto lead = static_cast<unsigned char>(rest[0]);
    if (lead < 0x80) {
        return lead >= 0x20 && lead < 0x7f ? 1 : 0;
    }
    char32_t code = 0;
    const std::size_t length = utf8_character(rest, code);
    return length > 0 && code >= 0xa0 ? length : 0;
}

// Writes `c` as an escape of the shell's $'...' form: \n and its kind by
// letter, anything else by its octal code.
void write_escape(std::ostream& out, unsigned char c)
{
    out << '\\';
    switch (c) {
    case '\a':
        out << 'a';
        return;
    case '\b':
        out << 'b';
        return;
    case '\f':
        out << 'f';
        return;
    case '\n':
        out << 'n';
        return;
    case '\r':
        out << 'r';
        return;
    case '\t':
        out << 't';
        return;
    case '\v':
        out << 'v';
        return;
    case '\0':
        out << '0';
        return;
    default:
        out << static_cast<char>('0' + (c >> 6U)) << static_cast<char>('0' + ((c >> 3U) & 7U))
            << static_cast<char>('0' + (c & 7U));
        return;
    }
}

}  // namespace

void write_shell_quoted_name(std::ostream& out, std::string_view name)
{
    if (name.empty()) {
        out << "''";
        return;
    }
    bool plain = true;
    bool double_quotes_do = true;
    bool has_single_quote = false;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        const std::size_t length = printable_character(name.substr(i));
        if (c >= 0x80 && length > 0) {
            // Printable beyond ASCII: fine in a word, but double quotes
            // would be kept only for plain ASCII.
            double_quotes_do = false;
            i += length;
            continue;
        }
        plain = plain && is_plain(c, i, name.size());
        double_quotes_do = double_quotes_do && reads_the_same_in_double_quotes(c, i, name.size());
        has_single_quote = has_single_quote || c == '\'';
        ++i;
    }
    if (plain) {
        out << name;
        return;
    }
    if (has_single_quote && double_quotes_do) {
        out << '"' << name << '"';
        return;
    }

    // In single quotes everything stands for itself but a single quote,
    // which ends them; escapes go in $'...' between the quoted parts.
    out << '\'';
    bool in_escapes = false;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        const std::size_t length = printable_character(name.substr(i));
        if (length == 0) {
            if (!in_escapes) {
                out << "'$'";
                in_escapes = true;
            }
            write_escape(out, c);
            ++i;
            continue;
        }
        if (c == '\'') {
            // Ends the quotes (or the escapes), then a quoted quote, then
            // single quotes again.
            out << "'\\''";
            in_escapes = false;
        } else {
            if (in_escapes) {
                out << "''";
                in_escapes = false;
            }
            out << name.substr(i, length);
        }
        i += length;
    }
    out << '\'';
}

void write_quoted(std::ostream& out, std::string_view word, bool cut)
{
    constexpr std::string_view hex_digits = "0123456789abcdef";
    out << '\'';
    std::size_t written = 0;
    std::size_t i = 0;
    for (; i < word.size() && written < quote_limit; ++written) {
        const auto byte = static_cast<unsigned char>(word[i]);
        char32_t code_point = 0;
        std::size_t length = 0;
        if (byte >= 0x80) {
            length = utf8_character(word.substr(i), code_point);
        }
        if (byte == '\\') {
            out << "\\\\";
            ++i;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out << word[i];
            ++i;
        } else if (length > 0 && !invisible_character(code_point)) {
            out << word.substr(i, length);
            i += length;
        } else {
            // An invisible character is escaped byte by byte.
            const std::size_t end = i + (length > 0 ? length : 1);
            for (; i < end; ++i) {
                const auto escaped = static_cast<unsigned char>(word[i]);
                out << "\\x" << hex_digits[escaped >> 4U] << hex_digits[escaped & 0x0fU];
            }
        }
    }
    if (cut || i < word.size()) {
        out << "...";
    }
    out << '\'';
}
