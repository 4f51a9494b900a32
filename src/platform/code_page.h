#ifndef CODE_PAGE_H
#define CODE_PAGE_H

#include <array>
#include <cstddef>
#include <streambuf>
#include <string_view>

// Whether `name` names a code page that text can be read in: a name that
// iconv knows (windows-1252, windows-1256, iso-8859-1, cp932, gbk, ...); on
// Windows the code pages windows-N, cpN and iso-8859-N that the system
// converts, of one byte a character or several, and iconv's names for the
// others (shift_jis, gbk, gb18030, euc-kr, big5, koi8-r, latin1, utf-8,
// macintosh and a few more), so that a name means the same on both.
bool is_known_code_page(std::string_view name);

// The text of `source`, in the code page `name`, as UTF-8. Takes from the
// source what it holds already (at least one character) at each read, so
// that typed lines are converted as they come. A byte that is no character
// of the code page fails the read: underflow() throws std::ios_base::failure
// whose error says so.
class code_page_text : public std::streambuf {
public:
    // `name` must be a known code page, as is_known_code_page() has it.
    code_page_text(std::streambuf* source, std::string_view name);
    code_page_text(const code_page_text&) = delete;
    code_page_text& operator=(const code_page_text&) = delete;
    ~code_page_text() override;

protected:
    int_type underflow() override;

private:
    // The system's part: converts what in_ holds into out_ and gives the
    // bytes written. Leaves in in_ the bytes of a character cut short; at a
    // byte that is no character, sets failed_ when text before it was
    // written, and fails the read when none was.
    std::size_t convert();

    std::streambuf* source_;
#ifdef _WIN32
    // The system's number of the code page.
    unsigned code_page_ = 0;
#else
    // The iconv descriptor.
    void* converter_ = nullptr;
#endif
    std::array<char, 4096> in_{};
    std::size_t in_length_ = 0;
    // Whether the input goes on with a byte that is no character.
    bool failed_ = false;
    std::array<char, std::size_t{4} * 4096> out_{};
};

// Throws the std::ios_base::failure of a byte that is no character of the
// code page; for the code_page_text of each system.
[[noreturn]] void fail_on_foreign_byte();

#endif
