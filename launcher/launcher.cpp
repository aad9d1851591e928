// The launcher's loop; see launcher.h. Everything that is the PC's goes
// through the PC layer: vectors (INT 21h 35h/25h), the block (48h), drive
// and directory (19h, 0Eh, 47h, 3Bh), the key (INT 16h), starting programs
// (pc::dos_exec, pc::run_command_processor).
#include "launcher/launcher.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "menu/state/handoff.h"
#include "pc/cpu.h"
#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"
#include "pc/machine_memory.h"

namespace {

constexpr const char* kBanner = "DKV program menu launcher v3.10a\n";
constexpr const char* kLoading = "Loading. . .\n";
constexpr const char* kMenuProgram = "dormek.ovl";

// last_action holds at most 80 characters including both quotation marks,
// so the second argument keeps its first 78; the rest is not logged.
constexpr std::size_t kLastActionMax = sizeof HandoffBlock::last_action - 1;
constexpr std::size_t kQuotedTextMax = kLastActionMax - 2;
constexpr std::size_t kCommandMax = sizeof HandoffBlock::command - 1;

constexpr int kVectorCtrlBreak = 0x1B;
constexpr int kVectorCtrlC = 0x23;

// The block needs 202 bytes: 13 paragraphs. The do-nothing handler gets a
// paragraph of its own, so nothing the menu program writes into the block
// can ever reach it.
constexpr std::uint16_t kBlockParagraphs = (sizeof(HandoffBlock) + 15) / 16;
constexpr std::uint8_t kIret = 0xCF;

struct LauncherState {
    pc::FarAddress block{};
    pc::FarAddress handler{};
    pc::FarAddress saved_break{};
    pc::FarAddress saved_ctrl_c{};
    bool suppressed = false;  // our handler is in both vectors
    std::uint8_t drive = 0;   // 0 = A
    // The directory as 47h gives it, without drive and leading backslash.
    // DOS's 64 bytes would cut a host directory short and the launcher would
    // come back to another one, so the whole path is kept.
    std::string directory;
};

int dos(std::uint8_t function, pc::RegisterBlock& in, pc::RegisterBlock& out) {
    in.ah = function;
    return pc::call_interrupt(0x21, in, out);
}

pc::FarAddress get_vector(int n) {
    pc::RegisterBlock in{}, out{};
    in.al = static_cast<std::uint16_t>(n);
    dos(0x35, in, out);
    return {out.es, static_cast<std::uint16_t>((out.bh << 8) | out.bl)};
}

void set_vector(int n, pc::FarAddress to) {
    pc::RegisterBlock in{}, out{};
    in.al = static_cast<std::uint16_t>(n);
    in.ds = to.segment;
    in.dh = static_cast<std::uint16_t>(to.offset >> 8);
    in.dl = static_cast<std::uint16_t>(to.offset & 0xFF);
    dos(0x25, in, out);
}

// Both are no-ops when the state is already the one asked for, so the
// saved vectors are never overwritten with our own handler.
void suppress_breaks(LauncherState& s) {
    if (s.suppressed) return;
    s.saved_break = get_vector(kVectorCtrlBreak);
    s.saved_ctrl_c = get_vector(kVectorCtrlC);
    set_vector(kVectorCtrlBreak, s.handler);
    set_vector(kVectorCtrlC, s.handler);
    s.suppressed = true;
}

void allow_breaks(LauncherState& s) {
    if (!s.suppressed) return;
    set_vector(kVectorCtrlBreak, s.saved_break);
    set_vector(kVectorCtrlC, s.saved_ctrl_c);
    s.suppressed = false;
}

bool allocate(std::uint16_t paragraphs, pc::FarAddress& out_address) {
    pc::RegisterBlock in{}, out{};
    in.bh = static_cast<std::uint16_t>(paragraphs >> 8);
    in.bl = static_cast<std::uint16_t>(paragraphs & 0xFF);
    if (dos(0x48, in, out) != 0) return false;
    // 48h answers in AX, which the register image gives as AH and AL.
    out_address = {static_cast<std::uint16_t>((out.ah << 8) | out.al), 0};
    return true;
}

std::uint8_t current_drive() {
    pc::RegisterBlock in{}, out{};
    dos(0x19, in, out);
    return static_cast<std::uint8_t>(out.al);
}

void select_drive(std::uint8_t drive) {
    pc::RegisterBlock in{}, out{};
    in.dl = drive;
    dos(0x0E, in, out);
}

std::string current_directory() {
    const pc::FarAddress buffer = pc::transfer_buffer();
    pc::RegisterBlock in{}, out{};
    in.dl = 0;
    in.ds = buffer.segment;
    in.si = buffer.offset;
    if (dos(0x47, in, out) != 0) return {};
    std::string dir;
    for (std::size_t i = 0; i < pc::kTransferBufferSize; ++i) {
        const std::uint8_t c = pc::read_byte(buffer.segment, static_cast<std::uint16_t>(buffer.offset + i));
        if (c == 0) break;
        dir += static_cast<char>(c);
    }
    return dir;
}

// A directory that no longer exists: the change fails and nothing is said.
void change_directory(const std::string& path) {
    if (path.size() + 1 > pc::kTransferBufferSize) return;
    const pc::FarAddress buffer = pc::transfer_buffer();
    pc::far_copy(path.size() + 1, pc::FarPointer::near(path.c_str()), pc::FarPointer::machine(buffer));
    pc::RegisterBlock in{}, out{};
    in.ds = buffer.segment;
    in.dh = static_cast<std::uint16_t>(buffer.offset >> 8);
    in.dl = static_cast<std::uint16_t>(buffer.offset & 0xFF);
    dos(0x3B, in, out);
}

void restore_drive_and_directory(const LauncherState& s) {
    select_drive(s.drive);
    const char letter = static_cast<char>('A' + s.drive);
    change_directory(std::string{letter, ':', '\\'} + s.directory);
}

// A key, without echo: INT 16h function 00h waits for it.
void wait_for_key() {
    pc::RegisterBlock in{}, out{};
    in.ah = 0x00;
    pc::call_interrupt(0x16, in, out);
}

// A NUL-terminated field of the block, read from machine memory; a field
// without its NUL ends at its last byte.
std::string read_field(const LauncherState& s, std::size_t offset, std::size_t max) {
    std::string text;
    for (std::size_t i = 0; i < max; ++i) {
        const std::uint8_t c =
            pc::read_byte(s.block.segment, static_cast<std::uint16_t>(s.block.offset + offset + i));
        if (c == 0) break;
        text += static_cast<char>(c);
    }
    return text;
}

void write_field(const LauncherState& s, std::size_t offset, const std::string& text) {
    pc::far_copy(text.size() + 1, pc::FarPointer::near(text.c_str()),
                 pc::FarPointer::machine(s.block.segment, static_cast<std::uint16_t>(s.block.offset + offset)));
}

// How a start of the menu program went.
struct MenuRun {
    enum class Ending { Status, NotStarted, Signal };
    Ending ending = Ending::NotStarted;
    int status = -1;  // Ending::Status: 0..255
    int signal = 0;   // Ending::Signal
};

// Starts the menu program and waits for it. `command` is cleared first,
// every time: a menu program that ends without handing a command over (a
// crash, a kill) must not leave the last one there to be run again.
MenuRun run_menu_program(const LauncherState& s, const std::string& menu_number, const std::string& address) {
    pc::write_byte(s.block.segment, s.block.offset, 0);
    const std::string program = pc::dos_search(kMenuProgram);
    if (program.empty()) return {};
    std::vector<std::string> arguments{menu_number, address};
    // The quotes make it one argument under DOS and the program receives it
    // without them; here the argument vector carries it whole already.
    const std::string last_action = read_field(s, offsetof(HandoffBlock, last_action), kLastActionMax);
    if (!last_action.empty()) arguments.push_back(pc::unquoted(last_action));
    const pc::ExecResult r = pc::dos_exec(program, arguments);
    if (!r.started()) return {};
    if (r.signal != 0) {
        // The menu program could not give the terminal back: the PC layer
        // has put its modes back (dos_exec), and its screen goes back now,
        // before anything of ours is written, so that what is said next is
        // not written over the menu.
        pc::give_back_full_screen();
        return {MenuRun::Ending::Signal, -1, r.signal};
    }
    return {MenuRun::Ending::Status, r.status, 0};
}

// "Loading. . ." tells the user at the terminal that the menu is on its
// way, as a progress line does: it is written only when standard output is
// a terminal, so a file or pipe that takes dkv's output holds only what the
// programs run from the menu wrote.
void say_loading(std::FILE* out) {
    if (isatty(fileno(out)) == 0) return;
    std::fputs(kLoading, out);
    std::fflush(out);
}

}  // namespace

int launcher_main(int argc, char** argv, std::FILE* out, std::FILE* err) {
    LauncherState s;
    if (!allocate(kBlockParagraphs, s.block) || !allocate(1, s.handler)) {
        std::fputs("dkv: not enough memory\n", err);
        return 1;
    }
    pc::write_byte(s.handler.segment, s.handler.offset, kIret);

    suppress_breaks(s);
    s.drive = current_drive();

    std::fputs(kBanner, err);
    std::fflush(err);
    say_loading(out);

    std::string last_action;
    if (argc >= 3) last_action = "\"" + std::string(argv[2]).substr(0, kQuotedTextMax) + "\"";
    write_field(s, offsetof(HandoffBlock, last_action), last_action);

    s.directory = current_directory();
    char address[16];
    std::snprintf(address, sizeof address, "%04X:%04X", s.block.segment, s.block.offset);
    // The menu number goes to the menu program as it was typed: that program
    // reads it, and shows menu 0 for anything that is not one of its menus.
    std::string menu_number = (argc >= 2 && argv[1][0] != '\0') ? argv[1] : "-1";

    MenuRun run;
    int d = 0;
    do {
        run = run_menu_program(s, menu_number, address);
        d = run.ending == MenuRun::Ending::Status ? run.status : -1;
        allow_breaks(s);
        if (run.ending == MenuRun::Ending::Signal) break;
        const std::string command = read_field(s, offsetof(HandoffBlock, command), kCommandMax);
        if (!command.empty() && d >= 0 && d <= 254) {
            const int status = pc::run_command_processor(command);
            suppress_breaks(s);
            std::fputs(kBanner, err);
            std::fflush(err);
            // A program that could not be started waits as a selection that
            // pauses does: the command processor's message ("Bad command or
            // file name") stays on the screen until a key, instead of the
            // menu coming back over it at once as if all went well.
            const bool pause =
                pc::read_byte(s.block.segment,
                              static_cast<std::uint16_t>(s.block.offset + offsetof(HandoffBlock, pause_after))) != 0;
            if (pause || pc::command_not_started(status)) {
                std::fputs("Press Any Key To Continue...\n", err);
                std::fflush(err);
                wait_for_key();
                say_loading(out);
            }
        }
        menu_number = std::to_string(d);
        restore_drive_and_directory(s);
    } while (d >= 0 && d <= 254);

    allow_breaks(s);
    if (run.ending == MenuRun::Ending::Signal) {
        // Killed or crashed: nothing it might have meant is run, and whoever
        // started dkv learns that something went wrong.
        restore_drive_and_directory(s);
        const char* name = strsignal(run.signal);
        std::fprintf(err, "dkv: %s ended by signal %d (%s); nothing more is run\n", kMenuProgram, run.signal,
                     name != nullptr ? name : "unknown");
        std::fflush(err);
        return 1;
    }
    if (d < 0) {
        std::fputs("\n\nCannot find the file DORMEK.OVL\n", err);
        std::fputs("Please place a copy in somewhere in the DOS PATH", err);
        std::fputs("This should correct this problem.", err);
        std::fflush(err);
        return 1;
    }
    return 255;
}
