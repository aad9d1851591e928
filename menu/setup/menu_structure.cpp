// The structure operations; see menu_structure.h. Records are read and
// written through menu/data/menu_file.h (read_menu, UPDATE_MENU,
// UPDATE_HEAD), selections moved as values (menu/data/selection.h), the
// picker is the menu screen's (menu/view/menu_screen.h), the small form the
// form layer's, and the kept copy the selection editor's selection_buffer.
//
// Positions are (row, column), 0-based, on the 80 x 25 screen.
#include "menu/setup/menu_structure.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/record_settings.h"
#include "menu/data/selection.h"
#include "menu/data/text_fields.h"
#include "menu/screen/form.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/password_prompt.h"
#include "menu/screen/video.h"
#include "menu/setup/selection_editor.h"
#include "menu/state/activity_log.h"
#include "menu/state/working_settings.h"
#include "menu/view/menu_screen.h"
#include "pc/machine.h"

namespace {

constexpr const char* kReturnEntry = "- Return To Previous Menu";


int pick(const char* title, std::uint8_t* buffer) {
    const int count = current_menu.selection_count;
    return pick_selection(8, display_column(count), count, title, current_menu, buffer, menu_list_look());
}

// The number a link's file name holds: its leading decimal digits.
long link_target(const char* file_name) { return std::strtol(file_name, nullptr, 10); }

std::string decimal(long n) { return std::to_string(n); }

// The sort key: bytes as unsigned, A-Z read as a-z.
int key_byte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b;
}
bool sorts_after(const char* a, const char* b) {
    for (std::size_t i = 0;; ++i) {
        const int x = key_byte(a[i]), y = key_byte(b[i]);
        if (x != y) return x > y;
        if (x == 0) return false;
    }
}

}  // namespace

void sort_menu() {
    const int n = current_menu.selection_count;
    if (n <= 1) return;
    for (bool exchanged = true; exchanged;) {
        exchanged = false;
        for (int i = 1; i < n; ++i) {
            if (!sorts_after(current_menu.description[i - 1], current_menu.description[i])) continue;
            swap_selections(current_menu, i - 1, i);
            exchanged = true;
        }
    }
}

void append_menu_record() {
    ++menu_header.record_count;
    UPDATE_HEAD();
    store_colour_slots(current_menu);
    current_menu.menu_number = menu_header.menu_count;
    current_menu.selection_count = 0;
    // Selection 0's texts empty, its kind and its prompt flag 0: the rest of
    // the record is the current menu's.
    Selection empty;
    empty.pause_on_return = current_menu.pause_on_return[0];
    empty.kind = 0;
    store_selection(current_menu, 0, empty);
    current_menu.title[0] = '\0';
    current_menu.deleted_mark = 0;
    UPDATE_MENU(menu_header.menu_count);
}

void create_sub_menu() {
    if (current_menu.selection_count >= kMaxSelections) {
        message_box(" Error ", "Sorry, no more selections allowed on this menu.");
        return;
    }
    // The new menu's number would be 255, which the launcher takes for
    // "leave": refused before anything is written.
    if (menu_header.menu_count >= kMaxMenus) {
        error_beep();
        message_box(" Error ", "Sorry, no more menus allowed in this file.");
        return;
    }
    // Everything the action writes, the appended record included, goes in
    // as one commit at its end.
    MenuFileCommit commit;
    if (menu_header.record_count <= menu_header.menu_count) {
        const std::int16_t remembered = current_menu.menu_number;
        append_menu_record();
        message_box(" Information ", "Increasing Menu Count by ONE!");
        read_menu(remembered);
    }

    // The new sub-menu's small form: three texts, started empty.
    char description[sizeof current_menu.description[0]] = {};
    char title[sizeof current_menu.title] = {};
    char password[kPasswordLength + 1] = {};
    static_assert(sizeof description == 41 && sizeof title == 16,
                  "the fields' widths below are the texts' sizes less their NUL");
    const FormField fields[] = {
        {.spec = {.row = 7, .column = 23, .width = 40}, .text = description,
         .label = {7, 5, "Menu description? "}},
        {.spec = {.row = 9, .column = 17, .width = 15}, .text = title, .label = {9, 5, "Menu title? "}},
        {.spec = password_field(9, 50), .text = password, .label = {9, 40, "Password? "}},
    };
    const int ending = run_form({.top = 5, .left = 3, .bottom = 11, .right = 76, .title = "MENU ADD/EDIT",
                                 .keys = {11, 27, " ESC=Abort, ^Return=Save "}, .fields = fields});
    trim_right(password);
    // A record appended above stays in the file as a free one.
    if (description[0] == '\0' || title[0] == '\0' || ending == key::kEscape) {
        if (commit.commit() < 0) message_box(" Error ", "Error updating menu file, aborting...");
        return;
    }

    const std::int16_t p = current_menu.menu_number;
    const std::int16_t n = menu_header.menu_count;
    Selection link;
    set_field(link.description, description);
    set_field(link.file_name, decimal(n).c_str());
    set_field(link.password, password);
    link.kind = SubMenu;
    store_selection(current_menu, current_menu.selection_count, link);
    ++current_menu.selection_count;
    current_menu.deleted_mark = 0;
    if (ask_yes_no(" Sort ", "Sort Menu (Y/N)? ") == 'Y') sort_menu();
    UPDATE_MENU(p);

    // The new menu looks like its parent: its colours, and (left open by
    // the record layout, chosen here) its fill string too, rather than
    // whatever a reused free record held.
    char parent_fill[sizeof current_menu.fill_string];
    copy_field(parent_fill, current_menu.fill_string);
    const ColourSlots parent_colours = colours;
    ++menu_header.menu_count;
    if (read_menu(n) != 0) {
        // Nothing is written (read_menu has said why): the commit is dropped
        // whole, and the header and the parent are read again as the file
        // has them, without the link to a menu that was never made.
        colours = parent_colours;
        commit.drop();
        reread_menu_file();
        return;
    }
    colours = parent_colours;
    store_colour_slots(current_menu);
    current_menu.menu_number = n;
    current_menu.selection_count = 1;
    Selection back;
    set_field(back.description, kReturnEntry);
    set_field(back.file_name, decimal(p).c_str());
    back.kind = SubMenu;
    store_selection(current_menu, 0, back);
    store_text(current_menu.title, title);
    copy_field(current_menu.fill_string, parent_fill);
    current_menu.deleted_mark = 0;
    UPDATE_MENU(n);
    UPDATE_HEAD();
    // Not saved: the store has said why, and has read the parent again.
    const int written = commit.commit();
    if (written < 0) message_box(" Error ", "Error updating menu file, aborting...");
    if (written != 0) return;
    // Logged once it is so.
    if (extended_logging()) write_log("Created A New Menu: %s", description);
    read_menu(p);
}

void delete_selection(int index) {
    if (index == -1) {
        const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[2000]);
        if (buffer == nullptr) {
            error_beep();
            message_box(" Error ", " Out of memory error ");
            return;
        }
        cursor_off();
        const int choice = pick(" Delete ", buffer.get());
        if (choice < 1 || choice > current_menu.selection_count) return;
        index = choice - 1;
        if (current_menu.kind[index] == SubMenu || current_menu.selection_count == 1) return;
        cursor_on();
        if (confirm_delete(field_copy(current_menu.description[index]).data()) != 'Y') return;
        if (extended_logging()) write_log("Deleted Menu: %s", field_text(current_menu.description[index]).c_str());
    }
    if (index < 0 || index >= current_menu.selection_count) return;
    if (ask_yes_no(" Keep Copy ", "Keep a copy for inserting on another menu (Y/N)? ") == 'Y')
        selection_editor.selection_buffer = selection_at(current_menu, index);
    for (int i = index + 1; i < current_menu.selection_count; ++i)
        put_selection(current_menu, i - 1, selection_at(current_menu, i));
    --current_menu.selection_count;
    // kNotSaved: changed elsewhere meanwhile; told, and read again.
    if (UPDATE_MENU(current_menu.menu_number) < 0) {
        message_box(" Error ", "Error updating menu file, aborting...");
        pc::exit_program(255);
    }
}

void move_selection() {
    // An empty menu has nothing to move either.
    if (current_menu.selection_count <= 1) {
        message_box(" Error ", "Nothing to move on this menu!");
        return;
    }
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[3000]);
    if (buffer == nullptr) {
        message_box(" Error ", " Out of memory error ");
        return;
    }
    cursor_off();
    const int count = current_menu.selection_count;
    const int first = pick(" Swap this one... ", buffer.get());
    const int second = first >= 1 && first <= count ? pick(" With that one... ", buffer.get()) : 0;
    if (first < 1 || first > count || second < 1 || second > count) return;
    if (first == second) {
        message_box(" Error ", "Menu selections are the same!");
        return;
    }
    int answer = 0;
    {
        Window window(12, 21, 15, 62, "");
        put_label(13, 22, field_text(current_menu.description[first - 1]).c_str());
        put_label(14, 22, field_text(current_menu.description[second - 1]).c_str());
        cursor_on();
        answer = ask_yes_no(" Swap ", "Swap these two menu selections (Y/N)? ");
    }
    buffer.reset();
    if (answer != 'Y') return;
    swap_selections(current_menu, first - 1, second - 1);
    if (UPDATE_MENU(current_menu.menu_number) < 0) {
        error_beep();
        message_box(" Error ", "Error updating menu file, aborting...");
    }
}

void zap_menu() {
    const std::int16_t a = current_menu.menu_number;
    if (a == 0) {
        message_box(" Error ", "Sorry, you cannot delete the MAIN menu.");
        return;
    }
    for (int j = 1; j < current_menu.selection_count; ++j) {
        if (current_menu.kind[j] != SubMenu) continue;
        message_box(" Error ", "Menu contains sub-menus, delete leafs first.");
        return;
    }
    int answer = 0;
    {
        Window window(12, 34, 14, 50, "");
        put_label(13, 35, field_text(current_menu.title).c_str());
        answer = ask_yes_no(" Delete Menu ", "Delete this menu? ");
    }
    if (answer != 'Y') return;
    const std::string title = field_text(current_menu.title);

    // Every record the zap touches and the header go in as one commit: a
    // zap cut short by a kill or a full disk would leave a menu twice and
    // another lost.
    MenuFileCommit commit;
    current_menu.deleted_mark = -1;
    UPDATE_MENU(a);

    const int count = menu_header.menu_count;
    // Every link to the zapped menu goes, each with its own keep-copy
    // question. After a deletion the next selection has moved into the
    // place just looked at, so that place is looked at again: a link right
    // after another one would otherwise be passed over and left pointing,
    // once the menus are renumbered, at a menu it never meant.
    for (int i = 0; i < count; ++i) {
        if (read_menu(static_cast<std::int16_t>(i)) != 0) continue;
        for (int j = 0; j < current_menu.selection_count;) {
            if (current_menu.kind[j] == SubMenu && link_target(current_menu.file_name[j]) == a) {
                delete_selection(j);
                continue;
            }
            ++j;
        }
    }
    for (int i = a + 1; i < count; ++i) {
        if (read_menu(static_cast<std::int16_t>(i)) != 0) continue;
        --current_menu.menu_number;
        UPDATE_MENU(current_menu.menu_number);
    }
    for (int i = 0; i < count; ++i) {
        if (read_menu(static_cast<std::int16_t>(i)) != 0) continue;
        for (int j = 0; j < current_menu.selection_count; ++j) {
            if (current_menu.kind[j] != SubMenu) continue;
            const long target = link_target(current_menu.file_name[j]);
            if (target >= a) store_text(current_menu.file_name[j], decimal(target - 1).c_str());
        }
        UPDATE_MENU(static_cast<std::int16_t>(i));
    }
    --menu_header.menu_count;
    UPDATE_HEAD();
    // Not saved: the store has said why, and has read the zapped menu
    // again, which stays current.
    const int written = commit.commit();
    if (written < 0) message_box(" Error ", "Error updating menu file, aborting...");
    if (written != 0) return;
    // The kept copy is a link like any other: one to the deleted menu
    // would now open the menu that took its number, so it is dropped (no
    // longer offered for insertion), and one to a later menu follows that
    // menu down, as every link in the file did.
    Selection& kept = selection_editor.selection_buffer;
    if (kept.description[0] != '\0' && kept.kind == SubMenu) {
        const long target = link_target(kept.file_name);
        if (target == a)
            clear_selection_buffer();
        else if (target > a)
            store_text(kept.file_name, decimal(target - 1).c_str());
    }
    // Logged once it is so.
    if (extended_logging()) write_log("Deleted Sub-Menu: %s", title.c_str());
    open_menu(0);
}
