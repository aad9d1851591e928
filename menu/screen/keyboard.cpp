// The keyboard half of the input toolkit: key events from the BIOS keyboard
// service (INT 16h), the navigation and answer readers that fall back on the
// mouse (mouse.cpp), and the field editor's filtering key reader, whose F1,
// F9 and F10 run the hooks the menu program installed.
#include "menu/screen/keyboard.h"

#include "menu/screen/field_editor.h"
#include "menu/screen/video.h"
#include "pc/cpu.h"
#include "pc/services.h"

std::int16_t help_context = 0;
std::int16_t help_topic = 0;
FieldKeyHooks field_key_hooks;

void reset_input_state() {
    mouse = MouseState{};
    help_context = kNoFieldKeys;
    help_topic = 0;
    field_key_hooks = FieldKeyHooks{};
    field_edit_observer = nullptr;
}

// INT 16h function 01h answers through the zero flag, which the generic
// interrupt caller does not return, so this one asks the CPU directly.
int key_waiting() {
    pc::Registers regs;
    regs.set_ah(0x01);
    pc::raise_interrupt(0x16, regs);
    return regs.zero ? 0 : 1;
}

int read_key(std::uint16_t& code) {
    while (!key_waiting()) idle_hook();
    pc::RegisterBlock in{}, out{};
    in.ah = 0x00;
    pc::call_interrupt(0x16, in, out);
    const std::uint8_t scan_code = static_cast<std::uint8_t>(out.ah);
    const std::uint8_t character = static_cast<std::uint8_t>(out.al);
    if (character == 0) {
        code = scan_code != 0 ? scan_code : 3;
        return 1;
    }
    code = character;
    return character == 3 ? 1 : 0;  // Ctrl-C is an extended key, never character 3
}

int poll_key(std::uint16_t& code) {
    if (!key_waiting()) return -1;
    return read_key(code);
}

void flush_keys() {
    std::uint16_t discarded = 0;
    while (key_waiting()) read_key(discarded);
}

int get_key(std::uint16_t& code) {
    const int kind = poll_key(code);
    if (kind != -1 || !mouse.mouse_enabled) return kind;
    switch (read_mouse()) {
        case kMouseUp: code = scan::kUp; return 1;
        case kMouseDown: code = scan::kDown; return 1;
        case kMouseRightButton: code = 27; return 0;
        case kMouseLeftButton: code = 13; return 0;
        case kMouseBothButtons: code = scan::kIns; return 1;
        case kMouseRight: code = scan::kRight; return 1;
        case kMouseLeft: code = scan::kLeft; return 1;
        default: return -1;
    }
}

int get_answer_key(std::uint16_t& code) {
    const int kind = poll_key(code);
    if (kind != -1 || !mouse.mouse_enabled) return kind;
    // Motion still advances the direction counters, but only buttons answer.
    switch (read_mouse()) {
        case kMouseRightButton: code = 'N'; return 0;
        case kMouseLeftButton: code = 'Y'; return 0;
        default: return -1;
    }
}

// Nothing runs while a field is edited: the wait is for the key alone.
void idle_hook() { idle_until_input(); }

void idle_until_input() { pc::keyboard_idle_until(std::nullopt); }

namespace {

// Blanks 9-13 and 32, digits, letters and punctuation 33-126, and the
// upper half of code page 437 (128-255: accented letters, line drawing),
// which the terminal delivers for a typed character it has (é as 82h).
// Other control codes and 127 are refused.
bool field_character_accepted(std::uint16_t c) {
    return c == 27 || (c >= 9 && c <= 13) || (c >= 32 && c <= 126) || (c >= 128 && c <= 255);
}

}  // namespace

void field_function_key(std::uint16_t scan_code) {
    const bool allowed = help_context == kHelpAndShell || help_context == kHelpEditorAndShell;
    switch (scan_code) {
        case scan::kF1:
            // Help only where a form has said which topic its field has;
            // the cursor is shown again in every case, as the field editor
            // expects it back after a help window.
            if (allowed && field_key_hooks.help != nullptr) field_key_hooks.help(help_topic);
            cursor_on();
            break;
        case scan::kF9:
            // The batch-file edit needs the selection editor's command.
            if (help_context == kHelpEditorAndShell && field_key_hooks.edit_batch_file != nullptr)
                field_key_hooks.edit_batch_file();
            break;
        case scan::kF10:
            // The DOS shell only from the forms that allow it; the field is
            // back as it was when the shell returns.
            if (allowed && field_key_hooks.dos_shell != nullptr) field_key_hooks.dos_shell();
            break;
        default: break;  // F2-F8 are reserved and do nothing
    }
}

int field_key() {
    std::uint16_t code = 0;
    int kind = 0;
    {
        // While a field waits for its key, a paste at the terminal is text
        // for it (pc::set_text_entry); the hooks of F1, F9 and F10 below
        // run outside, so a paste into a help window or at the shell's
        // return does nothing.
        const pc::TextEntryScope typing;
        while (!key_waiting()) idle_hook();
        kind = read_key(code);
    }
    if (kind == 1) {
        field_function_key(code);
        return -static_cast<int>(code);
    }
    if (code == 8 || code == 13) return code;
    if (field_character_accepted(code)) return code;
    key_beep();
    return 0;
}
