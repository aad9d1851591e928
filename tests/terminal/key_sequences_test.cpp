// Keys and pastes as terminals send them, read by whole programs in a
// pseudo-terminal behind libvterm. screen_probe (screen_probe.cpp) echoes
// each key event it reads; it is sent the sequences that terminals send for
// each form of each key, with every TERM the harness can give it (the
// decoding must not depend on the entry's list), and sequences that are no
// key of a PC's or no key at all, which must come to nothing: after each, a
// plain 'z' must be the very next event. The modes that make the terminal
// report Ctrl-Enter and mark pastes are asked for at the start and undone at
// every end and around a child, as the bytes the program wrote show. In the
// menu system started from dkv (dkv_system.h), Ctrl-Enter in each form a
// terminal sends saves the setup's Add form, a paste holding escapes and
// line ends is text in the form's field, and a paste at the setup list does
// nothing.
//
// Expected events are what get_key returns for the BIOS keystroke: kind 0
// and the character, or kind 1 and the scan code (IBM PC BIOS, INT 16h
// function 00h, written out as numbers).
#include <sys/types.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"
#include "tests/terminal/screen_probe_layout.h"

namespace {

using termtest::LaunchOptions;
using termtest::Millis;
using termtest::PtyTerminal;

constexpr Millis kProbeWait{5000};  // bounds each wait for the probe; nothing is timed

// ---------------------------------------------------------------- the probe

std::string event_text(unsigned n, int kind, unsigned code) {
    char text[80];
    std::snprintf(text, sizeof text, probe::kEventFormat, n, kind, code);
    return text;
}

int shown_event_number(const PtyTerminal& t) {
    unsigned n = 0;
    if (std::sscanf(t.row_text(probe::kEventRow).c_str(), "event %u:", &n) != 1) return -1;
    return static_cast<int>(n);
}

LaunchOptions probe_options(const std::string& term, std::vector<std::string> extra = {}, bool record = false) {
    LaunchOptions o;
    o.argv = {SCREEN_PROBE_PATH};
    for (auto& arg : extra) o.argv.push_back(std::move(arg));
    o.environment = {{"TERM", term}};
    o.record_output = record;
    return o;
}

::testing::AssertionResult probe_ready(PtyTerminal& t) {
    if (t.wait_until([&] { return t.row_text(probe::kEventRow) == event_text(0, -1, 0); }, Millis(10000))) {
        t.wait_quiet(Millis(100), kProbeWait);
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the probe did not draw its screen:\n" << t.screen_text();
}

// A key event as the probe shows it.
struct Event {
    int kind;
    unsigned code;
};
constexpr Event key(unsigned char scan, unsigned char character) {
    if (character == 0 || character == 3) return {1, character == 3 ? 3u : scan};
    return {0, character};
}
constexpr Event kNone{-1, 0};

struct SentCase {
    const char* what;
    std::string_view bytes;
    Event expected;  // kNone: no event at all
};

// Each form of each key, as terminals send it; then what makes no key.
constexpr SentCase kSentCases[] = {
    {"Up, CSI", "\033[A", key(0x48, 0)},
    {"Up, SS3", "\033OA", key(0x48, 0)},
    {"Shift-Up, xterm", "\033[1;2A", key(0x48, 0)},
    {"Shift-Up, rxvt", "\033[a", key(0x48, 0)},
    {"Down, CSI", "\033[B", key(0x50, 0)},
    {"Down, SS3", "\033OB", key(0x50, 0)},
    {"Right, CSI", "\033[C", key(0x4D, 0)},
    {"Right, SS3", "\033OC", key(0x4D, 0)},
    {"Left, CSI", "\033[D", key(0x4B, 0)},
    {"Left, SS3", "\033OD", key(0x4B, 0)},
    {"Ctrl-Left, xterm", "\033[1;5D", key(0x73, 0)},
    {"Ctrl-Left, rxvt", "\033Od", key(0x73, 0)},
    {"Ctrl-Right, xterm", "\033[1;5C", key(0x74, 0)},
    {"Ctrl-Right, rxvt", "\033Oc", key(0x74, 0)},
    {"Home, CSI H", "\033[H", key(0x47, 0)},
    {"Home, SS3 H", "\033OH", key(0x47, 0)},
    {"Home, vt220 (tmux with TERM=xterm-256color)", "\033[1~", key(0x47, 0)},
    {"Home, rxvt", "\033[7~", key(0x47, 0)},
    {"End, CSI F", "\033[F", key(0x4F, 0)},
    {"End, SS3 F", "\033OF", key(0x4F, 0)},
    {"End, vt220 (tmux with TERM=xterm-256color)", "\033[4~", key(0x4F, 0)},
    {"End, rxvt", "\033[8~", key(0x4F, 0)},
    {"Ctrl-Home, xterm", "\033[1;5H", key(0x77, 0)},
    {"Ctrl-Home, vt220 with xterm's modifier", "\033[1;5~", key(0x77, 0)},
    {"Ctrl-Home, rxvt", "\033[7^", key(0x77, 0)},
    {"Ctrl-End, xterm", "\033[1;5F", key(0x75, 0)},
    {"Ctrl-End, rxvt", "\033[8^", key(0x75, 0)},
    {"Ins", "\033[2~", key(0x52, 0)},
    {"Del", "\033[3~", key(0x53, 0)},
    {"PgUp", "\033[5~", key(0x49, 0)},
    {"PgDn", "\033[6~", key(0x51, 0)},
    {"Ctrl-PgUp", "\033[5;5~", key(0x84, 0)},
    {"Ctrl-PgDn, rxvt", "\033[6^", key(0x76, 0)},
    {"F1, SS3", "\033OP", key(0x3B, 0)},
    {"F1, vt220", "\033[11~", key(0x3B, 0)},
    {"F1, Linux console", "\033[[A", key(0x3B, 0)},
    {"F2, SS3", "\033OQ", key(0x3C, 0)},
    {"F2, vt220", "\033[12~", key(0x3C, 0)},
    {"F2, Linux console", "\033[[B", key(0x3C, 0)},
    {"F3, SS3", "\033OR", key(0x3D, 0)},
    {"F3, vt220", "\033[13~", key(0x3D, 0)},
    {"F3, Linux console", "\033[[C", key(0x3D, 0)},
    {"F4, SS3", "\033OS", key(0x3E, 0)},
    {"F4, vt220", "\033[14~", key(0x3E, 0)},
    {"F4, Linux console", "\033[[D", key(0x3E, 0)},
    {"F5", "\033[15~", key(0x3F, 0)},
    {"F5, Linux console", "\033[[E", key(0x3F, 0)},
    {"F6", "\033[17~", key(0x40, 0)},
    {"F7", "\033[18~", key(0x41, 0)},
    {"F8", "\033[19~", key(0x42, 0)},
    {"F9", "\033[20~", key(0x43, 0)},
    {"F10", "\033[21~", key(0x44, 0)},
    {"Shift-F1, xterm", "\033[1;2P", key(0x54, 0)},
    {"Ctrl-F5", "\033[15;5~", key(0x62, 0)},
    {"Alt-F10", "\033[21;3~", key(0x71, 0)},
    {"Shift-Tab", "\033[Z", key(0x0F, 0)},
    {"keypad Enter", "\033OM", key(0x1C, 0x0D)},
    {"Ctrl-Enter, modifyOtherKeys", "\033[27;5;13~", key(0x1C, 0x0A)},
    {"Ctrl-Enter, CSI u", "\033[13;5u", key(0x1C, 0x0A)},
    {"Ctrl-Enter as Ctrl-J", "\n", key(0x1C, 0x0A)},
    {"Shift-Enter, modifyOtherKeys", "\033[27;2;13~", key(0x1C, 0x0D)},
    {"Ctrl-A, CSI u", "\033[97;5u", key(0x1E, 0x01)},
    {"Shift-Tab, modifyOtherKeys", "\033[27;2;9~", key(0x0F, 0)},
    {"Esc alone", "\033", key(0x01, 0x1B)},
    // No keystroke of a PC's through INT 16h function 00h.
    {"Ctrl-Up", "\033[1;5A", kNone},
    {"Ctrl-Down, rxvt", "\033Ob", kNone},
    {"Alt-Left", "\033[1;3D", kNone},
    {"Ctrl-Del", "\033[3;5~", kNone},
    {"Ctrl-Tab, modifyOtherKeys", "\033[27;5;9~", kNone},
    {"Alt-a, CSI u", "\033[97;3u", kNone},
    {"F11", "\033[23~", kNone},
    {"F12", "\033[24~", kNone},
    {"keypad 5, CSI", "\033[E", kNone},
    {"keypad 5, SS3", "\033OE", kNone},
    // No key at all.
    {"a vt220 number no key has", "\033[99~", kNone},
    {"a gap in the function keys", "\033[16~", kNone},
    {"Meta-Left", "\033[1;9D", kNone},
    {"a device attributes report", "\033[?1;2c", kNone},
    {"a CSI with too many parameters for the reader",
     "\033[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20~", kNone},
    {"an SS3 with a parameter", "\033O5P", kNone},
    {"CSI P, no terminal's F1", "\033[P", kNone},
};

// Sends one case and checks what came: its event and then 'z', or 'z' at
// once. Returns the number of the last event shown.
int check_case(PtyTerminal& t, const SentCase& c, int last) {
    t.send_raw(c.bytes);
    if (c.expected.kind != kNone.kind) {
        const bool arrived = t.wait_until([&] { return shown_event_number(t) > last; }, kProbeWait);
        EXPECT_TRUE(arrived) << "no event";
        // The row may be read while its update is still coming (the new
        // number before the new code): it is judged once the output rests.
        if (arrived) t.wait_quiet(Millis(50), kProbeWait);
        if (arrived) {
            EXPECT_EQ(t.row_text(probe::kEventRow),
                      event_text(static_cast<unsigned>(last + 1), c.expected.kind, c.expected.code));
            last = shown_event_number(t);
        }
    }
    t.send_raw("z");
    const bool marker = t.wait_until(
        [&] {
            return shown_event_number(t) > last && t.row_text(probe::kEventRow).find("code=0x7A") != std::string::npos;
        },
        kProbeWait);
    EXPECT_TRUE(marker) << "the 'z' after it never came: " << t.row_text(probe::kEventRow);
    EXPECT_EQ(t.row_text(probe::kEventRow), event_text(static_cast<unsigned>(last + 1), 0, 'z'))
        << "more came than the key";
    const int now = shown_event_number(t);
    return now > last ? now : last;
}

class SentSequences : public ::testing::TestWithParam<const char*> {};

TEST_P(SentSequences, ArriveAsTheirKeysOrAsNothing) {
    PtyTerminal t(probe_options(GetParam()));
    ASSERT_TRUE(probe_ready(t));
    int last = 0;
    for (const SentCase& c : kSentCases) {
        SCOPED_TRACE(c.what);
        last = check_case(t, c, last);
    }
    t.send_raw("q");
    const auto e = t.wait_exit(kProbeWait);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, 0);
}

// Whatever the entry lists: xterm's (SS3 Home and End), tmux's and
// screen's (vt220 Home and End), the Linux console's, rxvt's, a vt220's
// (no Home or End at all) and the FreeBSD console's (its F1 is ESC [ M).
INSTANTIATE_TEST_SUITE_P(EveryTerm, SentSequences,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux", "rxvt-unicode",
                                           "vt220"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// A sequence split between two reads, with a pause longer than ncurses
// waits for the rest of one: it is read whole all the same. (The pause
// only makes the split likely; without it the bytes come together, and
// the key must come either way.)
struct SplitCase {
    const char* what;
    std::string_view first, rest;
    Event expected;
};
constexpr SplitCase kSplitCases[] = {
    {"Home, vt220", "\033[1", "~", key(0x47, 0)},
    {"End after the introducer", "\033[", "4~", key(0x4F, 0)},
    {"Ctrl-Enter, CSI u", "\033[13;5", "u", key(0x1C, 0x0A)},
    {"Ctrl-Enter, modifyOtherKeys", "\033[27;5;1", "3~", key(0x1C, 0x0A)},
    {"F1, Linux console", "\033[[", "A", key(0x3B, 0)},
    {"Ctrl-Up, no key", "\033[1;5", "A", kNone},
};

TEST(SplitSequences, AreReadWholeAcrossAPause) {
    PtyTerminal t(probe_options("xterm-256color"));
    ASSERT_TRUE(probe_ready(t));
    int last = 0;
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.what);
        t.send_raw(c.first);
        t.wait_quiet(Millis(150), kProbeWait);
        EXPECT_EQ(shown_event_number(t), last) << "half a sequence made an event";
        last = check_case(t, {c.what, c.rest, c.expected}, last);
    }
}

// ---------------------------------------------------------------- modes

constexpr std::string_view kModifyOtherKeysOn = "\033[>4;1m";
constexpr std::string_view kModifyOtherKeysOff = "\033[>4m";
constexpr std::string_view kPasteOn = "\033[?2004h";
constexpr std::string_view kPasteOff = "\033[?2004l";

// Where each of the four strings was last written, or npos.
struct ModeMarks {
    std::size_t keys_on, keys_off, paste_on, paste_off;
};
ModeMarks last_marks(const std::string& out) {
    return {out.rfind(kModifyOtherKeysOn), out.rfind(kModifyOtherKeysOff), out.rfind(kPasteOn),
            out.rfind(kPasteOff)};
}

::testing::AssertionResult modes_on(const std::string& out) {
    const ModeMarks m = last_marks(out);
    if (m.keys_on == std::string::npos || m.paste_on == std::string::npos)
        return ::testing::AssertionFailure() << "modifyOtherKeys or bracketed paste never asked for";
    if ((m.keys_off != std::string::npos && m.keys_off > m.keys_on) ||
        (m.paste_off != std::string::npos && m.paste_off > m.paste_on))
        return ::testing::AssertionFailure() << "undone while the program holds the terminal";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult modes_off(const std::string& out) {
    const ModeMarks m = last_marks(out);
    if (m.keys_off == std::string::npos || m.paste_off == std::string::npos)
        return ::testing::AssertionFailure() << "modifyOtherKeys or bracketed paste never undone";
    if ((m.keys_on != std::string::npos && m.keys_on > m.keys_off) ||
        (m.paste_on != std::string::npos && m.paste_on > m.paste_off))
        return ::testing::AssertionFailure() << "asked for again after being undone";
    return ::testing::AssertionSuccess();
}

struct Ending {
    const char* what;
    int signal;  // 0: the program ends itself ('q')
};
constexpr Ending kEndings[] = {{"'q'", 0}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};

TEST(KeyModes, AreAskedForAtTheStartAndUndoneHoweverTheProgramEnds) {
    for (const Ending& end : kEndings) {
        SCOPED_TRACE(end.what);
        PtyTerminal t(probe_options("xterm-256color", {}, true));
        ASSERT_TRUE(probe_ready(t));
        EXPECT_TRUE(modes_on(t.output()));
        if (end.signal == 0)
            t.send_raw("q");
        else
            ::kill(t.pid(), end.signal);
        ASSERT_TRUE(t.wait_exit(kProbeWait).has_value());
        EXPECT_TRUE(modes_off(t.output()));
    }
}

TEST(KeyModes, AreUndoneWhileAChildHasTheTerminal) {
    PtyTerminal t(probe_options("xterm-256color", {probe::kChildOption}, true));
    ASSERT_TRUE(probe_ready(t));
    EXPECT_TRUE(modes_on(t.output()));
    t.send_raw("c");
    ASSERT_TRUE(t.wait_until([&] { return !t.alternate_screen(); }, kProbeWait)) << "no child";
    t.wait_quiet(Millis(100), kProbeWait);
    EXPECT_TRUE(modes_off(t.output()));
    // The child reads a line: the terminal pastes it bare, as it is.
    t.paste("for the child");
    t.send_raw("\r");
    ASSERT_TRUE(t.wait_until([&] { return t.alternate_screen(); }, kProbeWait)) << "the probe did not come back";
    t.wait_quiet(Millis(100), kProbeWait);
    EXPECT_TRUE(modes_on(t.output()));
    EXPECT_EQ(t.output().find("\033[200~"), std::string::npos);
    t.send_raw("q");
    ASSERT_TRUE(t.wait_exit(kProbeWait).has_value());
    EXPECT_TRUE(modes_off(t.output()));
}

// A terminal whose entry places the cursor without CSI (a VT52) might
// show the modes' bytes as text: it is not asked.
TEST(KeyModes, AreNotAskedOfATerminalWithoutControlSequences) {
    PtyTerminal t(probe_options("vt52", {}, true));
    ASSERT_TRUE(t.wait_until([&] { return t.output().size() > 100; }, kProbeWait));
    t.wait_quiet(Millis(200), kProbeWait);
    t.send_raw("q");
    ASSERT_TRUE(t.wait_exit(kProbeWait).has_value());
    EXPECT_EQ(t.output().find("\033[>4"), std::string::npos);
    EXPECT_EQ(t.output().find("\033[?2004"), std::string::npos);
}

// ---------------------------------------------------------------- pastes

// The probe edits no field: a paste there is no keys at all, whatever it
// holds, and the bell rings once for it; a key after it is a key again,
// also when the end marker came in two reads.
TEST(Pastes, WhereNoFieldIsEditedAreNothingAndRingTheBellOnce) {
    PtyTerminal t(probe_options("xterm-256color"));
    ASSERT_TRUE(probe_ready(t));
    int last = 0;
    const int bells = t.bell_count();
    t.paste("pasted\033[A\r\nq");
    ASSERT_TRUE(t.wait_until([&] { return t.bell_count() > bells; }, kProbeWait)) << "no bell";
    last = check_case(t, {"after a paste", "", kNone}, last);
    EXPECT_EQ(t.bell_count(), bells + 1);

    t.send_raw("\033[200~more\033[20");
    t.wait_quiet(Millis(150), kProbeWait);
    t.send_raw("1~");
    last = check_case(t, {"after a paste whose end came apart", "", kNone}, last);
    EXPECT_EQ(last, 2) << "a paste made keys";
}

// ---------------------------------------------------------------- forms

using namespace dkvtest;

constexpr Selection kOne[] = {{"Touch Direct", Direct, "C:\\usr\\bin", "touch", "direct.txt", false}};

std::string file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> main_menu_descriptions(const fs::path& file) {
    const std::string bytes = file_bytes(file);
    std::vector<std::string> out;
    if (bytes.size() < sizeof(MenuFileHeader) + sizeof(MenuRecord)) return out;
    MenuRecord r{};
    std::memcpy(&r, bytes.data() + sizeof(MenuFileHeader), sizeof r);
    for (int i = 0; i < r.selection_count && i < kMaxSelections; ++i) out.emplace_back(r.description[i]);
    return out;
}

::testing::AssertionResult setup_list_shown(PtyTerminal& t) {
    if (!t.wait_until([&] { return screen_has(t, "┤ Setup Menu ├") && !screen_has(t, "MENU ADD/EDIT"); }, kWait))
        return ::testing::AssertionFailure() << "no setup list:\n" << t.screen_text();
    settle(t);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult add_form_shown(PtyTerminal& t) {
    if (!shows(t, "MENU ADD/EDIT")) return ::testing::AssertionFailure() << "no add form:\n" << t.screen_text();
    settle(t);
    return ::testing::AssertionSuccess();
}

struct SaveKey {
    const char* what;
    std::string_view bytes;
    const char* description;
};
constexpr SaveKey kSaveKeys[] = {
    {"Ctrl-Enter, modifyOtherKeys", "\033[27;5;13~", "Saved By Other Keys"},
    {"Ctrl-Enter, CSI u", "\033[13;5u", "Saved By CSI u"},
    {"Ctrl-J", "\n", "Saved By Ctrl-J"},
};

TEST(Forms, CtrlEnterInEachFormATerminalSendsSavesTheForm) {
    System s(kOne);
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_INS);
    ASSERT_TRUE(setup_list_shown(t));
    for (const SaveKey& k : kSaveKeys) {
        SCOPED_TRACE(k.what);
        t.send_text("a");
        ASSERT_TRUE(add_form_shown(t));
        t.send_text(k.description);
        t.send_key(VTERM_KEY_ENTER);
        t.send_text("true");
        settle(t);
        t.send_raw(k.bytes);
        ASSERT_TRUE(shows(t, "Sort Menu (Y/N)?"));
        settle(t);
        t.send_text("N");
        ASSERT_TRUE(setup_list_shown(t));
    }
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shown(t));
    ASSERT_TRUE(return_to_dos(t, s));
    const std::vector<std::string> expected = {"Touch Direct", kSaveKeys[0].description, kSaveKeys[1].description,
                                               kSaveKeys[2].description};
    EXPECT_EQ(main_menu_descriptions(s.menu_dir / "DORMEK.DAT"), expected);
}

// The description field: 40 cells after its label's colon.
std::string description_field(const PtyTerminal& t) {
    constexpr std::string_view kLabel = "Menu Description  :";
    const std::string text = t.row_text(5);
    const std::size_t at = text.find(kLabel);
    return at == std::string::npos ? std::string() : text.substr(at + kLabel.size(), 40);
}

// More than the BIOS buffer's 15 keystrokes, with an Esc alone, a Home and
// an Up, line ends and a tab in it: the text goes into the field, the form
// stays open, and nothing is written.
TEST(Forms, APasteIsTextInTheFieldWithItsControlsDropped) {
    System s(kOne);
    const fs::path file = s.menu_dir / "DORMEK.DAT";
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_INS);
    ASSERT_TRUE(setup_list_shown(t));
    t.send_text("a");
    ASSERT_TRUE(add_form_shown(t));
    const std::string before = file_bytes(file);

    t.paste("Paste\033[1~d text\033[A with\r\n\t escapes\033, kept");
    const std::string expected = "Pasted text with escapes, kept";
    EXPECT_TRUE(t.wait_until([&] { return description_field(t).rfind(expected, 0) == 0; }, kWait))
        << "the field shows \"" << description_field(t) << "\":\n" << t.screen_text();
    settle(t);
    EXPECT_TRUE(screen_has(t, "MENU ADD/EDIT")) << "the form closed:\n" << t.screen_text();
    EXPECT_FALSE(screen_has(t, "Sort Menu")) << t.screen_text();
    EXPECT_EQ(file_bytes(file), before);

    // A key typed after the paste is a key again: Esc leaves the form unsaved.
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(setup_list_shown(t));
    EXPECT_EQ(file_bytes(file), before);
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shown(t));
    ASSERT_TRUE(return_to_dos(t, s));
    EXPECT_EQ(main_menu_descriptions(file), std::vector<std::string>{"Touch Direct"});
}

// At the setup list no field is edited: the letters of a paste open no
// action (A would add, M move, X run the DOS shell), and its line end
// runs none.
TEST(Forms, APasteAtTheSetupListDoesNothing) {
    System s(kOne);
    const fs::path file = s.menu_dir / "DORMEK.DAT";
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(menu_shown(t));
    t.send_key(VTERM_KEY_INS);
    ASSERT_TRUE(setup_list_shown(t));
    const std::string before = file_bytes(file);
    const int bells = t.bell_count();

    t.paste("amx\033[B\r");
    ASSERT_TRUE(t.wait_until([&] { return t.bell_count() > bells; }, kWait)) << "no bell for the paste";
    settle(t);
    EXPECT_TRUE(screen_has(t, "┤ Setup Menu ├")) << t.screen_text();
    for (const char* opened : {"MENU ADD/EDIT", "Swap this one", "Sort Menu", "Type EXIT"})
        EXPECT_FALSE(screen_has(t, opened)) << opened << " showed:\n" << t.screen_text();
    EXPECT_EQ(file_bytes(file), before);

    // The list still takes keys: Esc goes back to the menu.
    t.send_key(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(menu_shown(t));
    ASSERT_TRUE(return_to_dos(t, s));
}

}  // namespace
