// The floors of the menu program's folders, read from the sources
// themselves: every `#include "menu/..."` and `#include "pc/..."` line of
// every file under menu/ must name a folder that its own folder may depend
// on (the table below, bottom floor first), and the folders must not depend
// on each other in a circle. A file may always include its own folder, and
// every folder the PC layer (pc/). A new folder under menu/ fails until it
// is given its place in the table.
//
// The checks themselves are tried first on includes made up here, so that a
// rule that could never fail would show; then on the tree at SOURCE_DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using FolderRules = std::map<std::string, std::set<std::string>>;

// What each folder of menu/ may include besides itself and pc/, bottom to
// top: the program-wide values, the menu file, the screen toolkit, the
// features (launch and status on their own, the menu screen over launch's
// clock and blanker, setup over them all), and the program's top.
const FolderRules kAllowed = {
    {"state", {}},
    {"data", {"state"}},
    {"screen", {"data", "state"}},
    {"launch", {"screen", "data", "state"}},
    {"status", {"screen", "data", "state"}},
    {"view", {"launch", "screen", "data", "state"}},
    {"setup", {"view", "launch", "status", "screen", "data", "state"}},
    {"runtime", {"setup", "view", "launch", "status", "screen", "data", "state"}},
};

// Files allowed to break the table, each with the reason. None: a file
// that needs a floor above it is in the wrong folder.
const std::set<std::string> kExempt = {};

struct Include {
    std::string file;    // "menu/launch/run_selection.cpp"
    std::string target;  // "menu/screen/video.h" or "pc/cpu.h"
};

// "menu/launch/x.cpp" -> "launch"; "pc/cpu.h" -> "pc"; none for anything else.
std::optional<std::string> folder_of(const std::string& path) {
    if (path.rfind("pc/", 0) == 0) return "pc";
    if (path.rfind("menu/", 0) != 0) return std::nullopt;
    const std::size_t end = path.find('/', 5);
    if (end == std::string::npos) return std::nullopt;
    return path.substr(5, end - 5);
}

// One line per include that the table forbids, naming the file and what it
// includes; exempt files are skipped.
std::vector<std::string> broken_rules(const std::vector<Include>& includes, const FolderRules& allowed,
                                      const std::set<std::string>& exempt) {
    std::vector<std::string> broken;
    for (const Include& i : includes) {
        if (exempt.count(i.file) != 0) continue;
        const auto from = folder_of(i.file);
        const auto to = folder_of(i.target);
        if (!from || !to || *to == "pc" || *to == *from) continue;
        const auto rules = allowed.find(*from);
        if (rules == allowed.end()) {
            broken.push_back(i.file + ": its folder menu/" + *from + "/ has no place in the table");
            continue;
        }
        if (rules->second.count(*to) == 0)
            broken.push_back(i.file + " includes " + i.target + " (menu/" + *from + "/ may not include menu/" + *to +
                             "/)");
    }
    return broken;
}

// The folder graph that the includes make (pc/ and a folder's own includes
// left out), exempt files skipped.
std::map<std::string, std::set<std::string>> folder_graph(const std::vector<Include>& includes,
                                                          const std::set<std::string>& exempt) {
    std::map<std::string, std::set<std::string>> graph;
    for (const Include& i : includes) {
        if (exempt.count(i.file) != 0) continue;
        const auto from = folder_of(i.file);
        const auto to = folder_of(i.target);
        if (!from || !to || *to == "pc" || *to == *from) continue;
        graph[*from].insert(*to);
    }
    return graph;
}

// A circle in the graph as "a -> b -> a", or empty when there is none.
std::string find_cycle(const std::map<std::string, std::set<std::string>>& graph) {
    enum class Mark { kUnseen, kOnPath, kDone };
    std::map<std::string, Mark> mark;
    std::vector<std::string> path;
    std::string cycle;
    auto visit = [&](auto&& self, const std::string& node) -> bool {
        mark[node] = Mark::kOnPath;
        path.push_back(node);
        const auto edges = graph.find(node);
        if (edges != graph.end()) {
            for (const std::string& next : edges->second) {
                if (mark[next] == Mark::kOnPath) {
                    const auto start = std::find(path.begin(), path.end(), next);
                    for (auto it = start; it != path.end(); ++it) cycle += *it + " -> ";
                    cycle += next;
                    return true;
                }
                if (mark[next] == Mark::kUnseen && self(self, next)) return true;
            }
        }
        path.pop_back();
        mark[node] = Mark::kDone;
        return false;
    };
    for (const auto& [node, edges] : graph)
        if (mark[node] == Mark::kUnseen && visit(visit, node)) return cycle;
    return "";
}

// Every include of the menu/ and pc/ folders in every file under menu/, by
// paths relative to the source tree.
std::vector<Include> includes_under_menu(const fs::path& source) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*"((menu|pc)/[^"]+)\")");
    std::vector<Include> includes;
    for (const auto& entry : fs::recursive_directory_iterator(source / "menu")) {
        if (!entry.is_regular_file()) continue;
        const std::string extension = entry.path().extension().string();
        if (extension != ".h" && extension != ".cpp") continue;
        const std::string file = fs::relative(entry.path(), source).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line))
            if (std::regex_search(line, m, kInclude)) includes.push_back({file, m[1].str()});
    }
    return includes;
}

const std::vector<Include>& tree_includes() {
    static const std::vector<Include> includes = includes_under_menu(SOURCE_DIR);
    return includes;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

// ---------------------------------------------------------------------------
// The checks on includes made up here

TEST(LayeringRules, AnIncludeOfAFolderAboveIsNamedWithItsFile) {
    struct Case {
        const char* what;
        Include include;
        bool broken;
    };
    const Case cases[] = {
        {"the folder's own", {"menu/screen/form.cpp", "menu/screen/video.h"}, false},
        {"the PC layer", {"menu/state/handoff.cpp", "pc/dos_memory.h"}, false},
        {"a floor below", {"menu/screen/form.cpp", "menu/data/text_fields.h"}, false},
        {"a feature the table lets it use", {"menu/view/menu_screen.cpp", "menu/launch/screen_blanker.h"}, false},
        {"the top includes everything", {"menu/runtime/startup.cpp", "menu/setup/setup_menu.h"}, false},
        {"state includes data", {"menu/state/handoff.cpp", "menu/data/text_fields.h"}, true},
        {"screen includes a feature", {"menu/screen/form.cpp", "menu/setup/setup_menu.h"}, true},
        {"a feature includes the top", {"menu/launch/dos_shell.cpp", "menu/runtime/startup.h"}, true},
        {"launch includes view", {"menu/launch/screen_blanker.cpp", "menu/view/menu_screen.h"}, true},
        {"launch includes status", {"menu/launch/run_selection.cpp", "menu/status/system_status.h"}, true},
        {"a folder without a place", {"menu/extra/thing.cpp", "menu/data/selection.h"}, true},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> broken = broken_rules({c.include}, kAllowed, {});
        ASSERT_EQ(broken.size(), c.broken ? 1u : 0u) << c.what << "\n" << joined(broken);
        if (c.broken) {
            EXPECT_NE(broken[0].find(c.include.file), std::string::npos) << c.what;
        }
    }
    // The same include from an exempt file is let through.
    EXPECT_TRUE(broken_rules({{"menu/data/x.cpp", "menu/screen/video.h"}}, kAllowed, {"menu/data/x.cpp"}).empty());
}

TEST(LayeringRules, ACircleOfFoldersIsFoundAndShown) {
    const std::vector<Include> circle = {{"menu/launch/a.cpp", "menu/view/b.h"},
                                         {"menu/view/b.cpp", "menu/setup/c.h"},
                                         {"menu/setup/c.cpp", "menu/launch/a.h"},
                                         {"menu/setup/c.cpp", "pc/cpu.h"}};
    const std::string cycle = find_cycle(folder_graph(circle, {}));
    EXPECT_FALSE(cycle.empty());
    for (const char* folder : {"launch", "view", "setup"}) EXPECT_NE(cycle.find(folder), std::string::npos) << cycle;
    // Without the edge back down there is no circle, and the exempt file's
    // edge counts for nothing.
    EXPECT_EQ(find_cycle(folder_graph({circle[0], circle[1]}, {})), "");
    EXPECT_EQ(find_cycle(folder_graph(circle, {"menu/setup/c.cpp"})), "");
}

TEST(LayeringRules, TheTableItselfHasNoCircle) {
    EXPECT_EQ(find_cycle(kAllowed), "");
}

// ---------------------------------------------------------------------------
// The tree

TEST(MenuLayering, TheScanSeesEveryFolderOfTheTable) {
    // A wrong SOURCE_DIR, or a scan that reads nothing, would let every
    // other check here pass on no includes at all.
    std::set<std::string> seen;
    for (const Include& i : tree_includes()) {
        if (const auto folder = folder_of(i.file)) seen.insert(*folder);
    }
    for (const auto& [folder, rules] : kAllowed)
        EXPECT_EQ(seen.count(folder), 1u) << "no include read under menu/" << folder << "/ in " << SOURCE_DIR;
    EXPECT_GT(tree_includes().size(), 200u);
}

TEST(MenuLayering, EveryFolderIncludesOnlyItsOwnFloorAndTheFloorsBelow) {
    const std::vector<std::string> broken = broken_rules(tree_includes(), kAllowed, kExempt);
    EXPECT_TRUE(broken.empty()) << "includes against the floors of menu/:\n" << joined(broken);
}

TEST(MenuLayering, TheFoldersDependOnEachOtherWithoutACircle) {
    const std::string cycle = find_cycle(folder_graph(tree_includes(), kExempt));
    EXPECT_EQ(cycle, "") << "menu/'s folders include each other in a circle";
}

TEST(MenuLayering, EveryExemptionIsStillNeeded) {
    // An exempt file that keeps to the table has no business in the list:
    // taking it out keeps the check whole.
    for (const std::string& file : kExempt) {
        std::vector<Include> own;
        for (const Include& i : tree_includes())
            if (i.file == file) own.push_back(i);
        EXPECT_FALSE(own.empty()) << file << " is exempt but has no includes (or is gone)";
        EXPECT_FALSE(broken_rules(own, kAllowed, {}).empty())
            << file << " now keeps to the floors: remove it from kExempt";
    }
}

}  // namespace
