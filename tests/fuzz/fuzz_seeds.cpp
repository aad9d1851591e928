// Writes the seed corpora the fuzz targets start from (./test runs it before
// each fuzzing round): DIR/converter holds old menu files, DIR/menu_file new
// ones, DIR/menu_text the text form of the new ones (and the new files too,
// which that target also reads as menu files). The seeds are built here field by field so that the fuzzers begin
// with inputs that reach every branch of a well-formed file, and the
// mutations explore from there.
//   fuzz_seeds DIR
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "convert/converter.h"
#include "dormek/menu_binary.h"
#include "dormek/menu_text_writer.h"
#include "menu/data/menu_file_content.h"

namespace {

template <std::size_t N>
void set_text(char (&field)[N], const char* text) {
    std::snprintf(field, N, "%s", text);
}

bool write_file(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

bool write_file(const std::string& path, const std::string& bytes) {
    return write_file(path, bytes.data(), bytes.size());
}

template <typename T>
void append(std::string& bytes, const T& value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

OldMenuFileHeader old_header(std::uint8_t menus) {
    OldMenuFileHeader h{};
    set_text(h.billboard, "* OLD MENU SYSTEM *");
    h.log_enabled = 0xFF;
    h.record_count = menus;
    h.menu_count = menus;
    set_text(h.master_password, "PASS");
    h.blank_minutes = 5;
    h.clock_mode = -1;
    h.shadow_flag = 0xFF;
    h.background_char = 0xB1;
    h.mouse_sensitivity = 3;
    h.title_colour = 0x1E;
    h.text_colour = 0x17;
    h.highlight_colour = 0x71;
    h.frame_colour = 0x14;
    h.input_colour = 0x71;
    h.prompt_colour = 0x1F;
    h.background_colour = 0x19;
    h.screen_border_colour = 1;
    return h;
}

// A main menu with a program of each kind and a link to menu 1, and a
// sub-menu whose selection 0 returns to menu 0.
OldMenuRecord old_menu(std::int16_t n, std::int16_t count) {
    OldMenuRecord r{};
    set_text(r.title, n == 0 ? " MAIN MENU " : " SUB MENU ");
    r.menu_number = n;
    r.selection_count = count;
    const std::int16_t kinds[] = {Direct, Batch, Information, SubMenu, Locked};
    for (int i = 0; i < kOldMaxSelections; ++i) {
        std::snprintf(r.description[i], sizeof r.description[i], "Selection %d of menu %d", i, n);
        std::snprintf(r.file_name[i], sizeof r.file_name[i], "PROG%d.EXE", i);
        std::snprintf(r.program_path[i], sizeof r.program_path[i], "C:\\APPS\\P%d", i);
        std::snprintf(r.working_directory[i], sizeof r.working_directory[i], "C:\\WORK");
        std::snprintf(r.command_line[i], sizeof r.command_line[i], "/x ^ ~ @12:30");
        r.kind[i] = kinds[i % 5];
        r.prompt_command_line[i] = i % 2 ? 0xFF : 0;
        r.pause_on_return[i] = i % 3 ? 0 : 0xFF;
    }
    if (n == 0) {
        set_text(r.file_name[3], "1");
    } else {
        set_text(r.description[0], "- Return To Previous Menu");
        set_text(r.file_name[0], "0");
        r.kind[0] = SubMenu;
    }
    set_text(r.password[1], "SECRET");
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    mkdir((dir + "/converter").c_str(), 0755);
    mkdir((dir + "/menu_file").c_str(), 0755);
    mkdir((dir + "/menu_text").c_str(), 0755);

    std::string two_menus;
    append(two_menus, old_header(2));
    append(two_menus, old_menu(0, 5));
    append(two_menus, old_menu(1, 10));
    std::string header_only;
    append(header_only, old_header(0));
    std::string odd_counts = header_only;
    append(odd_counts, old_menu(0, 12));
    append(odd_counts, old_menu(1, -1));
    odd_counts += std::string(100, 'x');  // a short last record

    bool ok = write_file(dir + "/converter/two_menus", two_menus) &&
              write_file(dir + "/converter/header_only", header_only) &&
              write_file(dir + "/converter/odd_counts", odd_counts);

    // The converted file, and a new file as the first start writes it.
    std::FILE* old_file = fmemopen(two_menus.data(), two_menus.size(), "rb");
    char* converted = nullptr;
    std::size_t converted_size = 0;
    std::FILE* new_file = open_memstream(&converted, &converted_size);
    std::FILE* sink = std::fopen("/dev/null", "w");
    ok = ok && old_file != nullptr && new_file != nullptr && sink != nullptr &&
         convert_menu_streams(old_file, new_file, sink, sink) == 0;
    if (old_file != nullptr) std::fclose(old_file);
    if (new_file != nullptr) std::fclose(new_file);
    if (sink != nullptr) std::fclose(sink);
    const std::string converted_file(converted != nullptr ? converted : "", converted_size);
    std::free(converted);
    ok = ok && write_file(dir + "/menu_file/converted", converted_file);

    std::string fresh;
    append(fresh, default_menu_header());
    append(fresh, default_main_menu(false));
    ok = ok && write_file(dir + "/menu_file/first_start", fresh);

    // The new files as text, with a sub-menu and its return entry, and as
    // they are.
    for (const auto& [name, bytes] : {std::pair{"converted", converted_file}, std::pair{"first_start", fresh}}) {
        MenuDocument document;
        ok = ok && read_menu_file(bytes, document) == 0 &&
             write_file(dir + "/menu_text/" + name + ".toml", write_menu_text(document)) &&
             write_file(dir + "/menu_text/" + name + ".dat", bytes);
    }

    if (!ok) std::perror("fuzz_seeds");
    return ok ? 0 : 1;
}
