#ifndef QUOTING_H
#define QUOTING_H

#include <cstddef>
#include <iosfwd>
#include <string_view>

// Writes the file name `name` to `out` for a message, quoted so that it can
// be pasted into the system's shell: as write_shell_quoted_name() quotes
// it, but on Windows, where cmd takes a name in double quotes ("my
// file.csv") when it has a space or one of &|<>^()%!,;= and as it is
// otherwise ('' is ""). Defined for each system in
// platform/file_names-*.cpp.
void write_quoted_name(std::ostream& out, std::string_view name);

// Writes the file name `name` to `out` for a message, quoted as GNU tools
// quote names in their diagnostics, so that it can be pasted into a POSIX
// shell:
//
// - a name of letters, digits and `%+,-./:@_]` (and printable characters
//   beyond ASCII, in UTF-8) is written as it is: wheat.txt, گندم.txt;
// - an empty name is '';
// - a name with a space or a character special to the shell is put in
//   single quotes: 'my file', '*.txt', and a single quote in it is written
//   '\''; but a name whose only such characters are spaces and single
//   quotes is put in double quotes: "it's";
// - a control character, DEL or a byte that is not UTF-8 is written as
//   $'\n', $'\t' or with its octal code, $'\033', inside the quotes:
//   'a'$'\n''b'.
void write_shell_quoted_name(std::ostream& out, std::string_view name);

// How many characters of a word a message quotes.
constexpr std::size_t quote_limit = 40;

// Writes `word` in single quotes so that the user can find every character
// of it: printable ASCII as it is (a backslash doubled), visible characters
// of valid UTF-8 as they are, and every other byte as a \xHH escape:
// control characters, DEL, invisible characters such as a byte-order mark,
// a no-break space or any other default-ignorable code point, and bytes
// that are not UTF-8 (surrogates among them). Writes at most quote_limit
// characters and then "..." where the word goes on, or where `cut` says
// that it went on beyond `word`.
void write_quoted(std::ostream& out, std::string_view word, bool cut);

#endif
