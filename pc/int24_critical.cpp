// The critical-error path of INT 24h and the host's answer to which drives
// raise it; see int24_critical.h. The vector table is machine memory
// (machine_memory.h); INT 21h (int21_dos.cpp) decides when a call needs a
// drive and calls raise_critical_error.
#include "pc/int24_critical.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "pc/dos_filesystem.h"

namespace pc {
namespace {

constexpr std::uint8_t kIret = 0xCF;
constexpr std::uint16_t kCriticalVector = 0x24 * 4;

// The entries sit in the running program's data segment, just past the
// transfer buffer, 16 bytes apart (a paragraph each, as a DOS program's small
// handler would take), each holding an IRET so that anything that jumped
// there for real would come straight back.
constexpr std::uint16_t kFirstEntryOffset = static_cast<std::uint16_t>(kTransferBufferSize);
constexpr std::uint16_t kEntryStride = 0x10;

// This process's handlers by entry slot. Per process on purpose: the
// addresses live in memory the whole session shares, the functions do not.
std::array<CriticalErrorHandler, kMaxCriticalHandlers> g_handlers{};

FarAddress entry_address(int slot) {
    return {program_data_segment(), static_cast<std::uint16_t>(kFirstEntryOffset + slot * kEntryStride)};
}

// The handler behind an address, none for DOS's default.
CriticalErrorHandler handler_at(FarAddress vector) {
    for (int slot = 0; slot < kMaxCriticalHandlers; ++slot) {
        const FarAddress a = entry_address(slot);
        if (g_handlers[slot] != nullptr && a.segment == vector.segment && a.offset == vector.offset)
            return g_handlers[slot];
    }
    return nullptr;
}

struct ForcedError {
    std::string_view name;
    std::uint8_t code;
};
constexpr ForcedError kForcedErrors[] = {
    {"not-ready", critical_error::kDriveNotReady},   {"unformatted", critical_error::kUnknownMedia},
    {"read-fault", critical_error::kReadFault},      {"unknown-unit", critical_error::kUnknownUnit},
    {"general-failure", critical_error::kGeneralFailure},
};
static_assert(std::size(kForcedErrors) == 5);

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::optional<std::uint8_t> forced_error(int drive) {
    const std::string name = std::string("PC_DRIVE_") + static_cast<char>('A' + drive) + "_ERROR";
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    for (const ForcedError& f : kForcedErrors)
        if (equal_ignoring_case(value, f.name)) return f.code;
    return std::nullopt;
}

// EIO from the host is a device that answers but cannot deliver its data;
// every other reason the directory cannot be read is a drive with nothing
// readable in it.
std::uint8_t code_for_unreadable(const std::string& root) {
    struct stat st {};
    errno = 0;
    if (::stat(root.c_str(), &st) != 0) return errno == EIO ? critical_error::kReadFault : critical_error::kDriveNotReady;
    errno = 0;
    if (S_ISDIR(st.st_mode) && ::access(root.c_str(), R_OK | X_OK) != 0 && errno == EIO)
        return critical_error::kReadFault;
    return critical_error::kDriveNotReady;
}

}  // namespace

FarAddress critical_handler_entry(CriticalErrorHandler handler) {
    if (handler == nullptr) return {0, 0};
    int free_slot = -1;
    for (int slot = 0; slot < kMaxCriticalHandlers; ++slot) {
        if (g_handlers[slot] == handler) {
            free_slot = slot;
            break;
        }
        if (g_handlers[slot] == nullptr && free_slot < 0) free_slot = slot;
    }
    if (free_slot < 0) return {0, 0};
    g_handlers[free_slot] = handler;
    // Written on every request: a new boot clears machine memory, not this table.
    const FarAddress a = entry_address(free_slot);
    write_byte(a.segment, a.offset, kIret);
    return a;
}

void reset_critical_handlers() { g_handlers.fill(nullptr); }

CriticalAction call_critical_vector(FarAddress vector, CriticalErrorFrame& frame) {
    if (CriticalErrorHandler handler = handler_at(vector)) return handler(frame);
    return CriticalAction::Fail;  // DOS's default, answered for the user (see the header)
}

std::optional<std::uint8_t> drive_critical_error(int drive) {
    const std::optional<std::string> root = drive_root(drive);
    if (!root) return std::nullopt;
    if (const auto forced = forced_error(drive)) return forced;
    if (drive_status(drive) != PathStatus::NotReady) return std::nullopt;
    return code_for_unreadable(*root);
}

void raise_critical_error(Registers& regs, int drive, std::uint8_t code) {
    CriticalErrorFrame frame;
    // A read in DOS's own area of the disk (the directory), with Fail and
    // Retry allowed (bits 3 and 4), as DOS 3 and later say.
    constexpr std::uint8_t kReadDosAreaFailRetry = 0x18;
    frame.dos = regs;
    frame.dos.ax = static_cast<std::uint16_t>((kReadDosAreaFailRetry << 8) | static_cast<std::uint8_t>(drive));
    frame.dos.di = code;
    frame.dos.bp = 0;
    frame.dos.si = 0;
    frame.caller = regs;
    const FarAddress vector{read_word(0, static_cast<std::uint16_t>(kCriticalVector + 2)),
                            read_word(0, kCriticalVector)};
    const CriticalAction action = call_critical_vector(vector, frame);
    if (frame.returned_to_caller) {
        regs = frame.caller;
        return;
    }
    switch (action) {
        case CriticalAction::Ignore:  // taken as Fail: see the header
        case CriticalAction::Retry:
        case CriticalAction::Abort:
        case CriticalAction::Fail: break;
    }
    regs.carry = true;
    regs.ax = static_cast<std::uint16_t>(critical_error::kExtendedErrorBase + code);
}

}  // namespace pc
