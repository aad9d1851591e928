// The system configuration form on the scripted machine: every field saved
// to its header bytes and nothing else written, Esc putting every setting
// back, the log rules of both endings, the navigation (wrap-around, O in a
// Y/N field, O in the clock field) and F1's topic per field.
//
// The form's values stand at column 39 of rows 9 (mouse) to 15 (time on
// banner).
#include "menu/setup/system_configuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/screen/keyboard.h"
#include "menu/state/working_settings.h"
#include "tests/menu/setup/fixtures/setup_machine.h"

namespace {

using namespace setup_test;

class SystemConfiguration : public SetupMachine {};

pc::BiosKey ch(char c) { return pc::key_for_character(static_cast<std::uint8_t>(c)); }

// Header bytes of the seven settings: mouse 66, blanking 64, log 51, clock
// 65, extended log 67-68, editor 69-82, time on banner 85.
bool is_setting_byte(std::size_t at) {
    return at == 66 || at == 64 || at == 51 || at == 65 || at == 67 || at == 68 || (at >= 69 && at <= 82) || at == 85;
}

TEST_F(SystemConfiguration, CtrlEnterSavesEveryFieldToItsHeaderBytesAndNothingElse) {
    use_file([](MenuFileHeader& h) {
        h.mouse_sensitivity = 3;
        h.blank_minutes = 5;
        h.log_enabled = 0;
        h.clock_mode = 0;
        h.extended_log = 0;
        h.time_on_banner = 0;
        set_text(h.editor_name, "EDLIN");
    });
    const std::string before = file();
    // Each field in turn: a digit over the mouse's, two over the blanking
    // minutes, Y, O (which moves on by itself), Y, a new editor name, Y.
    script().key(ch('7')).key(keys::kEnter);
    script().type("12").key(keys::kEnter);
    script().key(ch('y'));
    script().key(ch('o'));
    script().key(ch('Y'));
    script().key(keys::kCtrlEnd).type("vi").key(keys::kEnter);
    script().key(ch('y'));
    script().key(keys::kCtrlEnter);
    ASSERT_EQ(run(system_configuration), Ended::Returned);

    const std::string now = file();
    const MenuFileHeader h = header_in(now);
    EXPECT_EQ(+h.mouse_sensitivity, 7);
    EXPECT_EQ(+h.blank_minutes, 12);
    EXPECT_EQ(+h.log_enabled, 0xFF);
    EXPECT_EQ(+h.clock_mode, 1);
    EXPECT_EQ(+h.extended_log, 0xFFFF);
    EXPECT_EQ(std::string(h.editor_name, sizeof h.editor_name), std::string("VI\0\0\0\0\0\0\0\0\0\0\0\0", 14));
    EXPECT_EQ(+h.time_on_banner, 0xFF);
    for (std::size_t at : changed_bytes(before, now)) EXPECT_TRUE(is_setting_byte(at)) << "byte " << at << " changed";
    // In force at once, and the clock moved onto the banner.
    EXPECT_EQ(+settings.clock_mode, 1);
    EXPECT_EQ(settings.clock_row, 5);
    EXPECT_EQ(settings.clock_column, 52);
    EXPECT_EQ(log_messages(), std::vector<std::string>{"-> Saved System Configuration Information"});
}

TEST_F(SystemConfiguration, EscPutsEverySettingBackAndWritesNothing) {
    struct Case {
        const char* what;
        bool extended_stored;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        // Switched on in the form and abandoned: it never was on.
        {"extended logging switched on, then Esc", false, {}},
        {"extended logging on in the file", true, {"-> Abandoned System Configuration Information"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        std::filesystem::remove("DORMEK.LOG");
        use_file([&](MenuFileHeader& h) {
            h.mouse_sensitivity = 3;
            h.blank_minutes = 5;
            h.extended_log = c.extended_stored ? 0xFFFF : 0;
        });
        const WorkingSettings settings_before = settings;
        const std::string before = file();
        colours.text_colour = 0x42;  // as if the colours had been tried out
        script().key(ch('9')).key(keys::kEnter).type("33").key(keys::kEnter);
        script().key(ch('y')).key(ch('o')).key(c.extended_stored ? ch('n') : ch('y'));
        script().key(keys::kEsc);
        ASSERT_EQ(run(system_configuration), Ended::Returned);
        EXPECT_EQ(file(), before);
        EXPECT_EQ(+settings.mouse_sensitivity, 3);
        EXPECT_EQ(+settings.blank_minutes, settings_before.blank_minutes);
        EXPECT_EQ(+settings.log_enabled, settings_before.log_enabled);
        EXPECT_EQ(+settings.clock_mode, settings_before.clock_mode);
        EXPECT_EQ(settings.extended_log, settings_before.extended_log);
        EXPECT_EQ(+settings.time_on_banner, settings_before.time_on_banner);
        EXPECT_EQ(colours.text_colour, current_menu.text_colour);
        EXPECT_EQ(log_messages(), c.log);
    }
}

// Up from the first field goes to the last; O in a Y/N field does nothing
// and stays; in the clock field it means "no clock" and moves on.
TEST_F(SystemConfiguration, NavigationWrapsAndOCountsOnlyInTheClockField) {
    use_file([](MenuFileHeader& h) {
        h.time_on_banner = 0xFF;
        h.log_enabled = 0;
        h.clock_mode = -1;
        h.extended_log = 0;
    });
    script().key(keys::kUp).key(ch('n'));                    // the seventh field: time on banner off
    script().key(keys::kDown).key(keys::kDown);              // round to the log field
    script().key(ch('o')).key(ch('o')).key(ch('y'));         // O twice: nothing; Y: on, on to the clock
    script().key(ch('o'));                                   // no clock, on to extended logging
    script().key(keys::kEnter);                              // Enter keeps it off
    script().key(keys::kCtrlEnter);
    ASSERT_EQ(run(system_configuration), Ended::Returned);
    const MenuFileHeader h = header_in(file());
    EXPECT_EQ(+h.time_on_banner, 0);
    EXPECT_EQ(+h.log_enabled, 0xFF);
    EXPECT_EQ(+h.clock_mode, 1);
    EXPECT_EQ(+h.extended_log, 0);
}

TEST_F(SystemConfiguration, TheFormShowsTheValuesAndF1TheFieldsTopic) {
    use_file([](MenuFileHeader& h) {
        h.mouse_sensitivity = 4;
        h.blank_minutes = 7;
        h.clock_mode = 1;
        set_text(h.editor_name, "NANO");
    });
    ASSERT_EQ(run(system_configuration), Ended::ScriptRanOut);
    EXPECT_EQ(text_at(9, 22, 18), "Mouse          : 4");
    EXPECT_EQ(text_at(10, 22, 19), "Screen Blanking: 07");
    EXPECT_EQ(text_at(12, 22, 18), "  24 Hour Clock: O");
    EXPECT_EQ(text_at(14, 22, 21), "  Wordprocessor: NANO");
    EXPECT_EQ(text_at(16, 22, 38), " F1=Help F10=DOS ESC=Quit ^ENTER=Save ");

    struct Case {
        int downs;
        const char* topic;
    };
    for (const Case& c : {Case{0, "Mouse Help"}, Case{3, " Time "}, Case{6, "Time/Date Display"}}) {
        SCOPED_TRACE(c.topic);
        boot();
        use_file();
        for (int i = 0; i < c.downs; ++i) script().key(keys::kDown);
        script().key(keys::kF1);
        ASSERT_EQ(run(system_configuration), Ended::ScriptRanOut);
        EXPECT_TRUE(screen_shows(c.topic)) << pc::screen_text();
    }
}

}  // namespace
