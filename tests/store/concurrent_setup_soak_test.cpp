// Many stations changing one DORMEK.DAT at once: forked processes, each its
// own scripted machine started as the menu program starts (DKVBAT naming its
// own batch file and the shared data file, start_up reading the header and
// the first menu), all in one directory, make random setup changes by keys
// for a while. Between actions a station sometimes looks at the file as the
// idle menu does and reads it again, and sometimes does not, so that changes
// are made from stale copies and refused. Each pauses a little between
// actions, as a user does, so that the stations' commits come between each
// other's. One station will not wait for the lock at all, so that "in use
// elsewhere" is met too.
//
// Only additions are made (selections, sub-menus, the blanking minutes, the
// banner): no deletion, zap or swap, so every acknowledged change must still
// be in the file at the end, and every refused one must be nowhere, whatever
// the order the stations ran in. An action is acknowledged when it ran to
// its end with no box from the store (the boxes pass through the program's
// hook, which records them and shows them as ever; a key in the script
// answers them). Afterwards dormek check must find the file clean, each
// acknowledged selection must be in the menu it was added to and only
// there, each acknowledged sub-menu must exist with its link and its way
// back, and the shared settings must hold a value some acknowledged change
// wrote: with concurrent writers that, not the last one in any order, is the
// clean invariant. The log must have one line per acknowledged sub-menu and
// configuration save and none for a refused one, every line whole.
//
// Sizes are the constants below; DORMEK_SOAK_PROCESSES, DORMEK_SOAK_ACTIONS
// and DORMEK_SOAK_SEED change them for a longer run or a replay (the seed
// fixes what each station tries; how the stations interleave is the host's).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dormek/commands.h"
#include "menu/data/menu_file.h"
#include "menu/data/selection.h"
#include "menu/data/text_fields.h"
#include "menu/runtime/startup.h"
#include "menu/screen/keyboard.h"
#include "menu/setup/banner_title_fill.h"
#include "menu/setup/menu_structure.h"
#include "menu/setup/selection_editor.h"
#include "menu/setup/system_configuration.h"
#include "menu/state/working_settings.h"
#include "menu/view/menu_screen.h"
#include "tests/menu/setup/fixtures/setup_machine.h"
#include "tests/support/memory_streams.h"

namespace {

using namespace setup_test;

// Small enough for every CI run (well under a second here), big enough that
// the stations' changes overlap.
constexpr int kProcesses = 6;
constexpr int kActionsEach = 40;
// New sub-menus stop here, well below the 255 a file may hold, so that a
// long run does not end in refusals of another kind.
constexpr int kMenuCeiling = 200;
// The longest pause a station makes between two actions, as a user would.
constexpr unsigned kThinkMicroseconds = 2000;
// A station that has not ended by then is hung (on a lock, in a loop): it
// is stopped and the soak fails, rather than waiting for ctest's timeout.
constexpr unsigned kWatchdogSeconds = 300;

constexpr const char* kReturnEntry = "- Return To Previous Menu";
constexpr const char* kInitialBanner = "Soak start";
constexpr int kInitialMenus = 2;
constexpr char kChangedBox[] = "The menu was changed elsewhere; nothing was saved.";
constexpr char kBusyBox[] = "The menu file is in use elsewhere; nothing was saved.";

int from_environment(const char* name, int fallback) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return fallback;
    return std::atoi(value);
}

pc::BiosKey ch(char c) { return pc::key_for_character(static_cast<std::uint8_t>(c)); }
pc::ScriptedBackend& script() { return pc::scripted(); }

enum class Kind { Add, SubMenu, Configuration, Banner };
const char* kind_name(Kind k) {
    switch (k) {
        case Kind::Add: return "add";
        case Kind::SubMenu: return "sub";
        case Kind::Configuration: return "config";
        case Kind::Banner: return "banner";
    }
    return "?";
}
enum class Outcome { Acknowledged, Changed, InUse };
const char* outcome_name(Outcome o) {
    switch (o) {
        case Outcome::Acknowledged: return "ack";
        case Outcome::Changed: return "changed";
        case Outcome::InUse: return "busy";
    }
    return "?";
}

// One action a station tried, as it reports it to the parent: one line of
// tab-separated fields in its own file (texts hold no tab).
struct Attempt {
    int process = 0;
    int number = 0;
    Kind kind = Kind::Add;
    int menu = 0;           // the menu it was made on (the parent of a sub-menu)
    std::string text;       // description or banner
    std::string title;      // a sub-menu's title; a selection's file name
    int value = 0;          // the blanking minutes
    Outcome outcome = Outcome::Acknowledged;
};

std::string report_line(const Attempt& a) {
    std::ostringstream line;
    line << kind_name(a.kind) << '\t' << a.process << '\t' << a.number << '\t' << a.menu << '\t' << a.text << '\t'
         << a.title << '\t' << a.value << '\t' << outcome_name(a.outcome);
    return line.str();
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', from);
        parts.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) return parts;
        from = tab + 1;
    }
}

// What a station reported: its attempts, how often it read the file again
// between actions, and whatever it found wrong on its side.
struct StationReport {
    std::vector<Attempt> attempts;
    int rereads = 0;
    // Actions begun from a copy that was no longer the file's: acknowledged
    // (the store merged them, or they touched nothing that had changed) and
    // refused.
    int stale_acknowledged = 0, stale_refused = 0;
    std::vector<std::string> anomalies;
    bool finished = false;
};

std::string report_name(int process) { return "P" + std::to_string(process) + ".soak"; }

StationReport read_report(int process) {
    StationReport r;
    std::ifstream in(report_name(process));
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = split_tabs(line);
        if (f[0] == "anomaly") {
            r.anomalies.push_back(f.size() > 1 ? f[1] : "");
        } else if (f[0] == "rereads" && f.size() == 2) {
            r.rereads = std::atoi(f[1].c_str());
        } else if (f[0] == "stale" && f.size() == 3) {
            r.stale_acknowledged = std::atoi(f[1].c_str());
            r.stale_refused = std::atoi(f[2].c_str());
        } else if (f[0] == "finished") {
            r.finished = true;
        } else if (f.size() == 8) {
            Attempt a;
            a.kind = f[0] == "add" ? Kind::Add : f[0] == "sub" ? Kind::SubMenu : f[0] == "config" ? Kind::Configuration
                                                                                                  : Kind::Banner;
            a.process = std::atoi(f[1].c_str());
            a.number = std::atoi(f[2].c_str());
            a.menu = std::atoi(f[3].c_str());
            a.text = f[4];
            a.title = f[5];
            a.value = std::atoi(f[6].c_str());
            a.outcome = f[7] == "ack" ? Outcome::Acknowledged : f[7] == "busy" ? Outcome::InUse : Outcome::Changed;
            r.attempts.push_back(a);
        } else {
            r.anomalies.push_back("unreadable report line: " + line);
        }
    }
    return r;
}

// ------------------------------------------------------------- a station

// The store's boxes as the station's user saw them: the program's own hook
// draws each, and its texts are kept for telling what the action came to.
void (*g_program_box)(const char*, bool) = nullptr;
std::vector<std::string> g_boxes;
void recording_box(const char* text, bool beep) {
    g_boxes.emplace_back(text);
    if (g_program_box != nullptr) g_program_box(text, beep);
}

class Station {
public:
    Station(int process, std::uint64_t seed, std::FILE* report)
        : process_(process), rng_(seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(process) + 1),
          report_(report) {}

    // Starts the menu program on this machine: the header and the first
    // menu as start-up reads them, the batch and log names from DKVBAT.
    bool start() {
        char program[] = "DORMEK.OVL";
        char* argv[] = {program, nullptr};
        try {
            start_up(1, argv);
        } catch (const pc::ProgramExit& e) {
            anomaly("start-up ended with " + std::to_string(e.status));
            return false;
        } catch (const pc::ScriptExhausted&) {
            anomaly("start-up waited for a key: " + pc::screen_text());
            return false;
        }
        g_program_box = menu_file_hooks.error_box;
        menu_file_hooks.error_box = recording_box;
        if (process_ == 0) menu_file_state.lock_wait = std::chrono::milliseconds(0);
        return true;
    }

    // One action; false when the station cannot go on (its state is no
    // longer the program's as a user would have left it).
    bool act(int number) {
        if (rng_() % 3 == 0 && !notice()) return false;
        Attempt a;
        a.process = process_;
        a.number = number;
        const unsigned roll = rng_() % 8;
        a.kind = roll < 4 ? Kind::Add : roll < 6 ? Kind::SubMenu : roll == 6 ? Kind::Configuration : Kind::Banner;
        if (a.kind == Kind::SubMenu && menu_header.menu_count >= kMenuCeiling) a.kind = Kind::Add;
        if (a.kind == Kind::Add || a.kind == Kind::SubMenu) {
            // Sometimes to another menu first, and always when this one is
            // full: half the time the first menu this station has not seen
            // full, where every station crowds, else any. A station that
            // finds no room changes a setting instead.
            bool room = has_room();
            for (int tries = 0; (!room || (tries == 0 && rng_() % 4 == 0)) && tries < 5; ++tries) {
                const auto target = static_cast<std::int16_t>(rng_() % 2 == 0 ? first_with_room() : any_menu());
                if (!quietly([target] { return open_menu(target) == 0; }, "opening a menu")) return false;
                room = has_room();
            }
            if (!room) a.kind = Kind::Configuration;
        }
        a.menu = current_menu.menu_number;
        const std::string p = std::to_string(process_), n = std::to_string(number);
        const bool sort = rng_() % 4 == 0;
        void (*routine)() = nullptr;
        switch (a.kind) {
            case Kind::Add:
                a.text = "P" + p + " add " + n;
                a.title = "P" + p + "A" + n + ".EXE";
                script().type(a.text).key(keys::kEnter).type(a.title).key(keys::kCtrlEnter).key(ch(sort ? 'Y' : 'N'));
                routine = add_selection;
                break;
            case Kind::SubMenu:
                a.text = "P" + p + " sub " + n;
                a.title = "P" + p + " SUB " + n;
                // The file grows by a record when it has no free one.
                if (menu_header.record_count <= menu_header.menu_count) script().key(keys::kEnter);
                script().type(a.text).key(keys::kEnter).type(a.title).key(keys::kCtrlEnter).key(ch(sort ? 'Y' : 'N'));
                routine = create_sub_menu;
                break;
            case Kind::Configuration: {
                a.value = 1 + static_cast<int>(rng_() % 99);
                char minutes[3];
                std::snprintf(minutes, sizeof minutes, "%02d", a.value);
                // The mouse's field kept, two digits over the blanking's, save.
                script().key(keys::kEnter).type(minutes).key(keys::kEnter).key(keys::kCtrlEnter);
                routine = [] { system_configuration(); };
                break;
            }
            case Kind::Banner:
                a.text = "P" + p + " banner " + n;
                script().key(keys::kCtrlEnd).type(a.text).key(keys::kEnter);
                routine = edit_billboard;
                break;
        }
        // The key that answers a box, should one come.
        script().key(keys::kEnter);
        // Made from a copy someone else has changed since: what the store
        // must refuse or merge.
        const bool stale = menu_file_changed();

        g_boxes.clear();
        menu_file_state.read_again = false;
        script().clear_tones();
        try {
            routine();
        } catch (const pc::ScriptExhausted&) {
            anomaly(std::string(kind_name(a.kind)) + " " + a.text + " waited for a key: " + pc::screen_text());
            return false;
        } catch (const pc::ProgramExit& e) {
            anomaly(std::string(kind_name(a.kind)) + " " + a.text + " ended the program with " +
                    std::to_string(e.status));
            return false;
        }
        const int unread = keys_left();
        if (g_boxes.empty()) {
            if (unread != 1) {
                anomaly(std::string(kind_name(a.kind)) + " " + a.text + ": a box that is not the store's took the key");
                return false;
            }
            if (menu_file_state.read_again) anomaly(a.text + ": read again without a box");
            a.outcome = Outcome::Acknowledged;
        } else {
            if (g_boxes.size() != 1 || unread != 0 || !menu_file_state.read_again) {
                std::string said;
                for (const std::string& b : g_boxes) said += " [" + b + "]";
                anomaly(std::string(kind_name(a.kind)) + " " + a.text + ": boxes" + said + ", keys left " +
                        std::to_string(unread) + ", read again " + (menu_file_state.read_again ? "yes" : "no"));
                return false;
            }
            if (g_boxes[0] == kChangedBox)
                a.outcome = Outcome::Changed;
            else if (g_boxes[0] == kBusyBox)
                a.outcome = Outcome::InUse;
            else {
                anomaly(std::string(kind_name(a.kind)) + " " + a.text + " failed: " + g_boxes[0]);
                return false;
            }
        }
        if (stale) ++(a.outcome == Outcome::Acknowledged ? stale_acknowledged_ : stale_refused_);
        put(report_line(a));
        return true;
    }

    // The user's pause between two actions. Without one, a station that has
    // just committed takes the lock again before the others' next try (a
    // waiting writer looks again every 10 ms), and the stations would take
    // turns in bursts instead of changing the file in between each other.
    // Nothing is measured by it: no outcome is expected from its length.
    void think() { std::this_thread::sleep_for(std::chrono::microseconds(rng_() % kThinkMicroseconds)); }

    void finish() {
        put("rereads\t" + std::to_string(rereads_));
        put("stale\t" + std::to_string(stale_acknowledged_) + "\t" + std::to_string(stale_refused_));
        put("finished");
    }

private:
    // The idle menu's look at the file, and the read after a change seen.
    bool notice() {
        return quietly(
            [this] {
                if (!menu_file_changed()) return true;
                bool changed = false;
                if (reread_menu_file(&changed) != 0) return false;
                ++rereads_;
                if (changed) draw_menu_screen();
                return true;
            },
            "reading the file again");
    }

    // Something the menu does between actions, which shows no box.
    template <class F>
    bool quietly(F&& f, const char* what) {
        g_boxes.clear();
        try {
            if (!f()) {
                anomaly(std::string(what) + " failed");
                return false;
            }
        } catch (const pc::ScriptExhausted&) {
            anomaly(std::string(what) + " waited for a key: " + pc::screen_text());
            return false;
        } catch (const pc::ProgramExit& e) {
            anomaly(std::string(what) + " ended the program with " + std::to_string(e.status));
            return false;
        }
        if (!g_boxes.empty()) {
            anomaly(std::string(what) + " showed " + g_boxes[0]);
            return false;
        }
        return true;
    }

    // How many keys of the script nobody read (the answer to a box that did
    // not come), read now as a user's stray key at the menu would be.
    static int keys_left() {
        int keys = 0;
        try {
            for (int polls = 0; polls < 16; ++polls) {
                std::uint16_t code = 0;
                if (get_key(code) != -1) ++keys;
            }
        } catch (const pc::ScriptExhausted&) {
            return keys;
        }
        return -1;
    }

    // One line of the report: a screen's rows of blanks come down to one.
    void anomaly(const std::string& text) {
        std::string flat;
        for (char c : text) {
            if (c == '\t' || c == '\n') c = ' ';
            if (c == ' ' && !flat.empty() && flat.back() == ' ') continue;
            flat += c;
        }
        put("anomaly\t" + flat);
    }
    void put(const std::string& line) {
        std::fprintf(report_, "%s\n", line.c_str());
        std::fflush(report_);
    }

    bool has_room() {
        if (current_menu.selection_count < kMaxSelections) return true;
        full_.insert(current_menu.menu_number);
        return false;
    }
    int first_with_room() const {
        for (int m = 0; m < menu_header.menu_count; ++m)
            if (full_.count(m) == 0) return m;
        return any_menu();
    }
    int any_menu() const { return static_cast<int>(rng_() % static_cast<unsigned>(menu_header.menu_count)); }

    int process_;
    mutable std::mt19937_64 rng_;
    std::FILE* report_;
    std::set<int> full_;  // the menus this station has found full (they stay so: nothing is deleted)
    int rereads_ = 0;
    int stale_acknowledged_ = 0, stale_refused_ = 0;
};

// ------------------------------------------------------------- the soak

MenuRecord numbered(int n, const char* title) {
    MenuRecord m = default_main_menu(false);
    set_text(m.title, title);
    m.menu_number = static_cast<std::int16_t>(n);
    return m;
}

Selection link_to(const char* description, int target) {
    Selection s;
    set_text(s.description, description);
    set_text(s.file_name, std::to_string(target));
    s.kind = SubMenu;
    return s;
}

// The file the stations start from: the main menu (the status screen and a
// link) and one sub-menu, extended logging on, no blanking.
std::string initial_file() {
    MenuFileHeader header = default_menu_header();
    header.record_count = kInitialMenus;
    header.menu_count = kInitialMenus;
    header.blank_minutes = 0;
    header.extended_log = 0xFFFF;
    set_text(header.billboard, kInitialBanner);
    MenuRecord main = numbered(0, " MAIN ");
    put_selection(main, 1, link_to("Shared", 1));
    main.selection_count = 2;
    MenuRecord shared = numbered(1, " SHARED ");
    put_selection(shared, 0, link_to(kReturnEntry, 0));
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.append(reinterpret_cast<const char*>(&main), sizeof main);
    bytes.append(reinterpret_cast<const char*>(&shared), sizeof shared);
    return bytes;
}

struct CheckResult {
    int status = 0;
    std::string said;
};
CheckResult dormek_check() {
    test_support::MemoryOut out, err;
    CheckResult r;
    r.status = check_command("DORMEK.DAT", {stdin, out.file(), err.file()});
    r.said = out.text() + err.text();
    return r;
}

// Where each description stands in the file: (menu, selection) pairs.
struct Place {
    int menu;
    int index;
};

// A line of the log as write_log makes it: "MM/DD/YY  HH:MM:SS  " and the
// message, CR LF.
bool whole_log_line(const std::string& line) {
    if (line.size() < 22 || line.back() != '\r') return false;
    const char* shape = "99/99/99  99:99:99  ";
    for (std::size_t i = 0; i < 20; ++i) {
        if (shape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i]) return false;
    }
    return line.compare(20, 3, "-> ") == 0 || line[20] == '<';
}

class ConcurrentSetupSoak : public SetupMachine {
protected:
    // A forked station: its own machine, started on the shared file once the
    // parent says go, then its actions; it reports in its file and ends
    // with no clean-up of the parent's.
    [[noreturn]] static void station(int process, std::uint64_t seed, int actions, int ready_fd, int go_fd) {
        ::alarm(kWatchdogSeconds);
        std::FILE* report = std::fopen(report_name(process).c_str(), "w");
        if (report == nullptr) ::_exit(3);
        const std::string here = std::filesystem::current_path().string();
        ::setenv("DKVBAT", ("P" + std::to_string(process) + ";DORMEK").c_str(), 1);
        ::setenv("PATH", here.c_str(), 1);
        boot();
        Station s(process, seed, report);
        const bool started = s.start();
        const char ready = started ? 'R' : 'F';
        if (::write(ready_fd, &ready, 1) != 1) ::_exit(3);
        char go = 0;
        while (::read(go_fd, &go, 1) > 0) {
        }  // the parent closes it when every station has started
        bool going = started;
        for (int i = 0; going && i < actions; ++i) {
            s.think();
            going = s.act(i);
        }
        s.finish();
        std::fclose(report);
        ::_exit(going ? 0 : 1);
    }
};

TEST_F(ConcurrentSetupSoak, EveryAcknowledgedChangeOfManyStationsIsInTheFileAndNothingElse) {
    const int processes = from_environment("DORMEK_SOAK_PROCESSES", kProcesses);
    const int actions = from_environment("DORMEK_SOAK_ACTIONS", kActionsEach);
    const char* seed_text = std::getenv("DORMEK_SOAK_SEED");
    const std::uint64_t seed =
        seed_text != nullptr && *seed_text != '\0' ? std::strtoull(seed_text, nullptr, 10) : std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(processes) + " stations x " +
                 std::to_string(actions) + " actions (DORMEK_SOAK_SEED=" + std::to_string(seed) + " replays it)");
    ASSERT_GE(processes, 2);
    ASSERT_GE(actions, 1);

    {
        std::ofstream out("DORMEK.DAT", std::ios::binary);
        const std::string bytes = initial_file();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const CheckResult before = dormek_check();
    ASSERT_EQ(before.status, 0) << "the soak's own starting file is not clean:\n" << before.said;

    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            station(p, seed, actions, ready[1], go[0]);
        }
        children.push_back(child);
    }
    ::close(ready[1]);
    ::close(go[0]);
    int started = 0;
    for (int p = 0; p < processes; ++p) {
        char c = 0;
        if (::read(ready[0], &c, 1) == 1 && c == 'R') ++started;
    }
    ::close(go[1]);  // go
    ::close(ready[0]);
    for (std::size_t p = 0; p < children.size(); ++p) {
        int status = 0;
        ASSERT_EQ(::waitpid(children[p], &status, 0), children[p]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "station " << p << " ended with "
            << (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                  : "signal " + std::to_string(WTERMSIG(status)) +
                                        (WTERMSIG(status) == SIGALRM ? " (hung: the watchdog stopped it)" : ""));
    }
    EXPECT_EQ(started, processes) << "not every station started";

    // What the stations say they did.
    std::vector<Attempt> all;
    std::ostringstream summary;
    int acknowledged = 0, changed = 0, busy = 0;
    summary << "soak: seed " << seed << ", " << processes << " stations x " << actions << " actions\n";
    for (int p = 0; p < processes; ++p) {
        const StationReport r = read_report(p);
        for (const std::string& a : r.anomalies) ADD_FAILURE() << "station " << p << ": " << a;
        EXPECT_TRUE(r.finished) << "station " << p << " did not finish its report";
        int ack = 0, told_changed = 0, told_busy = 0;
        for (const Attempt& a : r.attempts) {
            (a.outcome == Outcome::Acknowledged ? ack : a.outcome == Outcome::Changed ? told_changed : told_busy)++;
            all.push_back(a);
        }
        EXPECT_GT(ack, 0) << "station " << p << " had no change acknowledged";
        summary << "  station " << p << (p == 0 ? " (no lock wait)" : "") << ": " << ack << " acknowledged, "
                << told_changed << " refused (changed elsewhere), " << told_busy << " refused (in use), " << r.rereads << " read again, " << r.stale_acknowledged + r.stale_refused
                << " begun from a stale copy (" << r.stale_acknowledged << " of them acknowledged)\n";
        acknowledged += ack;
        changed += told_changed;
        busy += told_busy;
    }
    summary << "  all: " << acknowledged << " acknowledged, " << changed + busy << " refused (" << changed
            << " changed elsewhere, " << busy << " in use)\n";
    if (changed + busy == 0) summary << "  no action was refused: this run saw no contention\n";
    std::cout << summary.str() << std::flush;
    RecordProperty("acknowledged", acknowledged);
    RecordProperty("refused", changed + busy);

    // The file, whole and clean.
    const CheckResult after = dormek_check();
    EXPECT_EQ(after.status, 0) << "dormek check:\n" << after.said;
    const std::string f = file();
    ASSERT_GE(f.size(), sizeof(MenuFileHeader));
    const MenuFileHeader h = header_in(f);
    int created = 0, configured = 0;
    for (const Attempt& a : all) {
        if (a.outcome != Outcome::Acknowledged) continue;
        created += a.kind == Kind::SubMenu;
        configured += a.kind == Kind::Configuration;
    }
    EXPECT_EQ(+h.menu_count, kInitialMenus + created) << "one menu more per acknowledged sub-menu, and no other";
    EXPECT_EQ(+h.record_count, +h.menu_count) << "a record appended by a refused sub-menu stayed";
    ASSERT_EQ(f.size(), sizeof(MenuFileHeader) + static_cast<std::size_t>(h.record_count) * sizeof(MenuRecord));

    std::vector<MenuRecord> menus;
    std::map<std::string, std::vector<Place>> places;
    for (int m = 0; m < h.record_count; ++m) {
        menus.push_back(record_in(f, m));
        const MenuRecord& r = menus.back();
        EXPECT_EQ(+r.menu_number, m) << "menu " << m;
        for (int i = 0; i < r.selection_count && i < kMaxSelections; ++i)
            places[field_text(r.description[i])].push_back({m, i});
    }

    std::set<std::string> made;  // every description the soak typed
    std::set<int> sub_menus;     // the menus an acknowledged sub-menu made
    std::set<std::string> banners;
    std::set<int> minutes;
    for (const Attempt& a : all) {
        SCOPED_TRACE(std::string(kind_name(a.kind)) + " \"" + a.text + "\" of station " + std::to_string(a.process) +
                     " on menu " + std::to_string(a.menu) + ": " + outcome_name(a.outcome));
        const bool ack = a.outcome == Outcome::Acknowledged;
        switch (a.kind) {
            case Kind::Add:
            case Kind::SubMenu: {
                made.insert(a.text);
                const auto it = places.find(a.text);
                const std::size_t found = it == places.end() ? 0 : it->second.size();
                if (!ack) {
                    EXPECT_EQ(found, 0u) << "a refused change is in the file";
                    if (a.kind == Kind::SubMenu) {
                        for (const MenuRecord& r : menus) EXPECT_NE(field_text(r.title), a.title) << "its menu was made";
                    }
                    break;
                }
                if (found != 1) {
                    ADD_FAILURE() << (found == 0 ? "an acknowledged change is missing" : "it is in the file twice");
                    break;
                }
                const Place at = it->second[0];
                EXPECT_EQ(at.menu, a.menu) << "it is on another menu";
                const MenuRecord& r = menus[static_cast<std::size_t>(at.menu)];
                if (a.kind == Kind::Add) {
                    EXPECT_EQ(+r.kind[at.index], +Direct);
                    EXPECT_EQ(field_text(r.file_name[at.index]), a.title);
                    break;
                }
                const int target = std::atoi(r.file_name[at.index]);
                if (r.kind[at.index] != SubMenu || target < kInitialMenus || target >= h.menu_count) {
                    ADD_FAILURE() << "its link (kind " << r.kind[at.index] << ", \"" << field_text(r.file_name[at.index])
                                  << "\") opens none of the new menus";
                    break;
                }
                EXPECT_TRUE(sub_menus.insert(target).second) << "two sub-menus link to menu " << target;
                const MenuRecord& sub = menus[static_cast<std::size_t>(target)];
                EXPECT_EQ(field_text(sub.title), a.title);
                int ways_back = 0;
                for (int i = 0; i < sub.selection_count && i < kMaxSelections; ++i)
                    if (field_text(sub.description[i]) == kReturnEntry && sub.kind[i] == SubMenu &&
                        std::atoi(sub.file_name[i]) == a.menu)
                        ++ways_back;
                EXPECT_EQ(ways_back, 1) << "menu " << target << " has no way back to " << a.menu;
                break;
            }
            case Kind::Configuration:
                if (ack) minutes.insert(a.value);
                break;
            case Kind::Banner:
                if (ack) banners.insert(a.text);
                break;
        }
    }
    EXPECT_EQ(static_cast<int>(sub_menus.size()), +h.menu_count - kInitialMenus) << "a menu no sub-menu made";

    // Nothing the soak typed stands in the file but what was acknowledged.
    for (const auto& [description, where] : places) {
        if (description.rfind("P", 0) != 0 || made.count(description) != 0) continue;
        EXPECT_EQ(description.find(" add "), std::string::npos) << "\"" << description << "\" was never made";
        EXPECT_EQ(description.find(" sub "), std::string::npos) << "\"" << description << "\" was never made";
    }

    // The shared settings: a value some acknowledged change wrote (the
    // starting value is one no station types), or the start's when none did.
    const std::string billboard = field_text(h.billboard);
    if (banners.empty())
        EXPECT_EQ(billboard, kInitialBanner);
    else
        EXPECT_EQ(banners.count(billboard), 1u) << "the banner \"" << billboard << "\" no acknowledged change wrote";
    if (minutes.empty())
        EXPECT_EQ(+h.blank_minutes, 0);
    else
        EXPECT_EQ(minutes.count(h.blank_minutes), 1u) << h.blank_minutes << " blanking minutes, which no "
                                                      << "acknowledged change wrote";
    EXPECT_EQ(+h.extended_log, 0xFFFF) << "a setting no station changed";
    EXPECT_EQ(std::string(h.editor_name), std::string(default_menu_header().editor_name));

    // The log: whole lines only, one for each acknowledged sub-menu and
    // configuration save, none for a refused one.
    std::istringstream log(read_file("DORMEK.LOG"));
    std::map<std::string, int> logged;
    std::string line;
    while (std::getline(log, line)) {
        EXPECT_TRUE(whole_log_line(line)) << "a torn log line: \"" << line << "\"";
        if (line.size() > 23) ++logged[line.substr(23, line.size() - 24)];
    }
    EXPECT_EQ(logged["Saved System Configuration Information"], configured);
    for (const Attempt& a : all) {
        const char* line = a.kind == Kind::SubMenu ? "Created A New Menu: "
                           : a.kind == Kind::Add   ? "Added Menu Entry: "
                                                   : nullptr;
        if (line == nullptr) continue;
        EXPECT_EQ(logged[line + a.text], a.outcome == Outcome::Acknowledged ? 1 : 0)
            << a.text << " (" << outcome_name(a.outcome) << ")";
    }
}

}  // namespace
