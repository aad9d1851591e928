// libFuzzer target over the menu file reader (menu/data/menu_file.h): any
// bytes as DORMEK.DAT in a temporary directory, read on a scripted machine
// by load_header and by read_menu of several menu numbers, each read
// repainting the menu screen as the menu loop has it. The script answers
// the message boxes of a failed read with Escape. Besides the sanitizers'
// checks, the reader is held to what it promises:
//   - after load_header, menu_count is 1 to 255 and the header's texts end
//     in the field;
//   - read_menu gives 0 with a record whose selection_count is 0 to 15,
//     whose texts end in their fields and whose menu_number is n; or -1 with
//     the current menu unchanged.
// The converter's target is converter_fuzz.cpp.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/record_settings.h"
#include "menu/runtime/program_state.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/view/menu_screen.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/scripted_backend.h"

namespace {

// A broken promise ends the run as a crash does, with the input saved.
#define REQUIRE(condition)                                                                 \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "menu_file_fuzz: %s failed, line %d\n", #condition, __LINE__); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

std::string g_dir;        // the temporary directory, host path
std::string g_host_file;  // its DORMEK.DAT

// More Escapes than reads: every failed read shows one box.
constexpr int kAnswers = 24;

void remove_dir() {
    std::error_code ec;
    std::filesystem::remove_all(g_dir, ec);
}

template <std::size_t N>
bool terminated(const char (&text)[N]) {
    return std::memchr(text, '\0', N) != nullptr;
}

bool record_is_safe(const MenuRecord& r, std::int16_t n) {
    if (r.selection_count < 0 || r.selection_count > kMaxSelections || r.menu_number != n) return false;
    if (!terminated(r.title) || !terminated(r.fill_string)) return false;
    for (int i = 0; i < kMaxSelections; ++i)
        if (!terminated(r.description[i]) || !terminated(r.file_name[i]) || !terminated(r.program_path[i]) ||
            !terminated(r.working_directory[i]) || !terminated(r.command_line[i]) || !terminated(r.password[i]))
            return false;
    return true;
}

void read_and_check(std::int16_t n) {
    const MenuRecord before = current_menu;
    bool repaint = false;
    const int result = read_menu(n, &repaint);
    if (result == 0 && repaint) draw_menu_screen();
    REQUIRE(result == 0 || result == -1);
    if (result == 0)
        REQUIRE(record_is_safe(current_menu, n));
    else
        REQUIRE(std::memcmp(&before, &current_menu, sizeof before) == 0);
}

void read_file() {
    load_header();
    REQUIRE(menu_header.menu_count >= 1 && menu_header.menu_count <= 255);
    REQUIRE(terminated(menu_header.billboard) && terminated(menu_header.master_password) &&
            terminated(menu_header.editor_name));
    load_working_settings();
    // The menus a file names (its first and last, one past its records) and
    // numbers no file holds.
    const std::int16_t last = static_cast<std::int16_t>(menu_header.menu_count - 1);
    const std::int16_t records = menu_header.record_count;
    for (const std::int16_t n : {std::int16_t{0}, std::int16_t{1}, last, records, std::int16_t{-1},
                                 std::int16_t{254}, std::int16_t{32767}, std::int16_t{-32768}})
        read_and_check(n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (std::filesystem::temp_directory_path() / "menu-file-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 1;
    g_dir = std::filesystem::canonical(pattern).string();
    g_host_file = g_dir + "/DORMEK.DAT";
    std::atexit(remove_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(g_host_file.c_str(), "wb");
    REQUIRE(f != nullptr);
    REQUIRE(std::fwrite(data, 1, size, f) == size);
    REQUIRE(std::fclose(f) == 0);

    pc::ScriptedBackend& script = pc::boot_scripted();
    for (int i = 0; i < kAnswers; ++i) script.key(pc::keys::kEsc);
    reset_menu_program();
    init_video();
    menu_file_path = pc::host_to_dos_path(g_host_file);

    try {
        read_file();
    } catch (const pc::ScriptExhausted&) {
        // More boxes than answers: not a fault of the reader, just the end of this input.
    } catch (const pc::ProgramExit&) {
        // load_header ends the program when the file cannot be opened; it always can here.
        REQUIRE(false);
    }
    reset_video_state();  // frees the windows a box left open
    pc::shutdown();
    return 0;
}
