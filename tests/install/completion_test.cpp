// Bash completion of dormek and dkv as a user's shell gives it: `cmake
// --install` of this build into a prefix of the test's own, then bash with
// bash-completion loaded, which finds the completion there by itself (as on
// the first Tab, through its loader) and is asked for the words of a
// command line, split as bash splits them. The files offered come from a
// directory of the test's own. Skipped where bash-completion is missing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "tests/install/program_run.h"

using namespace install_test;

namespace {

const fs::path kBashCompletion = "/usr/share/bash-completion/bash_completion";

// $1 the command, $2 the line up to the cursor. Bash makes each character
// of COMP_WORDBREAKS that matters here (=) a word of its own, and the
// completion function is called with the command, the word being completed
// and the word before it; the offered words come out one a line.
constexpr char kAsk[] = R"(source /usr/share/bash-completion/bash_completion
_completion_loader "$1"
spec=$(complete -p "$1") || { echo "no completion for $1 was loaded" >&2; exit 3; }
function=${spec#*-F }
function=${function%% *}
COMP_LINE=$2
COMP_POINT=${#2}
read -ra COMP_WORDS <<<"${2//=/ = }"
[[ $2 == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}"
)";

class Completion : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix_ = std::make_unique<TempDir>("install_test_completion");
        const ProgramRun install =
            run_program({{CMAKE_COMMAND_PATH, "--install", BUILD_DIR, "--prefix", prefix_->path.string()},
                         prefix_->path,
                         {}});
        ASSERT_EQ(install.status, 0) << install.out << install.err;
    }
    static void TearDownTestSuite() { prefix_.reset(); }
    void SetUp() override {
        if (!fs::exists(kBashCompletion)) GTEST_SKIP() << "bash-completion is not installed";
        ASSERT_TRUE(fs::is_directory(prefix_->path / "share/bash-completion/completions"));
        for (const char* file : {"DORMEK.DAT", "old.dat", "menus.toml", "notes.txt"}) write_file(work_.path / file, "");
        fs::create_directories(work_.path / "sub");
        write_file(script_.path / "ask.bash", kAsk);
    }

    struct Case {
        const char* line;           // up to the cursor
        std::set<std::string> words;  // offered there
    };
    void expect_offered(std::initializer_list<Case> cases) const {
        for (const Case& c : cases) EXPECT_EQ(offered(c.line), c.words) << "\"" << c.line << "\"";
    }

    // The words offered for `line`, sorted.
    std::set<std::string> offered(const std::string& line) const {
        const std::string command = line.substr(0, line.find(' '));
        // The installed completion only, where bash-completion looks for a
        // prefix's: XDG_DATA_DIRS (/usr/share for the package), and a HOME
        // of nothing so that no completion of the user's is found first.
        const ProgramRun run =
            run_program({{"/bin/bash", "--norc", "--noprofile", (script_.path / "ask.bash").string(), command, line},
                         work_.path,
                         {{"XDG_DATA_DIRS", (prefix_->path / "share").string()},
                          {"HOME", (work_.path / "sub").string()},
                          {"XDG_DATA_HOME", std::nullopt},
                          {"BASH_COMPLETION_USER_DIR", std::nullopt}}});
        EXPECT_EQ(run.status, 0) << run.err;
        std::set<std::string> words;
        std::stringstream lines(run.out);
        for (std::string word; std::getline(lines, word);)
            if (!word.empty()) words.insert(word);
        return words;
    }

    static std::unique_ptr<TempDir> prefix_;
    TempDir work_{"install_test_completion_work"};  // the files that may be offered
    TempDir script_{"install_test_completion_script"};
};

std::unique_ptr<TempDir> Completion::prefix_;

using Words = std::set<std::string>;

TEST_F(Completion, OffersTheCommandsOptionsAndFilesOfDormek) {
    const Words menu_files{"DORMEK.DAT", "old.dat", "sub"};
    const Words every_file{"DORMEK.DAT", "old.dat", "menus.toml", "notes.txt", "sub"};
    expect_offered({
        {"dormek ", {"check", "edit", "export", "import"}},
        {"dormek ex", {"export"}},
        {"dormek -", {"-h", "--help", "-V", "--version", "-o", "--output"}},
        {"dormek --o", {"--output"}},
        // -o belongs to export alone.
        {"dormek check -", {"-h", "--help", "-V", "--version"}},
        {"dormek export ", menu_files},
        {"dormek edit ", menu_files},
        {"dormek check ", menu_files},
        {"dormek export -o ", every_file},
        {"dormek export --output=", every_file},
        {"dormek export --output=n", {"notes.txt"}},
        {"dormek import ", {"menus.toml", "sub"}},
        {"dormek import menus.toml ", menu_files},
        // -o's file name is not the command; options may come first.
        {"dormek -o out.toml export ", menu_files},
        // Past the last argument, after an unknown command, after --help.
        {"dormek import menus.toml DORMEK.DAT ", {}},
        {"dormek check DORMEK.DAT ", {}},
        {"dormek frob ", {}},
        {"dormek --help ", {}},
    });
}

TEST_F(Completion, OffersDkvsOptionsInFrontOfItsArgumentsOnly) {
    expect_offered({
        {"dkv -", {"-h", "--help", "-V", "--version"}},
        {"dkv --v", {"--version"}},
        {"dkv ", {}},
        {"dkv 3 -", {}},
    });
}

}  // namespace
