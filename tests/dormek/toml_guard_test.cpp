// The guard in front of toml++: valid texts whose characters other than
// ASCII stand in quoted texts or comments (each kind of quoting, escaped
// quotes, runs of quotes that end a multi-line text) go through; characters
// outside them, and where toml++ 3.3 cannot take them inside a """ text,
// are found at their line and column.
#include <gtest/gtest.h>

#include <string>

#include "dormek/toml_guard.h"

namespace {

TEST(TomlGuard, CharactersInQuotesAndCommentsGoThrough) {
    const char* const texts[] = {
        "a = \"\xC3\xA9\"\n",
        "a = 'C:\\\xC3\xA9'\n",
        "a = \"q\\\"\xC3\xA9\"\n",                 // after an escaped quote
        "a = \"\"\"x\n\xC3\xA9\n\"\"\"\n",         // on a line of its own
        "a = \"\"\"x\"\"\"\"  # \xC3\xA9\n",       // four quotes end it
        "a = '''\xC3\xA9''''' # \xC3\xA9\n",       // five
        "a = \"\"\"\\\n   x\xC3\xA9\"\"\"\n",      // after a line-ending backslash, not first
        "[\"\xC3\xA9\"]\nb = 1 # \xE2\x94\x80\n",  // a quoted key, a comment
        "a = ''\nb = \"\"\n# \xC3\xA9\n",          // empty texts
    };
    for (const char* text : texts) EXPECT_FALSE(find_unsafe_character(text)) << text;
}

TEST(TomlGuard, CharactersThatMustNotReachTomlPlusPlusAreFoundWhereTheyAre) {
    struct Case {
        const char* text;
        std::uint32_t line, column;
        const char* what;
    };
    const Case cases[] = {
        {"a = 1\xC3\xA9\n", 1, 6, "\"\xC3\xA9\" stands outside quotes"},
        {"\xC3\xA9 = 1\n", 1, 1, "stands outside quotes"},
        {"a = \"x\"\n  \xE2\x94\x80\n", 2, 3, "\"\xE2\x94\x80\" stands outside quotes"},
        {"a = \"\"\"x\"\"\"\" \xC3\xA9\n", 1, 14, "stands outside quotes"},
        {"a = \"x\n\xC3\xA9\n", 2, 1, "stands outside quotes"},  // a quote that a line end closes
        {"a = \xE2\x82\xAC\n", 1, 5, "\"\xE2\x82\xAC\" (U+20AC) stands outside quotes"},
        {"a = \"\"\"\\\n\n  \xC3\xA9\"\"\"\n", 3, 3, "the line-ending backslash before \"\xC3\xA9\""},
        {"a = \"\"\"\\ \xC3\xA9\n\"\"\"\n", 1, 10, "the line-ending backslash before"},
        {"a = \"\"\"\\\xC3\xA9\"\"\"\n", 1, 9, "a backslash before \"\xC3\xA9\": no escape begins with it"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const auto found = find_unsafe_character(k.text);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->line, k.line);
        EXPECT_EQ(found->column, k.column);
        EXPECT_NE(found->what.find(k.what), std::string::npos) << found->what;
    }
}

}  // namespace
