// The setup menu, its list and the master password; see setup_menu.h. The
// actions are a table: the entry's text (its first letter is its
// short-cut), the line logged before it runs when extended logging is on,
// and the routine. The list is the screen toolkit's list widget, the
// password prompt the toolkit's too (menu/screen/password_prompt.h), the log
// menu/state/activity_log.h's.
#include "menu/setup/setup_menu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/text_fields.h"
#include "menu/launch/dos_shell.h"
#include "menu/launch/screen_blanker.h"
#include "menu/screen/form.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/list_view.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/password_prompt.h"
#include "menu/screen/video.h"
#include "menu/setup/banner_title_fill.h"
#include "menu/setup/colour_configuration.h"
#include "menu/setup/menu_structure.h"
#include "menu/setup/selection_editor.h"
#include "menu/setup/system_configuration.h"
#include "menu/state/activity_log.h"
#include "menu/state/startup_globals.h"
#include "menu/state/working_settings.h"
#include "menu/view/menu_screen.h"
#include "pc/machine.h"

namespace {

constexpr int kSystemOperatorsHelpTopic = 13;  // " System Operators Help "

void edit_fill_string_and_repaint() {
    edit_fill_string();
    draw_menu_screen();
}

void run_system_configuration() { system_configuration(); }
void delete_chosen_selection() { delete_selection(-1); }

struct SetupAction {
    const char* text;
    const char* log_line;  // written first, with extended logging on; null for none
    void (*run)();         // null: not built yet, and the entry goes back to the list
};

// An entry without a routine goes back to the list, and nothing is logged
// for an action that did not run.
constexpr SetupAction kActions[] = {
    {"Add a menu selection", nullptr, add_selection},
    {"Billboard, change", "Changed Billboard", edit_billboard},
    {"Color configuration", nullptr, colour_configuration},
    {"Delete a menu selection", nullptr, delete_chosen_selection},
    {"Edit a menu selection", nullptr, edit_selection},
    {"Fill string, Set", "Changed Fill String", edit_fill_string_and_repaint},
    {"Move a menu selection", "Swap Two Menus", move_selection},
    {"New sub-menu, Create", nullptr, create_sub_menu},
    {"Password, set master", "Changed Master Password", change_master_password},
    {"System configuration", "Entered Configuration Menu", run_system_configuration},
    {"Title, change menu", "Changed Menu Title", change_title},
    {"Xecute a DOS command", nullptr, dos_shell},
    {"Zap current menu", nullptr, zap_menu},
};
constexpr int kActionCount = static_cast<int>(std::size(kActions));
static_assert(kActionCount == 13);

constexpr std::array<const char*, kActionCount> action_texts() {
    std::array<const char*, kActionCount> texts{};
    for (int i = 0; i < kActionCount; ++i) texts[static_cast<std::size_t>(i)] = kActions[i].text;
    return texts;
}
constexpr std::array<const char*, kActionCount> kActionTexts = action_texts();

}  // namespace

int pick_list(int top, int left, int n, const char* title, const char* const* entries, std::uint8_t* save_buffer,
              const ListLook& look) {
    n = std::clamp(n, 0, kMaxListEntries);
    std::array<ListEntry, kMaxListEntries> list{};
    int width = 0;
    for (int i = 0; i < n; ++i) {
        const char* text = entries[i] != nullptr ? entries[i] : "";
        list[static_cast<std::size_t>(i)] = {text, text[0], 0, false};
        width = std::max(width, static_cast<int>(std::strlen(text)));
    }
    ListView v;
    v.top = top;
    v.left = left;
    v.width = width;
    v.entries = std::span<const ListEntry>(list.data(), static_cast<std::size_t>(n));
    v.title = title;
    v.look = look;
    v.letters_only = true;
    v.help_topic = kSystemOperatorsHelpTopic;
    v.idle = menu_screen_list_idle();
    return choose_from_list(v, save_buffer);
}

void setup_menu() {
    if (menu_header.master_password[0] != '\0') {
        const auto master = field_copy(menu_header.master_password);
        if (password_prompt(master.data()) != 0) {
            if (extended_logging()) write_log("SECURITY Password Failed: Setup Menu");
            return;
        }
    }
    for (;;) {
        cursor_off();
        const int choice =
            pick_list(8, 29, kActionCount, " Setup Menu ", kActionTexts.data(), screen_save_buffer, menu_list_look());
        cursor_on();
        if (choice == kListEscape) return;
        if (choice < 1 || choice > kActionCount) continue;
        const SetupAction& action = kActions[choice - 1];
        if (action.run == nullptr) continue;
        if (action.log_line != nullptr && extended_logging()) write_log("%s", action.log_line);
        menu_file_state.read_again = false;
        action.run();
        // A change that did not go in read the menu again: what the screen
        // shows under the list is what no longer is.
        if (menu_file_state.read_again) draw_menu_screen();
    }
}

void change_master_password() {
    auto edited = field_copy(menu_header.master_password);
    const FormField field{.spec = password_field(9, 47), .text = edited.data(),
                          .label = {9, 27, "Enter New Password:"}};
    const Form form{.top = 8, .left = 25, .bottom = 10, .right = 57, .title = " Change Master Password ",
                    .fields = {&field, 1}, .rule = FormRule::OneLine};
    OpenForm open(form);
    open.show_values();
    const int key = open.run();
    open.close();
    if (key == key::kEscape) return;
    trim_right(edited.data());
    set_field(menu_header.master_password, edited.data());
    // kNotSaved (another program changed it meanwhile) was told already.
    if (UPDATE_HEAD() < 0) {
        error_beep();
        message_box(" Error ", "Error Updating menu header!");
        pc::exit_program(255);
    }
}
