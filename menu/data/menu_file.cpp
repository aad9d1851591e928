// Creating DORMEK.DAT and moving its header and records; see menu_file.h.
// What a new file holds and the limits for a damaged one are
// menu_file_content.cpp's.
// Open modes: "rb" to read, "r+b" to rewrite in place without truncating,
// "w+b" to create. The file holds the passwords in the clear (the layout
// has no other place for them), so a file created here is readable and
// writable by its owner only; an existing file keeps its permissions.
#include "menu/data/menu_file.h"

#include <cstddef>
#include <cstdio>

#include "menu/data/menu_file_content.h"
#include "menu/data/record_settings.h"
#include "menu/screen/form.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "pc/dos_file.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"

std::string menu_file_path = "DORMEK.DAT";
MenuFileState menu_file_state;

namespace {

void show_error(const char* text) {
    char title[] = " Error ";
    message_box(title, text);
}

void beep_error(const char* text) {
    error_beep();
    show_error(text);
}

// A stream's write error often shows only when its buffer goes out, so the
// writes here count as done only once the buffer is flushed.
bool written(std::FILE* f, const void* data, std::size_t size) {
    return std::fwrite(data, size, 1, f) == 1 && std::fflush(f) == 0;
}

// Every routine that writes the file asks this first, before it opens
// anything, so no later caller can save the stand-in default menu (or the
// header that came with it) over the records the file still holds. The
// refusal is said, unlike a file that will not open: the user is looking at
// a menu that seems to work, and a change that silently went nowhere would
// be lost without a word.
bool writes_refused() {
    if (!menu_file_state.default_menu_in_memory) return false;
    beep_error("The menu file could not be read; nothing was written");
    return true;
}

}  // namespace

void reset_menu_file() {
    menu_file_path = "DORMEK.DAT";
    menu_file_state = MenuFileState{};
}

void create_menu_file() {
    // The fallback is only ever taken over a file that exists, and "w+b"
    // would empty it: start-up goes on with what it holds in memory.
    if (writes_refused()) return;
    char title[] = " No Menu File ";
    if (ask_yes_no(title, "Can not locate DORMEK's files, create them? ") != 'Y') {
        clear_screen(7);
        move_cursor(0, 0);
        show_error("Error creating \"DORMEK.DAT\"!");
        pc::exit_program(255);
    }
    DosFile f(menu_file_path, "w+b", pc::FileAccess::OwnerOnly);
    // Not even created: start-up goes on with the defaults in memory, and
    // every later read or write of the file fails on its own.
    if (!f) return;
    if (!written(f.get(), &menu_header, sizeof menu_header)) {
        show_error("Error writing file, aborting. . .");
        f.close();
        pc::exit_program(255);
    }
    const Window window(8, 25, 10, 57, " Creating ");
    put_label(9, 27, "Creating DORMEK.DAT menu file");
    // The record writes' results are not looked at: a short file shows
    // itself at the next read, and the first change rewrites the record.
    for (int i = 0; i < menu_header.record_count; ++i) std::fwrite(&current_menu, sizeof current_menu, 1, f.get());
    f.close();
}

// A short header (a file of fewer than 87 bytes) is not reported: the bytes
// the file does not have read as 0, and the first menu read reports the
// file instead.
void load_header() {
    DosFile f(menu_file_path, "rb");
    if (!f) {
        show_error("Error Reading menu file!");
        pc::exit_program(255);
    }
    MenuFileHeader header{};
    [[maybe_unused]] const std::size_t got = std::fread(&header, 1, sizeof header, f.get());
    f.close();
    make_header_safe(header);
    menu_header = header;
}

// The record is read into a copy and becomes the current menu only when it
// was read whole: a record that could be read only in part leaves the
// current menu as it was, so nothing of it can ever be written back.
int read_menu(std::int16_t n, bool* repaint) {
    DosFile f(menu_file_path, "rb");
    if (!f) return -1;
    const std::int32_t offset = menu_offset(n);
    if (std::fseek(f.get(), offset, SEEK_SET) != 0) {
        f.close();
        char text[64];
        std::snprintf(text, sizeof text, "Error seeking > %d, position %ld", n, static_cast<long>(offset));
        beep_error(text);
        return -1;
    }
    MenuRecord record{};
    const std::size_t got = std::fread(&record, sizeof record, 1, f.get());
    f.close();
    if (got != 1) {
        beep_error("Error Reading menu file!");
        return -1;
    }
    make_record_safe(record, n);
    current_menu = record;
    menu_file_state.default_menu_in_memory = false;
    const bool changed = load_colour_slots(current_menu);
    if (repaint != nullptr) *repaint = changed || current_menu.fill_string[0] != '\0';
    return 0;
}

int UPDATE_MENU(std::int16_t n) {
    if (writes_refused()) return -1;
    DosFile f(menu_file_path, "r+b");
    if (!f) return -1;
    if (std::fseek(f.get(), menu_offset(n), SEEK_SET) != 0) {
        f.close();
        beep_error("Error seeking in UPDATE_MENU()");
        return -1;
    }
    if (!written(f.get(), &current_menu, sizeof current_menu)) {
        f.close();
        beep_error("Error Writing menu file!");
        return -1;
    }
    return 0;
}

int UPDATE_HEAD() {
    if (writes_refused()) return -1;
    DosFile f(menu_file_path, "r+b");
    if (!f) return -1;
    if (std::fseek(f.get(), 0, SEEK_SET) != 0) {
        beep_error("Error seeking in UPDATE_HEAD()");
        return -1;
    }
    if (!written(f.get(), &menu_header, sizeof menu_header)) {
        beep_error("Error writing in UPDATE_HEAD()");
        return -1;
    }
    return 0;
}
