// The host functions behind the interrupts, one per service group, and the
// entry points through which the backends feed the BIOS and the mouse driver
// (what a PC's hardware interrupt handlers would do).
#pragma once

#include <cstdint>
#include <optional>

#include "pc/cpu.h"
#include "pc/machine_profile.h"

namespace pc {

void int10_video(Registers& regs);      // int10_video.cpp
void int11_equipment(Registers& regs);  // int11_int12_equipment.cpp
void int12_memory_size(Registers& regs);
void int15_system(Registers& regs);     // int15_int17_bios.cpp
void int17_printer(Registers& regs);
void int16_keyboard(Registers& regs);   // int16_keyboard.cpp
void int21_dos(Registers& regs);        // int21_dos.cpp
void int33_mouse(Registers& regs);      // int33_mouse.cpp
void int67_ems(Registers& regs);        // int67_ems.cpp

// INT 21h functions 25h and 35h, set and get interrupt vector (int21_vectors.cpp).
void int21_set_vector(Registers& regs);
void int21_get_vector(Registers& regs);

// The expanded memory manager (int67_ems.cpp) at boot: with none in the
// profile, the interrupt 67h vector is cleared to 0000:0000.
void reset_ems(const MachineProfile& profile);

// DOS (int21_dos.cpp): back to boot state, the current drive and directories
// from the host's working directory (dos_filesystem.h) and the date from the
// host's local date.
void reset_dos();
// Sets DOS's calendar date, for the machine itself and its tests (function
// 2Bh refuses every date: the date is the host's); false, and nothing
// changes, for a day that does not exist or a year outside 1980-2099.
bool set_dos_date(int year, int month, int day);
// True for a day that exists in DOS's calendar range (1980-2099): what DATE
// takes as a date.
bool valid_dos_date(int year, int month, int day);

// Ports (ports.cpp): back to power-on state for the profile.
void reset_ports(const MachineProfile& profile);

// The BIOS keyboard buffer (int16_keyboard.cpp): 16 word slots at
// 0040:001E-003D with head and tail at 1Ah and 1Ch, one slot always kept free,
// so at most 15 keystrokes wait. A push into a full buffer is dropped (a real
// BIOS beeps) and returns false.
bool keyboard_push(std::uint8_t scan_code, std::uint8_t character);
int keyboard_count();
// Forgets how the last poll went; at boot.
void reset_keyboard_polls();
// What a program that waits for a key in a loop (function 01h, its own idle
// work between the polls) says of that work: nothing it shows changes
// before the tick count reaches `tick`, or, without one, before a key or the
// mouse comes. The next poll that finds no key may then sleep that long
// instead of one tick (Backend::keyboard_wait). The screen is brought up to
// date now; the word holds for the next INT 16h call only, and not at all
// when the screen changed before it (the program drew something after
// all). A PC polls on without pause, so nothing the program sees changes.
void keyboard_idle_until(std::optional<std::uint32_t> tick);

// Whether the program takes typed text now: a field is being edited and
// waits for its key (the field editor says so). A PC has no such thing;
// the terminal backend needs it for pastes, which are text for the current
// field and nothing anywhere else, so pasted characters reach the BIOS
// buffer only while this is on. Per process, like the terminal; off at
// boot and attach.
void set_text_entry(bool on);
bool text_entry();
// Text entry on for the scope it lives in, and as it was again after, so
// that a nested editor (a prompt inside a help window inside a field)
// hands it back right however the scope ends.
class TextEntryScope {
public:
    explicit TextEntryScope(bool on = true) : before_(text_entry()) { set_text_entry(on); }
    ~TextEntryScope() { set_text_entry(before_); }
    TextEntryScope(const TextEntryScope&) = delete;
    TextEntryScope& operator=(const TextEntryScope&) = delete;

private:
    bool before_;
};

// The mouse driver (int33_mouse.cpp). Motion is in mickeys (8 per text cell
// in each direction); buttons are 0 left, 1 right, 2 middle.
void reset_mouse_driver(bool present);
void mouse_motion(int dx_mickeys, int dy_mickeys);
void mouse_button(int button, bool down);
inline constexpr int kMickeysPerCell = 8;

}  // namespace pc
