#ifndef LETTER_SCRIPTS_H
#define LETTER_SCRIPTS_H

#include <string_view>

// The scripts that labels are written in, as far as telling a code page by
// its text needs them. Japanese writes Han with kana, so a text of kana and
// Han is of one script, as is one of Han alone.
enum class letter_script {
    none,
    latin,
    greek,
    cyrillic,
    hebrew,
    arabic,
    thai,
    japanese,
    han,
    hangul
};

// What the words of a text read so far show: the one script of their
// letters beyond ASCII, or that they are no text of one script.
struct script_reading {
    letter_script script = letter_script::none;
    bool one_script = true;
    // Whether the signs that labels may have beside their words, which a
    // wrong code page gives as readily as letters, are let be: currency
    // signs, superscripts, fractions, the plus-minus, multiplication and
    // division signs, the micro, copyright, registered and trade mark signs.
    bool label_signs = false;
};

// Reads the UTF-8 text `text` (a line, a label) on from `reading`, and
// returns whether its words are still letters of one script, as a text in
// the right code page reads and one in a wrong code page seldom does:
//
// - every character beyond ASCII is a letter (or a mark on one) of a
//   script, or one of a few signs that any script's text has (a no-break
//   space, guillemets, dashes, curly quotes, the degree and numero signs,
//   the ellipsis, the joiners of Persian);
// - the letters beyond ASCII of every word are of the same script, and a
//   word with such letters of a script other than Latin has no ASCII
//   letters;
// - a word of a script with capitals, beyond ASCII, is all lower case, all
//   capitals, or a capital and then lower case;
// - a word of Latin letters has no more than two letters beyond ASCII in a
//   row, and a Greek word has its final sigma only at its end.
//
// With `label_signs`, those signs are let be too, but not before a letter.
// Words of ASCII alone say
// nothing of the script. A text that is not UTF-8
// is no text of one script.
bool read_script(std::string_view text, script_reading& reading);

#endif
