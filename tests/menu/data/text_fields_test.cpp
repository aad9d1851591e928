// The text-field helpers: what each reads of a field with and without its
// NUL, how far each writes, and what it leaves in the bytes after the text.
// Fields sit between canary bytes, as in a packed record, so that a read or
// a write one byte too far shows.
#include "menu/data/text_fields.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

constexpr char kCanary = '#';

// A 6-byte field with a canary byte either side.
struct Framed {
    char before = kCanary;
    char field[6] = {};
    char after = kCanary;
};
static_assert(sizeof(Framed) == 8);

Framed framed(const char (&bytes)[7]) {
    Framed f;
    std::memcpy(f.field, bytes, sizeof f.field);
    return f;
}

std::string bytes_of(const Framed& f) { return std::string(&f.before, sizeof f); }

TEST(TextFields, ReadsStopAtTheFirstNulOrBeforeTheLastByte) {
    struct Case {
        const char bytes[7];
        std::string text;
    };
    const Case cases[] = {
        {"\0\0\0\0\0\0", ""},
        {"AB\0\0\0\0", "AB"},
        {"AB\0XY\0", "AB"},     // bytes after the NUL are not text
        {"ABCDE\0", "ABCDE"},   // the longest text the field holds
        {"ABCDEF", "ABCDE"},    // no NUL at all: the last byte is not read
    };
    for (const Case& c : cases) {
        const Framed f = framed(c.bytes);
        EXPECT_EQ(field_length(f.field), c.text.size()) << c.text;
        EXPECT_EQ(field_text(f.field), c.text);
        const std::array<char, 6> copy = field_copy(f.field);
        EXPECT_STREQ(copy.data(), c.text.c_str());
        // The copy holds nothing after its text.
        for (std::size_t i = c.text.size(); i < copy.size(); ++i) EXPECT_EQ(copy[i], '\0') << c.text << " " << i;
    }
}

TEST(TextFields, BoundedCopiesCutTheTextAndCountANullTextAsEmpty) {
    EXPECT_STREQ(bounded_copy<3>("ABCDEF").data(), "ABC");
    EXPECT_STREQ(bounded_copy<3>("AB").data(), "AB");
    EXPECT_STREQ(bounded_copy<3>(nullptr).data(), "");
    EXPECT_EQ((bounded_copy<3>("ABCDEF")), (std::array<char, 4>{'A', 'B', 'C', '\0'}));
    EXPECT_EQ(text_length("ABCDEF", 4), 4u);
    EXPECT_EQ(text_length("AB", 4), 2u);
    EXPECT_EQ(text_length(nullptr, 4), 0u);
    EXPECT_EQ(text_length("ABCDEF"), 6u);
    EXPECT_EQ(text_length(nullptr), 0u);
}

TEST(TextFields, SetFieldCutsTheTextClearsTheRestAndStaysInsideTheField) {
    struct Case {
        const char* text;
        std::string field;  // the six bytes afterwards
    };
    const Case cases[] = {
        {"AB", std::string("AB\0\0\0\0", 6)},
        {"ABCDE", std::string("ABCDE\0", 6)},
        {"ABCDEFGHIJ", std::string("ABCDE\0", 6)},
        {"", std::string(6, '\0')},
        {nullptr, std::string(6, '\0')},
    };
    for (const Case& c : cases) {
        Framed f = framed("xxxxxx");
        set_field(f.field, c.text);
        EXPECT_EQ(bytes_of(f), kCanary + c.field + kCanary) << (c.text != nullptr ? c.text : "(null)");
    }
}

TEST(TextFields, SetTextWritesAtMostTheLimitAndTheArraysRoom) {
    std::array<char, 6> out{'x', 'x', 'x', 'x', 'x', 'x'};
    set_text(out, "ABCDEFGH");
    EXPECT_EQ(std::string(out.data(), out.size()), std::string("ABCDE\0", 6));
    set_text(out, "ABCDEFGH", 2);
    EXPECT_EQ(std::string(out.data(), out.size()), std::string("AB\0\0\0\0", 6));
    set_text(out, "ABCDEFGH", 100);  // a limit past the room is the room
    EXPECT_EQ(std::string(out.data(), out.size()), std::string("ABCDE\0", 6));
    set_text(out, nullptr);
    EXPECT_EQ(std::string(out.data(), out.size()), std::string(6, '\0'));
    // The text may be the array's own.
    set_text(out, "ABCDE");
    set_text(out, out.data() + 2);
    EXPECT_STREQ(out.data(), "CDE");
}

TEST(TextFields, TerminateFieldEndsOnlyAFieldWithoutANulAndKeepsEveryOtherByte) {
    struct Case {
        const char bytes[7];
        std::string after;
    };
    const Case cases[] = {
        {"ABCDEF", std::string("ABCDE\0", 6)},
        {"AB\0XYZ", std::string("AB\0XYZ", 6)},  // carried as the file has them
        {"ABCDE\0", std::string("ABCDE\0", 6)},
    };
    for (const Case& c : cases) {
        Framed f = framed(c.bytes);
        terminate_field(f.field);
        EXPECT_EQ(bytes_of(f), kCanary + c.after + kCanary) << c.after;
    }
}

TEST(TextFields, CopyFieldCarriesEveryByteOfTheField) {
    const Framed from = framed("AB\0XYZ");
    Framed to = framed("------");
    copy_field(to.field, from.field);
    EXPECT_EQ(bytes_of(to), bytes_of(from));
}

TEST(TextFields, TrimRightRemovesOnlyTrailingBlanks) {
    struct Case {
        const char* text;
        const char* trimmed;
    };
    const Case cases[] = {{"AB  ", "AB"}, {" A B ", " A B"}, {"    ", ""}, {"", ""}, {"AB", "AB"}};
    for (const Case& c : cases) {
        char text[8] = {};
        std::strcpy(text, c.text);
        trim_right(text);
        EXPECT_STREQ(text, c.trimmed) << '"' << c.text << '"';
    }
}

}  // namespace
