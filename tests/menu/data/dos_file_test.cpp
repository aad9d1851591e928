// The self-closing DOS file handle: the bytes written reach the file when
// its scope ends, however it ends, and a close asked for early is the only
// one. The written bytes are left in stdio's buffer (no flush), so only the
// close can put them in the file.
#include "menu/data/dos_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "fixtures/menu_machine.h"

namespace {

class DosFileHandle : public menu_test::MenuMachine {};

constexpr char kText[] = "RUN.BAT\r\n";

void write_text(const DosFile& file) {
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite(kText, 1, sizeof kText - 1, file.get()), sizeof kText - 1);
}

TEST_F(DosFileHandle, ClosesWhenItsScopeEnds) {
    {
        const DosFile file("OUT.TXT", "wb");
        write_text(file);
        EXPECT_EQ(read_file("OUT.TXT"), "") << "the bytes are still buffered";
    }
    EXPECT_EQ(read_file("OUT.TXT"), kText);
}

TEST_F(DosFileHandle, ClosesWhenAnExceptionUnwindsThroughItsScope) {
    try {
        const DosFile file("OUT.TXT", "wb");
        write_text(file);
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(read_file("OUT.TXT"), kText);
}

TEST_F(DosFileHandle, AnEarlyCloseAnswersOnceAndLeavesNothingForTheEnd) {
    DosFile file("OUT.TXT", "wb");
    write_text(file);
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_file("OUT.TXT"), kText);
    EXPECT_FALSE(file);
    EXPECT_EQ(file.get(), nullptr);
    EXPECT_FALSE(file.close()) << "nothing is open any more";
}

TEST_F(DosFileHandle, AFileThatCannotBeOpenedIsFalseAndHasNothingToClose) {
    DosFile file("NO\\SUCH\\OUT.TXT", "wb");
    EXPECT_FALSE(file);
    EXPECT_EQ(file.get(), nullptr);
    EXPECT_FALSE(file.close());
}

}  // namespace
