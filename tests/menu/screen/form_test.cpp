// A form as one value, opened: what it draws before any field is edited
// (its key line and note in the title colour, each label in the prompt
// colour, colons around a marked field in the input colour), help_context
// set for as long as it is open and as it was afterwards, the hooks that
// carry their dialog's state, and the screen given back when it closes.
// The colours are the default slots (menu/state/working_settings.h).
#include "menu/screen/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/screen/keyboard.h"
#include "menu/state/working_settings.h"
#include "pc/bios_keys.h"
#include "pc/screen_view.h"
#include "tests/menu/screen/fixtures/prompt_machine.h"

namespace {

using prompt_test::capture;
using prompt_test::cells_changed;
using prompt_test::PromptMachine;
using prompt_test::Screen;
using prompt_test::text_at;

namespace keys = pc::keys;

class FormTest : public PromptMachine {};

TEST_F(FormTest, OpensWithItsTextsInTheirColoursAndGivesTheScreenBack) {
    const Screen before = capture();
    char name[11] = "abc";
    const FormField fields[] = {
        {.spec = {.row = 10, .column = 30, .width = 10}, .text = name, .label = {10, 22, "Name:"},
         .shown = ShownValue::Padded, .marks = FieldMarks::Colons},
    };
    const Form form{.top = 8, .left = 20, .bottom = 14, .right = 60, .title = " T ",
                    .keys = {14, 24, " ESC=Quit "}, .note = {12, 22, "(a note)"}, .fields = fields};
    {
        OpenForm open(form);
        EXPECT_EQ(text_at(10, 22, 5), "Name:");
        EXPECT_EQ(pc::screen_attribute(10, 22), colours.prompt_colour);
        // The colons stand just outside the field's ten cells.
        EXPECT_EQ(text_at(10, 29, 12), ":          :");
        for (int c = 29; c <= 40; ++c) EXPECT_EQ(pc::screen_attribute(10, c), colours.input_colour) << c;
        EXPECT_EQ(text_at(14, 24, 10), " ESC=Quit ");
        EXPECT_EQ(pc::screen_attribute(14, 24), colours.title_colour);
        EXPECT_EQ(text_at(12, 22, 8), "(a note)");
        EXPECT_EQ(pc::screen_attribute(12, 22), colours.title_colour);
        open.show_values();
        EXPECT_EQ(text_at(10, 29, 12), ":abc       :");
    }
    EXPECT_EQ(cells_changed(before), "");
}

TEST_F(FormTest, HelpContextIsTheFormsOnlyWhileItIsOpen) {
    help_context = kMainMenuList;
    help_topic = 7;
    std::int16_t seen_context = -1, seen_topic = -1;
    char text[6] = {};
    const FormField fields[] = {
        {.spec = {.row = 10, .column = 30, .width = 5, .help_topic = 12}, .text = text,
         .after =
             [&](int ending) {
                 seen_context = help_context;
                 seen_topic = help_topic;
                 return ending;
             }},
    };
    script().key(keys::kEsc);
    EXPECT_EQ(run_form({.top = 8, .left = 20, .bottom = 12, .right = 60, .help_context = kHelpAndShell,
                        .fields = fields}),
              key::kEscape);
    EXPECT_EQ(seen_context, kHelpAndShell);
    EXPECT_EQ(seen_topic, 12);
    EXPECT_EQ(help_context, kMainMenuList);
    EXPECT_EQ(help_topic, 7);
}

// A hook's refusal keeps a one-line form on its field, whatever closed the
// edit; the state it checks is the dialog's own.
TEST_F(FormTest, AOneLineFormEndsOnlyWhenItsHookLetsIt) {
    char text[6] = {};
    int refusals = 0;
    const FormField field{.spec = {.row = 10, .column = 30, .width = 5}, .text = text, .after = [&](int ending) {
                              if (text[0] != '\0') return ending;
                              ++refusals;
                              return 0;
                          }};
    script().key(keys::kEnter).type("ok").key(keys::kEnter);
    EXPECT_EQ(run_form({.top = 8, .left = 20, .bottom = 12, .right = 60, .fields = {&field, 1},
                        .rule = FormRule::OneLine}),
              key::kEnter);
    EXPECT_EQ(refusals, 1);
    EXPECT_STREQ(text, "ok");
}

}  // namespace
