// The file names DKVBAT gives, bare, before any search: the value's limits,
// empty parts and a part too long for a DOS path. Where start-up then finds
// the files is tests/menu/runtime/startup_test.cpp's.
#include "menu/state/startup_globals.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(DkvbatNamesTest, LimitsAndEmptyPartsAreHandledWithoutCuttingANameShort) {
    const std::string fifty_x(50, 'x'), fifty_y(50, 'y'), long_part(63, 'b'), longest_part(62, 'b');
    struct Case {
        const char* what;
        std::optional<std::string> value;
        std::string batch, data, log;
    } cases[] = {
        {"empty", "", "_dkv.bat", "DORMEK.DAT", "DORMEK.LOG"},
        {"empty parts skipped", "A;;B", "A.BAT", "B.DAT", "B.LOG"},
        {"a third part ignored", "A;B;C", "A.BAT", "B.DAT", "B.LOG"},
        {"101 characters", fifty_x + ";" + fifty_y, fifty_x + ".BAT", fifty_y + ".DAT", fifty_y + ".LOG"},
        {"102 characters: as if unset", fifty_x + ";" + fifty_y + "y", "_dkv.bat", "DORMEK.DAT", "DORMEK.LOG"},
        {"a batch stem of 62", longest_part + ";D", longest_part + ".BAT", "D.DAT", "D.LOG"},
        {"a batch stem of 63: its default", long_part + ";D", "_DKV.BAT", "D.DAT", "D.LOG"},
        {"a data stem of 63: its default", "A;" + long_part, "A.BAT", "DORMEK.DAT", "DORMEK.LOG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DkvbatNames names = names_from_dkvbat(c.value);
        EXPECT_EQ(names.bare_batch_name, c.batch);
        EXPECT_EQ(names.data_file_name, c.data);
        EXPECT_EQ(names.log_file_name, c.log);
    }
}

}  // namespace
