#ifndef QUOTING_H
#define QUOTING_H

#include <iosfwd>
#include <string_view>

// Writes the file name `name` to `out` for a message, quoted as GNU tools
// quote names in their diagnostics, so that it can be pasted into a shell:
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
void write_quoted_name(std::ostream& out, std::string_view name);

#endif
