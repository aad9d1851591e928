// Locales in a real terminal emulator. Outside UTF-8 (LANG=C) the screen
// goes out as ASCII alone: the line drawing through the terminal's
// alternate character set, which libvterm shows as the VT100's single
// lines, and every other glyph as its nearest ASCII, one cell each; a
// character typed that the locale cannot decode is refused with the bell
// and the keys after it still arrive. A UTF-8 locale that this machine
// lacks still draws Unicode. Inside UTF-8, a typed character of code page
// 437 goes into a field as its code (e acute as 82h), is shown back as
// itself and is saved as that byte; one the code page lacks, or one whose
// glyph sits on a control code, is refused and becomes no other key.
//
// screen_probe (screen_probe_layout.h) shows the glyphs; the system is
// started from `dkv` (dkv_system.h).
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terminal/dkv_system.h"
#include "tests/terminal/screen_probe_layout.h"

namespace {

using namespace dkvtest;

// The locale of a user whose environment says only LANG.
void use_lang(LaunchOptions& o, const char* lang) {
    o.environment.push_back({"LC_ALL", ""});
    o.environment.push_back({"LC_CTYPE", ""});
    o.environment.push_back({"LANG", lang});
}

LaunchOptions probe_in(const char* lang) {
    LaunchOptions o;
    o.argv = {SCREEN_PROBE_PATH};
    o.record_output = true;
    use_lang(o, lang);
    return o;
}

::testing::AssertionResult probe_ready(PtyTerminal& t) {
    if (!t.wait_until([&] { return t.row_text(probe::kEventRow) == "event 0: kind=-1 code=0x00"; }, kWait))
        return ::testing::AssertionFailure() << "the probe did not draw its screen:\n" << t.screen_text();
    t.wait_quiet(Millis(100), kWait);
    return ::testing::AssertionSuccess();
}

// Where the output has a byte above 127, or empty.
std::string first_byte_above_127(const std::string& output) {
    const auto it = std::find_if(output.begin(), output.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
    if (it == output.end()) return "";
    const std::size_t at = static_cast<std::size_t>(it - output.begin());
    char text[64];
    std::snprintf(text, sizeof text, "byte 0x%02X at offset %zu of %zu", static_cast<unsigned char>(*it), at,
                  output.size());
    return text;
}

// What the frames of the probe must show: corners top-left, top-right,
// bottom-left, bottom-right, then vertical, horizontal, left and right
// title bracket (as screen_probe_test.cpp lists them for UTF-8).
struct FrameGlyphs {
    const char* glyph[8];
};

::testing::AssertionResult frames_show(const PtyTerminal& t, const FrameGlyphs (&expected)[probe::kFrames.size()]) {
    for (std::size_t i = 0; i < probe::kFrames.size(); ++i) {
        const auto& f = probe::kFrames[i];
        const auto& g = expected[i].glyph;
        const std::pair<int, int> places[] = {{f.top, f.left}, {f.top, f.right}, {f.bottom, f.left}, {f.bottom, f.right},
                                              {f.top + 1, f.left}, {f.bottom, f.left + 1}};
        for (std::size_t k = 0; k < std::size(places); ++k) {
            const std::string shown = t.cell(places[k].first, places[k].second).text;
            if (shown != g[k])
                return ::testing::AssertionFailure() << "frame set " << f.set << " glyph " << k << " reads \"" << shown
                                                     << "\", not \"" << g[k] << "\"";
        }
        if (f.title[0] != '\0') {
            const std::string left = t.cell(f.top, f.left + 1).text;
            const std::string right = t.cell(f.top, f.left + 2 + static_cast<int>(std::strlen(f.title))).text;
            if (left != g[6] || right != g[7])
                return ::testing::AssertionFailure() << "frame set " << f.set << " title brackets read \"" << left
                                                     << "\" and \"" << right << "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

// ------------------------------------------------- outside a UTF-8 locale

// Single lines for every frame set (the VT100 graphics have no others);
// the shade frame is the checker board.
constexpr FrameGlyphs kAlternateFrames[] = {
    {{"┌", "┐", "└", "┘", "│", "─", "┤", "├"}},
    {{"┌", "┐", "└", "┘", "│", "─", "┤", "├"}},
    {{"┌", "┐", "└", "┘", "│", "─", "┤", "├"}},
    {{"┌", "┐", "└", "┘", "│", "─", "┤", "├"}},
    {{"▒", "▒", "▒", "▒", "▒", "▒", "▒", "▒"}},
};
static_assert(std::size(kAlternateFrames) == probe::kFrames.size());

TEST(Locale, TheCLocaleGetsLinesThroughTheAlternateSetAndOnlyAsciiBytes) {
    PtyTerminal t(probe_in("C"));
    ASSERT_TRUE(probe_ready(t));
    EXPECT_TRUE(frames_show(t, kAlternateFrames)) << t.screen_text();

    // B0 B1 B2 DB: the checker board thrice, and the block as ASCII (the
    // xterm's set has no block).
    constexpr const char* kShades[] = {"▒", "▒", "▒", "#"};
    static_assert(std::size(kShades) == probe::kShades.size());
    for (std::size_t i = 0; i < probe::kShades.size(); ++i)
        EXPECT_EQ(t.cell(probe::kShadeRow, probe::kShadeColumn + static_cast<int>(i)).text, kShades[i]) << "shade " << i;
    // 01 03 0D 10 1E E1 F8 FB 9B AE C9 CE: the degree sign and the two line
    // glyphs from the alternate set, the rest in ASCII, each in its column.
    constexpr const char* kGlyphs[] = {"o", "*", "*", ">", "^", "B", "°", "v", "c", "<", "┌", "┼"};
    static_assert(std::size(kGlyphs) == probe::kGlyphs.size());
    for (std::size_t i = 0; i < probe::kGlyphs.size(); ++i)
        EXPECT_EQ(t.cell(probe::kGlyphRow, probe::kGlyphColumn + static_cast<int>(i)).text, kGlyphs[i])
            << "byte " << std::hex << int(probe::kGlyphs[i]);
    EXPECT_EQ(t.cell(probe::kGlyphRow, probe::kGlyphColumn + static_cast<int>(probe::kGlyphs.size())).text, " ");

    // e acute typed as a UTF-8 terminal sends it: two bytes the C locale
    // cannot decode, refused with the bell; the next key still arrives.
    const int bells = t.bell_count();
    t.send_char(0xE9);
    EXPECT_TRUE(t.wait_until([&] { return t.bell_count() > bells; }, kWait)) << "no bell for a refused character";
    t.send_char('a');
    EXPECT_TRUE(t.wait_until([&] { return t.row_text(probe::kEventRow) == "event 1: kind=0 code=0x61"; }, kWait))
        << t.row_text(probe::kEventRow);

    t.send_char('q');
    const auto e = t.wait_exit(kWait);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->status, 0);
    EXPECT_EQ(first_byte_above_127(t.output()), "");
    EXPECT_NE(t.output().find("\x1b(0"), std::string::npos) << "the alternate set was never switched in";
}

// xterm switches the line set in with ESC ( 0, a vt100 with SO after
// designating it as G1: both are the terminal's acsc at work.
class CLocaleMenu : public ::testing::TestWithParam<const char*> {};

TEST_P(CLocaleMenu, IsSentInAsciiAlone) {
    constexpr Selection kMenu[] = {{"Touch Direct", Direct, "C:\\usr\\bin", "touch", "direct.txt", false}};
    System s(kMenu);
    LaunchOptions o = s.dkv();
    o.record_output = true;
    o.environment.push_back({"TERM", GetParam()});
    use_lang(o, "C");
    PtyTerminal t(o);
    // The title's brackets are single lines already; the frame's double
    // lines and the background's crossings come through the alternate set.
    ASSERT_TRUE(shows(t, kTitle));
    ASSERT_TRUE(shows(t, "Touch Direct"));
    settle(t);
    const std::string screen = t.screen_text();
    for (const char* double_line : {"║", "═", "╓", "╖", "╙", "╜", "╔", "╗", "╚", "╝"})
        EXPECT_EQ(screen.find(double_line), std::string::npos) << double_line << " on the screen:\n" << screen;
    EXPECT_NE(screen.find("┼"), std::string::npos) << screen;
    EXPECT_TRUE(return_to_dos(t, s));
    EXPECT_EQ(first_byte_above_127(t.output()), "");
}

INSTANTIATE_TEST_SUITE_P(Terminals, CLocaleMenu, ::testing::Values("xterm-256color", "vt100"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::erase(name, '-');
                             return name;
                         });

// A UTF-8 locale the machine does not have (a login from elsewhere) still
// means a UTF-8 terminal.
constexpr FrameGlyphs kUnicodeFrames[] = {
    {{"╓", "╖", "╙", "╜", "║", "─", "┤", "├"}},
    {{"╒", "╕", "╘", "╛", "│", "═", "╡", "╞"}},
    {{"╔", "╗", "╚", "╝", "║", "═", "╣", "╠"}},
    {{"┌", "┐", "└", "┘", "│", "─", "┤", "├"}},
    {{"░", "░", "░", "░", "░", "░", "░", "░"}},
};
static_assert(std::size(kUnicodeFrames) == probe::kFrames.size());

TEST(Locale, AUtf8LocaleThisMachineLacksStillDrawsUnicode) {
    PtyTerminal t(probe_in("xx_XX.UTF-8"));
    ASSERT_TRUE(probe_ready(t));
    EXPECT_TRUE(frames_show(t, kUnicodeFrames)) << t.screen_text();
    EXPECT_EQ(t.cell(probe::kGlyphRow, probe::kGlyphColumn + 5).text, "ß");
}

// ------------------------------------------------- typed characters

// What get_key reads: e acute and sharp s as their codes with no scan code;
// the euro sign (not in the code page) and the left arrow (whose glyph is
// code 1Bh, Esc) refused with the bell and no event at all.
TEST(TypedCharacters, ArriveAsTheirCodePage437CodeOrNotAtAll) {
    LaunchOptions o;
    o.argv = {SCREEN_PROBE_PATH};
    PtyTerminal t(o);
    ASSERT_TRUE(probe_ready(t));
    t.send_char(0xE9);
    EXPECT_TRUE(t.wait_until([&] { return t.row_text(probe::kEventRow) == "event 1: kind=0 code=0x82"; }, kWait))
        << t.row_text(probe::kEventRow);
    t.send_char(0xDF);
    EXPECT_TRUE(t.wait_until([&] { return t.row_text(probe::kEventRow) == "event 2: kind=0 code=0xE1"; }, kWait))
        << t.row_text(probe::kEventRow);
    const int bells = t.bell_count();
    t.send_char(0x20AC);
    EXPECT_TRUE(t.wait_until([&] { return t.bell_count() > bells; }, kWait)) << "no bell for a refused character";
    t.send_char(0x2190);
    t.send_char('a');
    EXPECT_TRUE(t.wait_until([&] { return t.row_text(probe::kEventRow).rfind("event 3:", 0) == 0; }, kWait))
        << t.row_text(probe::kEventRow);
    EXPECT_EQ(t.row_text(probe::kEventRow), "event 3: kind=0 code=0x61");
}

::testing::AssertionResult billboard_edit_open(PtyTerminal& t) {
    if (!menu_shown(t)) return ::testing::AssertionFailure() << "no menu";
    t.send_key(VTERM_KEY_INS);
    if (!shows(t, "┤ Setup Menu ├")) return ::testing::AssertionFailure() << "no setup list";
    settle(t);
    t.send_text("b");
    if (!shows(t, "┤ Billboard Edit ├")) return ::testing::AssertionFailure() << "no billboard edit";
    settle(t);
    t.send_key(VTERM_KEY_END, VTERM_MOD_CTRL);  // clears the field
    return ::testing::AssertionSuccess();
}

// Enter, back to the menu, the way out, and the billboard as saved.
std::string saved_billboard(PtyTerminal& t, const System& s, const std::string& shown) {
    t.send_key(VTERM_KEY_ENTER);
    EXPECT_TRUE(shows(t, "┤ Setup Menu ├"));
    settle(t);
    EXPECT_TRUE(screen_has(t, shown)) << t.screen_text();
    t.send_key(VTERM_KEY_ESCAPE);
    EXPECT_TRUE(menu_shown(t));
    EXPECT_TRUE(screen_has(t, shown)) << t.screen_text();
    EXPECT_TRUE(return_to_dos(t, s));
    std::ifstream in(s.menu_dir / "DORMEK.DAT", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(MenuFileHeader)) return "(no header)";
    MenuFileHeader h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    return std::string(h.billboard, strnlen(h.billboard, sizeof h.billboard));
}

constexpr Selection kOne[] = {{"Touch Direct", Direct, "C:\\usr\\bin", "touch", "direct.txt", false}};

// In a field, a refused character is no key at all: the left arrow would
// otherwise be Esc and end the edit without saving.
TEST(TypedCharacters, RefusedCharactersInAFieldAreNoOtherKey) {
    System s(kOne);
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(billboard_edit_open(t));
    t.send_text("H");
    const int bells = t.bell_count();
    t.send_text("€");
    EXPECT_TRUE(t.wait_until([&] { return t.bell_count() > bells; }, kWait)) << "no bell for a refused character";
    t.send_text("←llo");
    ASSERT_TRUE(shows(t, "Hllo"));
    EXPECT_EQ(saved_billboard(t, s, "Hllo"), "Hllo");
}

TEST(TypedCharacters, ACodePage437CharacterIsStoredAsItsCodeAndShownBack) {
    System s(kOne);
    PtyTerminal t(s.dkv());
    ASSERT_TRUE(billboard_edit_open(t));
    t.send_text("Héllo");
    ASSERT_TRUE(shows(t, "Héllo")) << "the typed e acute is not shown back";
    EXPECT_EQ(saved_billboard(t, s, "Héllo"), "H\x82llo");
}

}  // namespace
