// The drive checks SAFERUN makes before it changes to a working directory or
// hands over a command with a drive letter: check_drive, the one DOS call it
// makes under the program's own critical-error handler, and that handler.
// Drive numbers are DOS's for function 47h: 1 for A, 2 for B, ... (0 the
// current drive). How a critical error reaches the handler, and which host
// drives raise which error, is the PC layer's (pc/int24_critical.h); the
// boxes are message_boxes.cpp's.
#include "menu/launch/drive_checks.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "menu/screen/keyboard.h"
#include "menu/screen/message_boxes.h"
#include "pc/cpu.h"

namespace {

// The vector trap_critical_errors (0) replaced. The handler runs on DOS's
// registers, not the program's data segment, so on a PC this would sit in
// the handler's own code segment; a host function reaches its own static
// data without a segment, which is the same thing here.
struct SavedVector {
    pc::FarAddress vector{};
    bool saved = false;  // between mode 0 and the next other mode
};
SavedVector g_previous;

constexpr int kCriticalErrorInterrupt = 0x24;
constexpr int kDosInterrupt = 0x21;
constexpr std::uint16_t kCriticalErrorBase = 0x80;
// DOS's directory buffer for 47h: 63 characters and the NUL.
constexpr std::size_t kDirectoryBuffer = 64;

struct KnownError {
    int code;
    const char* text;
};
constexpr KnownError kKnownErrors[] = {
    {0x81, "Unknown drive selected"},
    {0x82, "Drive not ready, make sure disk door is closed"},
    {0x87, "Unknown media type. Disk not formated?"},
    {0x8B, "Error reading drive"},
    {0x8C, "General failure reading drive"},
};
static_assert(std::size(kKnownErrors) == 5);

pc::FarAddress get_vector(int interrupt) {
    pc::RegisterBlock in{}, out{};
    in.ah = 0x35;
    in.al = static_cast<std::uint16_t>(interrupt);
    pc::call_interrupt(kDosInterrupt, in, out);
    return {out.es, static_cast<std::uint16_t>((out.bh << 8) | out.bl)};
}

// A vector at segment 0 cannot be set this way (call_interrupt keeps the
// program's DS for 0); no handler lives in the vector table itself, so
// nothing real is lost.
void set_vector(int interrupt, pc::FarAddress vector) {
    pc::RegisterBlock in{}, out{};
    in.ah = 0x25;
    in.al = static_cast<std::uint16_t>(interrupt);
    in.ds = vector.segment;
    in.dh = static_cast<std::uint16_t>(vector.offset >> 8);
    in.dl = static_cast<std::uint16_t>(vector.offset & 0xFF);
    pc::call_interrupt(kDosInterrupt, in, out);
}

}  // namespace

pc::CriticalAction critical_error_handler(pc::CriticalErrorFrame& frame) {
    if ((frame.dos.ah() & pc::critical_error::kNotDiskError) != 0)
        return pc::call_critical_vector(g_previous.vector, frame);
    // Drop DOS's frame and return to the program as if its call had failed;
    // the program's other registers are the ones DOS saved.
    frame.caller.ax = static_cast<std::uint16_t>(kCriticalErrorBase + (frame.dos.di & 0xFF));
    frame.caller.carry = true;
    frame.returned_to_caller = true;
    return pc::CriticalAction::Fail;  // not looked at once returned_to_caller is set
}

void reset_drive_checks() { g_previous = SavedVector{}; }

void trap_critical_errors(int mode) {
    if (mode == 0) {
        // Installing twice without a restore keeps the first saved vector:
        // saving our own handler as "previous" would make it chain to itself.
        if (g_previous.saved) return;
        const pc::FarAddress entry = pc::critical_handler_entry(critical_error_handler);
        if (entry.segment == 0) return;  // no entry to be had: DOS's own answer stays in force
        g_previous.vector = get_vector(kCriticalErrorInterrupt);
        g_previous.saved = true;
        set_vector(kCriticalErrorInterrupt, entry);
        return;
    }
    if (!g_previous.saved) return;  // nothing was replaced
    set_vector(kCriticalErrorInterrupt, g_previous.vector);
    g_previous.saved = false;
}

int get_drive_directory(int drive, char* buffer) {
    // The layer writes the whole host directory, which outgrows DOS's 64
    // bytes, so the call gets the transfer buffer and the caller's buffer
    // the first 63 characters of it. Nobody reads the text here.
    const pc::FarAddress transfer = pc::transfer_buffer();
    pc::RegisterBlock in{}, out{};
    in.ah = 0x47;
    in.dl = static_cast<std::uint16_t>(drive & 0xFF);
    in.ds = transfer.segment;
    in.si = transfer.offset;
    const int code = pc::call_interrupt(kDosInterrupt, in, out);
    if (buffer != nullptr) {
        buffer[0] = '\0';
        if (code == 0) {
            pc::far_copy(kDirectoryBuffer - 1, pc::FarPointer::machine(transfer), pc::FarPointer::near(buffer));
            buffer[kDirectoryBuffer - 1] = '\0';
        }
    }
    return code;
}

int check_drive(int drive) {
    // DL holds one byte: a number that does not fit names no drive, and is
    // refused here rather than wrapped onto one that exists.
    if (drive < 0 || drive > 0xFF) return -1;
    char directory[kDirectoryBuffer];
    trap_critical_errors(0);
    const int code = get_drive_directory(drive, directory);
    trap_critical_errors(1);
    if (code == 0) return 0;
    for (const KnownError& e : kKnownErrors) {
        if (e.code != code) continue;
        error_beep();
        message_box(" Error ", e.text);
        break;
    }
    return -1;
}
