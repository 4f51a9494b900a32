// The stream buffer that -o writes through, against a string stream: the
// same operations give the same bytes, whatever sizes cross its buffer, and
// a failed write shows on the stream with errno telling why.

#include <cerrno>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/output_file.h"

namespace {

// One step of writing: a character put, a piece written, or a flush.
struct step {
    enum { put, write, flush } kind;
    std::size_t size;  // of the piece
};

// The bytes that `steps` leave in a file written through descriptor_buffer,
// and in a string stream, for the same text.
void write_both(const std::vector<step>& steps, std::string& through_file, std::string& expected)
{
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    descriptor_buffer buffer;
    buffer.attach(fileno(file));
    std::ostream out(&buffer);
    std::ostringstream reference;
    char next = 'a';
    for (const step& s : steps) {
        if (s.kind == step::put) {
            out.put(next);
            reference.put(next);
        } else if (s.kind == step::write) {
            const std::string piece(s.size, next);
            out << piece;
            reference << piece;
        } else {
            out.flush();
        }
        next = next == 'z' ? 'a' : static_cast<char>(next + 1);
    }
    ASSERT_TRUE(out.flush());
    expected = reference.str();
    through_file.assign(expected.size() + 1, '\0');
    ASSERT_EQ(lseek(fileno(file), 0, SEEK_SET), 0);
    const ssize_t got = read(fileno(file), through_file.data(), through_file.size());
    through_file.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    std::fclose(file);
}

TEST(descriptor_buffer, writes_what_a_string_stream_holds_at_the_edges_of_its_buffer)
{
    constexpr std::size_t size = 4096;  // the buffer's
    const std::vector<std::vector<step>> cases = {
        {},
        {{step::write, 0}},
        {{step::write, size}},
        {{step::write, size - 1}, {step::put, 1}, {step::put, 1}},
        {{step::write, size + 1}},
        {{step::put, 1}, {step::write, size}},
        {{step::write, size - 1}, {step::write, 2}},
        {{step::write, 3 * size + 7}, {step::flush, 0}, {step::write, size}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string written;
        std::string expected;
        write_both(cases[i], written, expected);
        EXPECT_EQ(written, expected) << "case " << i;
    }
}

TEST(descriptor_buffer, writes_what_a_string_stream_holds_for_random_writes)
{
    std::mt19937 random(24);
    std::uniform_int_distribution<int> kinds(0, 9);
    std::uniform_int_distribution<std::size_t> sizes(0, 9000);
    std::uniform_int_distribution<std::size_t> lengths(1, 40);
    for (int round = 0; round < 300; ++round) {
        std::vector<step> steps(lengths(random));
        for (step& s : steps) {
            const int kind = kinds(random);
            s.kind = kind < 4 ? step::put : kind < 9 ? step::write : step::flush;
            s.size = sizes(random);
        }
        std::string written;
        std::string expected;
        write_both(steps, written, expected);
        ASSERT_EQ(written, expected) << "round " << round;
    }
}

TEST(descriptor_buffer, a_failed_write_fails_the_stream_with_the_reason)
{
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    descriptor_buffer buffer;
    buffer.attach(full);
    std::ostream out(&buffer);
    out << "a line\n";
    errno = 0;
    EXPECT_FALSE(out.flush());
    EXPECT_EQ(errno, ENOSPC);
    close(full);
}

}  // namespace
