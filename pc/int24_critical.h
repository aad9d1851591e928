// The critical-error interrupt 24h: what DOS does when a drive cannot be read
// during one of its calls, and which drives answer that way on the host. DOS
// (int21_dos.cpp) raises it; this file builds the registers DOS hands the
// handler, calls the handler the vector points at and turns its answer into
// the result of the interrupted INT 21h call. Setting and reading the vector
// itself is INT 21h 25h/35h (int21_vectors.cpp); the drive mapping is
// dos_filesystem.cpp's.
//
// Handlers are host functions. A program that wants its own handler asks for
// an entry address for it (critical_handler_entry) and points the vector
// there with INT 21h 25h, as a DOS program points it at its own code. Any
// vector with no handler of this process behind it (DOS's own at boot, or an
// address another program of the session left) is DOS's default.
//
// DOS's default handler would ask "Abort, Retry, Fail?" on a screen that the
// running program owns. The layer answers "Fail" for it without asking:
// nothing on the host can close a drive door while the question stands, and
// a program that wants the user told installs its own handler (the menu's
// drive checks do). After "Fail" the call returns carry set and AX = 13h +
// the critical-error code (15h for "not ready"), the extended error DOS
// reports for the failed operation.
//
// Which drives fail, and how (decided here, for the host):
// - a drive that is not mapped is no critical error at all: DOS answers
//   "invalid drive" (0Fh) before it touches a device;
// - a mapped drive whose directory is missing, not a directory or not
//   readable (ENOENT, ENOTDIR, EACCES, ELOOP, ...) is "drive not ready"
//   (02h), the answer of a floppy drive with its door open;
// - a mapped directory whose stat or access fails with EIO is a "read fault"
//   (0Bh): the device is there but its data cannot be read;
// - PC_DRIVE_x_ERROR (x the letter) forces a critical error on a mapped drive
//   whatever its directory says, for tests and for trying out the messages:
//   "not-ready" (02h), "unformatted" (07h, media type not recognised),
//   "read-fault" (0Bh), "unknown-unit" (01h), "general-failure" (0Ch); the
//   names are matched ignoring case. An empty or unknown value is ignored
//   (the drive answers as its directory says), so a typo never turns a good
//   drive bad. The setting is read at each use, as the mapping is, and is
//   heeded by the INT 21h calls that read a drive (47h, 3Bh); file I/O
//   through dos_fopen looks only at the directory.
#pragma once

#include <cstdint>
#include <optional>

#include "pc/cpu.h"
#include "pc/machine_memory.h"

namespace pc {

// The error codes DOS passes in the low byte of DI.
namespace critical_error {
inline constexpr std::uint8_t kUnknownUnit = 0x01;
inline constexpr std::uint8_t kDriveNotReady = 0x02;
inline constexpr std::uint8_t kUnknownMedia = 0x07;
inline constexpr std::uint8_t kReadFault = 0x0B;
inline constexpr std::uint8_t kGeneralFailure = 0x0C;
// The extended error a call fails with after "Fail": this plus the code.
inline constexpr std::uint16_t kExtendedErrorBase = 0x13;
// AH on entry: bit 7 set for an error that is not a disk error (a bad FAT
// image or a character device); bits 3-5 the answers DOS allows.
inline constexpr std::uint8_t kNotDiskError = 0x80;
}  // namespace critical_error

// A handler's answer in AL, as DOS's interface numbers them.
enum class CriticalAction : std::uint8_t {
    Ignore = 0,
    Retry = 1,
    Abort = 2,
    Fail = 3,
};

// What a handler is given and may change.
struct CriticalErrorFrame {
    // DOS's registers on entry: AH the error class (see above), AL the drive
    // (0 = A), DI's low byte the error code, BP:SI the device header (0000:0000
    // here: the host has no driver chain to point into).
    Registers dos{};
    // The program's registers as at its INT 21h instruction, saved by DOS on
    // the stack under its own return address.
    Registers caller{};
    // Set by a handler that dropped DOS's frame and returned straight to the
    // program with `caller` (its AX and carry are then the call's result).
    bool returned_to_caller = false;
};
using CriticalErrorHandler = CriticalAction (*)(CriticalErrorFrame& frame);

// The far address that stands for a handler: the same address for the same
// function every time. At most kMaxCriticalHandlers different handlers get
// one per process (a program has one or two); beyond that the answer is
// 0000:0000, which no vector should point at, and the caller keeps DOS's.
inline constexpr int kMaxCriticalHandlers = 4;
FarAddress critical_handler_entry(CriticalErrorHandler handler);
// Forgets every handler's entry. For tests.
void reset_critical_handlers();

// Runs the handler a vector points at (DOS's default answers Fail, see
// above). Handlers chain to the vector they replaced through this.
CriticalAction call_critical_vector(FarAddress vector, CriticalErrorFrame& frame);

// The critical error a drive (0 = A) would raise when DOS reads it; none for
// a ready drive and for one that is not mapped.
std::optional<std::uint8_t> drive_critical_error(int drive);

// DOS's side, during an INT 21h call on `regs` that needs the drive: raises
// INT 24h through the current vector and leaves in `regs` what the call
// returns. Retry and Ignore are taken as Fail: within one call nothing on the
// host can change what the drive answers, so a retry would only ask again,
// and ignoring would hand the program data that was never read. Abort is
// taken as Fail as well: ending the program from inside a layer call would
// skip its own clean-up; the program sees the failure and decides.
void raise_critical_error(Registers& regs, int drive, std::uint8_t code);

}  // namespace pc
