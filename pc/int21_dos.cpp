// INT 21h, the DOS services our programs call through call_interrupt: drive
// and directory (0Eh, 19h, 3Bh, 47h), version (30h), date and time (2Ah-2Dh),
// the BREAK and VERIFY flags (33h, 2Eh, 54h), memory (48h, 49h: dos_memory.cpp), the interrupt vectors (25h, 35h:
// int21_vectors.cpp), the critical errors of drives that cannot be read
// (INT 24h: int24_critical.cpp), free disk space (36h: int21_disk.cpp), starting a
// program (4Bh, 4Dh: dos_exec.cpp), and DOS's
// calendar, kept in the DOS data area (dos_data_area.h). File names and
// drives are dos_filesystem.cpp's; this file reads and writes the registers
// and the buffers they point at. Strings in machine memory are read
// and written within their segment (the offset wraps at 64 KiB, as 8086 string
// instructions do), so no pointer can reach outside machine memory.
#include <cstdio>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>

#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/dos_data_area.h"
#include "pc/dos_filesystem.h"
#include "pc/int21_disk.h"
#include "pc/int24_critical.h"
#include "pc/dos_memory.h"
#include "pc/dos_exec.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/services.h"

namespace pc {
namespace {

using namespace dos_area;

// DOS's own calendar range: the date functions refuse anything outside it.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2099;

// 47h returns success with AX = 0100h; programs do not look, but DOS does it.
constexpr std::uint16_t kCurrentDirectoryOk = 0x0100;

void fail(Registers& regs, std::uint16_t code) {
    regs.carry = true;
    regs.ax = code;
}

// The one place a drive that cannot be read is answered: DOS raises the
// critical-error interrupt 24h and the call returns what the handler's
// answer makes of it (int24_critical.h). True when the drive raised one.
bool critical_drive_error(Registers& regs, int drive) {
    const std::optional<std::uint8_t> code = drive_critical_error(drive);
    if (!code) return false;
    raise_critical_error(regs, drive, *code);
    return true;
}

// ASCIIZ at seg:off, at most kTransferBufferSize bytes with its NUL: the
// largest buffer our programs hand over. A string that has not ended by then
// is refused rather than read on into whatever follows it.
std::optional<std::string> read_asciiz(std::uint16_t segment, std::uint16_t offset) {
    std::string out;
    for (std::size_t i = 0; i < kTransferBufferSize; ++i) {
        const std::uint8_t b = read_byte(segment, static_cast<std::uint16_t>(offset + i));
        if (b == 0) return out;
        out += static_cast<char>(b);
    }
    return std::nullopt;
}

// ---- the calendar ------------------------------------------------------------

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static_assert(std::size(kDays) == 12);
    if (month < 1 || month > 12) return 31;  // a scribbled month still advances sanely
    return month == 2 && leap_year(year) ? 29 : kDays[month - 1];
}

bool valid_date(int year, int month, int day) {
    return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
           day <= days_in_month(year, month);
}

// 0 = Sunday (Sakamoto's method).
int weekday(int year, int month, int day) {
    static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12) month = 1;
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

void store_date(int year, int month, int day) {
    write_word(kSegment, kDateYear, static_cast<std::uint16_t>(year));
    write_byte(kSegment, kDateMonth, static_cast<std::uint8_t>(month));
    write_byte(kSegment, kDateDay, static_cast<std::uint8_t>(day));
}

void advance_date() {
    int year = read_word(kSegment, kDateYear);
    int month = read_byte(kSegment, kDateMonth);
    int day = read_byte(kSegment, kDateDay) + 1;
    if (day > days_in_month(year, month)) {
        day = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    store_date(year, month, day);
}

// What DOS's clock driver does on every read: take the time from the BIOS
// tick count and, when the BIOS says midnight has passed since the last read,
// move the date on by a day and clear the flag. The flag is not a count: two
// midnights without a read in between cost a day, as on a PC.
std::uint32_t read_clock() {
    sync_clock();  // the timer interrupt a real PC would have taken meanwhile
    if (read_byte(bda::kSegment, bda::kMidnightFlag) != 0) {
        write_byte(bda::kSegment, bda::kMidnightFlag, 0);
        advance_date();
    }
    return read_dword(bda::kSegment, bda::kTickCount) % bda::kTicksPerDay;
}

// ---- the functions -------------------------------------------------------------

// 0Eh: DL = drive (0 = A). An invalid drive leaves the current one; AL is the
// number of drive letters either way.
void select_drive(Registers& regs) {
    dos_select_drive(regs.dl());
    regs.set_al(kDriveCount);
}

void current_drive(Registers& regs) { regs.set_al(static_cast<std::uint8_t>(dos_current_drive())); }

// 2Ah: CX year, DH month, DL day, AL weekday.
void get_date(Registers& regs) {
    read_clock();
    const int year = read_word(kSegment, kDateYear);
    const int month = read_byte(kSegment, kDateMonth);
    const int day = read_byte(kSegment, kDateDay);
    regs.cx = static_cast<std::uint16_t>(year);
    regs.set_dh(static_cast<std::uint8_t>(month));
    regs.set_dl(static_cast<std::uint8_t>(day));
    regs.set_al(static_cast<std::uint8_t>(weekday(year, month, day)));
}

// 2Bh and 2Dh: the date and the time are the host's, which no program of a
// user's session sets; DOS's calendar follows the host's date from boot
// (reset_dos) and the time is the host's tick count. So every date and time
// is refused with AL = FFh, the one refusal these functions have, as the
// DATE and TIME commands refuse them (command/clock_commands.cpp).
void refuse_clock_setting(Registers& regs) { regs.set_al(0xFF); }

// 2Ch: CH hour, CL minute, DH second, DL hundredths, from the tick count at
// 1193180 / 65536 ticks per second, truncated as DOS truncates.
void get_time(Registers& regs) {
    const std::uint64_t hundredths = std::uint64_t{read_clock()} * 65536 * 100 / 1193180;
    regs.set_ch(static_cast<std::uint8_t>(hundredths / 360000));
    regs.set_cl(static_cast<std::uint8_t>(hundredths / 6000 % 60));
    regs.set_dh(static_cast<std::uint8_t>(hundredths / 100 % 60));
    regs.set_dl(static_cast<std::uint8_t>(hundredths % 100));
}

// 33h: AL = 0 reads the BREAK flag into DL, AL = 1 sets it from DL (0 or
// 1). Other subfunctions answer AL = FFh, as DOS answers one it lacks. The
// flag is kept for BREAK to show; the host decides when Ctrl-C is seen.
void break_flag(Registers& regs) {
    if (regs.al() == 0x00) {
        regs.set_dl(read_byte(kSegment, kBreakFlag));
    } else if (regs.al() == 0x01) {
        write_byte(kSegment, kBreakFlag, regs.dl() != 0 ? 1 : 0);
    } else {
        regs.set_al(0xFF);
    }
}

// 2Eh: AL = 0 or 1 sets the VERIFY flag; 54h reads it into AL. Writes are
// not read back here (the host's file system has its own checks); the flag
// is kept for VERIFY to show.
void set_verify_flag(Registers& regs) { write_byte(kSegment, kVerifyFlag, regs.al() != 0 ? 1 : 0); }
void get_verify_flag(Registers& regs) { regs.set_al(read_byte(kSegment, kVerifyFlag)); }

// 30h: AL major, AH minor; BX and CX (OEM and serial number) zero.
void get_version(Registers& regs) {
    regs.set_al(profile().dos_major);
    regs.set_ah(profile().dos_minor);
    regs.bx = 0;
    regs.cx = 0;
}

// 3Bh: DS:DX names the directory. A drive in the path changes that drive's
// directory; the current drive stays.
void change_directory(Registers& regs) {
    const auto path = read_asciiz(regs.ds, regs.dx);
    if (!path) {
        fail(regs, dos_error::kPathNotFound);
        return;
    }
    // The drive is read before the directory is looked for, as DOS does;
    // a drive forced to fail (PC_DRIVE_x_ERROR) fails even where the host
    // directory is there.
    const ResolvedPath r = resolve_dos_path(*path);
    if ((r.status == PathStatus::Ok || r.status == PathStatus::NotReady) && critical_drive_error(regs, r.drive))
        return;
    const std::uint16_t error = dos_change_directory(*path);
    if (error != 0) fail(regs, error);
}

// 47h: DL = drive (0 = current, 1 = A); the directory goes to DS:SI without
// drive and leading backslash. DOS's buffer is 64 bytes and its paths at most
// 63 characters; a host directory is longer, and our programs hand over the
// 512-byte transfer buffer, so the whole path is written, at most
// kDirectorySlotSize bytes with the NUL. A caller with a buffer of its own
// must give it that much room.
void get_current_directory(Registers& regs) {
    const int drive = regs.dl() == 0 ? dos_current_drive() : regs.dl() - 1;
    const PathStatus status = drive_status(drive);
    if (status == PathStatus::InvalidDrive) {
        fail(regs, dos_error::kInvalidDrive);
        return;
    }
    if (critical_drive_error(regs, drive)) return;
    const std::string dir = dos_current_directory(drive);
    for (std::size_t i = 0; i <= dir.size(); ++i)
        write_byte(regs.ds, static_cast<std::uint16_t>(regs.si + i),
                   i < dir.size() ? static_cast<std::uint8_t>(dir[i]) : 0);
    regs.ax = kCurrentDirectoryOk;
}

void unknown_function(Registers& regs) {
#ifndef NDEBUG
    std::fprintf(stderr, "pc: INT 21h function %02Xh not served\n", regs.ah());
#endif
    fail(regs, dos_error::kInvalidFunction);
}

}  // namespace

void int21_dos(Registers& regs) {
    switch (regs.ah()) {
        case 0x0E: select_drive(regs); break;           // select drive
        case 0x19: current_drive(regs); break;          // get current drive
        case 0x25: int21_set_vector(regs); break;       // set interrupt vector (int21_vectors.cpp)
        case 0x2A: get_date(regs); break;               // get date
        case 0x2B: refuse_clock_setting(regs); break;   // set date
        case 0x2C: get_time(regs); break;               // get time
        case 0x2D: refuse_clock_setting(regs); break;   // set time
        case 0x2E: set_verify_flag(regs); break;        // set VERIFY
        case 0x30: get_version(regs); break;            // get DOS version
        case 0x33: break_flag(regs); break;             // get or set BREAK
        case 0x35: int21_get_vector(regs); break;       // get interrupt vector (int21_vectors.cpp)
        case 0x36: int21_free_disk_space(regs); break;  // get free disk space (int21_disk.cpp)
        case 0x3B: change_directory(regs); break;       // change directory
        case 0x47: get_current_directory(regs); break;  // get current directory
        case 0x48: int21_allocate_memory(regs); break;  // allocate memory (dos_memory.cpp)
        case 0x49: int21_free_memory(regs); break;      // free allocated memory (dos_memory.cpp)
        case 0x4B: int21_exec(regs); break;             // load and execute a program (dos_exec.cpp)
        case 0x4D: int21_return_code(regs); break;      // get the child's return code (dos_exec.cpp)
        case 0x54: get_verify_flag(regs); break;        // get VERIFY
        default: unknown_function(regs); break;
    }
}

bool valid_dos_date(int year, int month, int day) { return valid_date(year, month, day); }

bool set_dos_date(int year, int month, int day) {
    if (!valid_date(year, month, day)) return false;
    store_date(year, month, day);
    return true;
}

// The date is the host's local date at boot; from then on DOS keeps it, as a
// PC's DOS keeps the date it read at start-up, moving it on at midnight.
void reset_dos() {
    reset_dos_filesystem();
    write_byte(kSegment, kBreakFlag, 0);
    write_byte(kSegment, kVerifyFlag, 0);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) != nullptr)
        store_date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    else
        store_date(kFirstYear, 1, 1);
}

}  // namespace pc
