// INT 16h, the keyboard BIOS, and the BIOS keyboard buffer it reads. The
// buffer is the real one in the BIOS data area (head 1Ah, tail 1Ch, slots
// 1Eh-3Dh, offsets relative to segment 0040h), so keystrokes left there by one
// program are there for the next. Every poll first brings the display up to
// date; a poll that finds nothing lets the backend sleep until the next timer
// tick or input, so a program polling in a loop never spins, or longer when
// the program has said that its idle work has nothing to show before then
// (keyboard_idle_until). The tick count is not kept by a timer interrupt:
// each poll copies it from the host clock (sync_clock), so it is current
// whenever a program reads it after asking for a key, however long the
// sleep before was.
#include <algorithm>
#include <cstring>

#include "pc/backend.h"
#include "pc/bios_data_area.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/screen_view.h"
#include "pc/services.h"

namespace pc {
namespace {

using namespace bda;

// Status polls that found the buffer empty since a key was last seen. The
// first kFreeEmptyPolls of them never sleep (see Backend::keyboard_idle):
// a program that is not waiting for the user still looks for keys now and
// then, and straight-line code that discards the type-ahead twice in a row
// (a Batch selection flushes the keys and then stuff_keyboard flushes them
// again before it types the command and ends) must not lose a tick there.
// A program that waits for a key loops over many polls, and from the third
// on each one sleeps, so it never spins.
constexpr int kFreeEmptyPolls = 2;
int g_empty_polls = 0;

// The program's word about its idle work (keyboard_idle_until), with the
// screen as it was when given: it counts only while the screen stays so.
struct IdleWord {
    bool given = false;
    std::optional<std::uint32_t> until_tick;
    ScreenBytes screen{};
    int screen_bytes = 0;
    ShownCursor cursor{};
};
IdleWord g_idle_word;

bool screen_as_when_given(const IdleWord& word) {
    static ScreenBytes now;
    const int bytes = read_visible_page(now);
    return bytes == word.screen_bytes && shown_cursor() == word.cursor &&
           std::memcmp(now.data(), word.screen.data(), static_cast<std::size_t>(bytes)) == 0;
}

// The word, taken by the poll it was given for: none when it was not given
// or the screen changed since.
std::optional<std::optional<std::uint32_t>> take_idle_word() {
    if (!g_idle_word.given) return std::nullopt;
    g_idle_word.given = false;
    if (!screen_as_when_given(g_idle_word)) return std::nullopt;
    return g_idle_word.until_tick;
}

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

void reset_keyboard_polls() {
    g_empty_polls = 0;
    g_idle_word.given = false;
}

namespace {
bool g_text_entry = false;  // see set_text_entry
}  // namespace

void set_text_entry(bool on) { g_text_entry = on; }
bool text_entry() { return g_text_entry; }

void keyboard_idle_until(std::optional<std::uint32_t> tick) {
    backend().present();
    g_idle_word.given = true;
    g_idle_word.until_tick = tick;
    g_idle_word.screen_bytes = read_visible_page(g_idle_word.screen);
    g_idle_word.cursor = shown_cursor();
}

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
            g_idle_word.given = false;
            poll_once();
            // Nothing runs until the key comes: the backend sleeps until
            // input, not tick by tick.
            while (buffer_empty()) {
                backend().keyboard_wait(std::nullopt);
                poll_once();
            }
            regs.ax = pop_key();
            g_empty_polls = 0;
            break;
        case 0x01: {  // is a keystroke waiting? ZF clear and AX = it, without removing it
            // Once the program is seen waiting, its word about its idle work
            // says how long it may sleep; without one, a tick. The free
            // polls stay free even with a word: a list that drops the key
            // typed while it was drawn gives its word before that poll,
            // which must not wait for the next key.
            backend().present();
            const bool waiting = g_empty_polls >= kFreeEmptyPolls;
            const auto word = take_idle_word();
            if (waiting && word && buffer_empty()) {
                // Input that came meanwhile ends the sleep at once and is
                // read after it, so the poll need not look for it first.
                backend().keyboard_wait(*word);
                poll_once();
            } else {
                poll_once();
                if (buffer_empty()) {
                    backend().keyboard_idle(waiting);
                    poll_once();
                }
            }
            regs.zero = buffer_empty();
            g_empty_polls = regs.zero ? std::min(g_empty_polls + 1, kFreeEmptyPolls) : 0;
            if (!regs.zero) regs.ax = peek_key();
            break;
        }
        default: regs.carry = true; break;
    }
}

}  // namespace pc
