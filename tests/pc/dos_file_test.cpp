// The self-closing DOS file handle: the bytes written reach the file when
// its scope ends, however it ends, and a close asked for early is the only
// one. The written bytes are left in stdio's buffer (no flush), so only the
// close can put them in the file. Drive D: is mapped to a temporary tree,
// so the DOS paths here are short and exact.
#include "pc/dos_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "pc/machine.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

namespace {

class DosFileHandle : public testing::Test {
protected:
    void SetUp() override { pc::boot_scripted(); }
    void TearDown() override { pc::shutdown(); }

    std::string read_file(const std::string& name) const { return tree_.read(name); }

    dos_test::TempTree tree_;

private:
    dos_test::ScopedEnv drive_d_{"PC_DRIVE_D", tree_.root()};
};

constexpr char kText[] = "RUN.BAT\r\n";
constexpr char kOut[] = "D:\\OUT.TXT";

void write_text(const DosFile& file) {
    ASSERT_TRUE(file);
    ASSERT_EQ(std::fwrite(kText, 1, sizeof kText - 1, file.get()), sizeof kText - 1);
}

TEST_F(DosFileHandle, ClosesWhenItsScopeEnds) {
    {
        const DosFile file(kOut, "wb");
        write_text(file);
        EXPECT_EQ(read_file("OUT.TXT"), "") << "the bytes are still buffered";
    }
    EXPECT_EQ(read_file("OUT.TXT"), kText);
}

TEST_F(DosFileHandle, ClosesWhenAnExceptionUnwindsThroughItsScope) {
    try {
        const DosFile file(kOut, "wb");
        write_text(file);
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(read_file("OUT.TXT"), kText);
}

TEST_F(DosFileHandle, AnEarlyCloseAnswersOnceAndLeavesNothingForTheEnd) {
    DosFile file(kOut, "wb");
    write_text(file);
    EXPECT_TRUE(file.close());
    EXPECT_EQ(read_file("OUT.TXT"), kText);
    EXPECT_FALSE(file);
    EXPECT_EQ(file.get(), nullptr);
    EXPECT_FALSE(file.close()) << "nothing is open any more";
}

TEST_F(DosFileHandle, AFileThatCannotBeOpenedIsFalseAndHasNothingToClose) {
    DosFile file("D:\\NO\\SUCH\\OUT.TXT", "wb");
    EXPECT_FALSE(file);
    EXPECT_EQ(file.get(), nullptr);
    EXPECT_FALSE(file.close());
}

}  // namespace
