// The sample menu tree that the README starts a newcomer from
// (examples/office.toml): dormek import takes it as it is, dormek check
// finds nothing wrong with the file it makes and nothing to warn of, and
// exported and imported again it gives the same file. It also has what it
// is there to show: sub-menus, a Batch selection of the batch file beside
// it, a parameter prompt, a sub-menu behind a password and colours of each
// menu's own. The example of dormek.toml(5) imports as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dormek/commands.h"
#include "dormek/menu_binary.h"
#include "dormek/menu_document.h"
#include "tests/dormek/command_fixture.h"
#include "tests/pc/dos_test_tree.h"

namespace {

using dormek_test::MemoryOut;

const std::string kSource = SOURCE_DIR;
const std::string kExamples = kSource + "/examples";

struct Imported {
    dos_test::TempTree tree;
    int status = -1;
    std::string err;
};

void import_into(Imported& imported, const std::string& text_file, const std::string& dat) {
    ReplacementSteps host;
    MemoryOut out, err;
    imported.status = import_command(text_file, imported.tree.path(dat), {stdin, out.file(), err.file()}, host);
    imported.err = err.text();
}

TEST(Example, ImportsAndChecksCleanAndComesBackTheSame) {
    Imported imported;
    import_into(imported, kExamples + "/office.toml", "DORMEK.DAT");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.err, "dormek: wrote 3 menus to " + imported.tree.path("DORMEK.DAT") + "\n");

    MemoryOut checked, check_err;
    EXPECT_EQ(check_command(imported.tree.path("DORMEK.DAT"), {stdin, checked.file(), check_err.file()}), 0);
    // Clean: not even a warning, which would add "; N warnings above".
    EXPECT_EQ(checked.text(), imported.tree.path("DORMEK.DAT") + ": no problems found in its 3 menus\n")
        << check_err.text();

    ReplacementSteps host;
    MemoryOut exported, export_err;
    ASSERT_EQ(export_command(imported.tree.path("DORMEK.DAT"), imported.tree.path("back.toml"),
                             {stdin, exported.file(), export_err.file()}, host),
              0)
        << export_err.text();
    import_into(imported, imported.tree.path("back.toml"), "AGAIN.DAT");
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.tree.read("AGAIN.DAT"), imported.tree.read("DORMEK.DAT"));
}

TEST(Example, ShowsWhatAMenuTreeCanHold) {
    Imported imported;
    import_into(imported, kExamples + "/office.toml", "DORMEK.DAT");
    ASSERT_EQ(imported.status, 0) << imported.err;
    MenuDocument document;
    ASSERT_EQ(read_menu_file(imported.tree.read("DORMEK.DAT"), document), 0);

    std::set<std::string> batch_files;
    bool prompt = false, guarded_submenu = false, information = false;
    std::set<int> colour_sets;
    for (const MenuRecord& menu : document.menus) {
        colour_sets.insert(menu.title_colour << 8 | menu.text_colour);
        for (int s = 0; s < menu.selection_count; ++s) {
            if (menu.kind[s] == Batch) batch_files.insert(menu.file_name[s]);
            prompt = prompt || (menu.prompt_command_line[s] != 0 && std::string(menu.command_line[s]).find('@') !=
                                                                       std::string::npos);
            guarded_submenu = guarded_submenu || (menu.kind[s] == SubMenu && s > 0 && menu.password[s][0] != '\0');
            information = information || menu.kind[s] == Information;
        }
    }
    EXPECT_GE(document.menus.size(), 3u);
    EXPECT_EQ(colour_sets.size(), document.menus.size()) << "each menu its own colours";
    EXPECT_TRUE(prompt) << "a parameter prompt";
    EXPECT_TRUE(guarded_submenu) << "a sub-menu behind a password";
    EXPECT_TRUE(information);
    ASSERT_FALSE(batch_files.empty());
    for (const std::string& name : batch_files) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::is_regular_file(kExamples + "/" + name)) << "the batch file is not beside it";
    }
}

// The lines of the first .nf block of the page's EXAMPLES, with the
// escapes that it uses turned into the characters man shows.
std::string page_example(const std::string& page) {
    std::string text;
    const std::size_t examples = page.find("\n.SH EXAMPLES\n");
    const std::size_t start = page.find("\n.nf\n", examples);
    const std::size_t end = page.find("\n.fi\n", start);
    if (examples == std::string::npos || start == std::string::npos || end == std::string::npos) return text;
    text = page.substr(start + 5, end - start - 4);
    for (const auto& [escape, character] : {std::pair<std::string, std::string>{"\\(aq", "'"}, {"\\-", "-"}})
        for (std::size_t at; (at = text.find(escape)) != std::string::npos;) text.replace(at, escape.size(), character);
    return text;
}

TEST(Example, TheManualPagesExampleImports) {
    Imported imported;
    std::ifstream page(kSource + "/dormek/dormek.toml.5");
    const std::string example = page_example({std::istreambuf_iterator<char>(page), {}});
    ASSERT_NE(example.find("[[menu.selection]]"), std::string::npos) << example;
    imported.tree.file("page.toml", example);
    import_into(imported, imported.tree.path("page.toml"), "DORMEK.DAT");
    EXPECT_EQ(imported.status, 0) << imported.err << example;
}

}  // namespace
