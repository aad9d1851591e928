// INT 16h, the keyboard BIOS, and the BIOS keyboard buffer it reads. The
// buffer is the real one in the BIOS data area (head 1Ah, tail 1Ch, slots
// 1Eh-3Dh, offsets relative to segment 0040h), so keystrokes left there by one
// program are there for the next. Every poll first brings the display up to
// date; a poll that finds nothing lets the backend sleep until the next timer
// tick or input, so a program polling in a loop never spins.
#include "pc/backend.h"
#include "pc/bios_data_area.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/services.h"

namespace pc {
namespace {

using namespace bda;

// Whether the last status poll found the buffer empty: only a poll that
// follows an empty one may sleep (see Backend::keyboard_idle).
bool g_last_poll_empty = false;

std::uint16_t next_slot(std::uint16_t offset) {
    offset = static_cast<std::uint16_t>(offset + 2);
    return offset >= kKeyboardBufferEnd ? kKeyboardBufferStart : offset;
}

bool buffer_empty() { return read_word(kSegment, kKeyboardHead) == read_word(kSegment, kKeyboardTail); }

std::uint16_t peek_key() { return read_word(kSegment, read_word(kSegment, kKeyboardHead)); }

std::uint16_t pop_key() {
    const std::uint16_t head = read_word(kSegment, kKeyboardHead);
    const std::uint16_t key = read_word(kSegment, head);
    write_word(kSegment, kKeyboardHead, next_slot(head));
    return key;
}

// Sanitises head and tail if a program scribbled over them: a pointer outside
// the slots or misaligned would otherwise make the BIOS read anywhere.
void check_pointers() {
    for (std::uint16_t field : {kKeyboardHead, kKeyboardTail}) {
        const std::uint16_t v = read_word(kSegment, field);
        if (v < kKeyboardBufferStart || v >= kKeyboardBufferEnd || (v - kKeyboardBufferStart) % 2 != 0)
            write_word(kSegment, field, kKeyboardBufferStart);
    }
}

void poll_once() {
    backend().present();
    backend().poll_input();
    sync_clock();
    check_pointers();
}

}  // namespace

void reset_keyboard_polls() { g_last_poll_empty = false; }

bool keyboard_push(std::uint8_t scan_code, std::uint8_t character) {
    check_pointers();
    const std::uint16_t tail = read_word(kSegment, kKeyboardTail);
    const std::uint16_t next = next_slot(tail);
    if (next == read_word(kSegment, kKeyboardHead)) return false;  // full: 15 keys wait
    write_word(kSegment, tail, static_cast<std::uint16_t>((scan_code << 8) | character));
    write_word(kSegment, kKeyboardTail, next);
    return true;
}

int keyboard_count() {
    check_pointers();
    const int head = read_word(kSegment, kKeyboardHead);
    const int tail = read_word(kSegment, kKeyboardTail);
    const int slots = (kKeyboardBufferEnd - kKeyboardBufferStart) / 2;
    return ((tail - head) / 2 + slots) % slots;
}

void int16_keyboard(Registers& regs) {
    switch (regs.ah()) {
        case 0x00:  // wait for a keystroke and read it
            poll_once();
            while (buffer_empty()) {
                backend().keyboard_idle(true);
                poll_once();
            }
            regs.ax = pop_key();
            g_last_poll_empty = false;
            break;
        case 0x01:  // is a keystroke waiting? ZF clear and AX = it, without removing it
            poll_once();
            if (buffer_empty()) {
                backend().keyboard_idle(g_last_poll_empty);
                poll_once();
            }
            regs.zero = buffer_empty();
            g_last_poll_empty = regs.zero;
            if (!regs.zero) regs.ax = peek_key();
            break;
        default: regs.carry = true; break;
    }
}

}  // namespace pc
