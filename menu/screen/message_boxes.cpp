// Message boxes and prompts: message_box, ask_yes_no, confirm_delete and
// wait_key_box. Windows come from text_windows.cpp, keys (and mouse buttons
// as 'Y'/'N') from get_answer_key in keyboard.cpp.
//
// Positions are (row, column) on the 80 x 25 screen. The centred boxes sit on
// rows 8 to 10 with their text on row 9, two columns in from the frame.
// Colours are the colour slots: the window in title_colour, frame_colour and
// shadow_flag (interior text_colour), the box text in prompt_colour.
#include "menu/screen/message_boxes.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "menu/data/text_fields.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/ascii.h"

namespace {

constexpr int kBoxTop = 8;
constexpr int kBoxBottom = 10;
constexpr int kBoxTextRow = 9;
// A box is its text plus four columns: two of frame and margin either side.
// 71 characters are the most that keep it on the screen; a longer text is
// shown cut to 71 (the system's own texts have at most 66).
constexpr std::size_t kMaxBoxText = 71;
// Titles are copied because the frame may cut a title in place; no title can
// use more than a screen row, so one is cut at 80 characters on the way.
constexpr std::size_t kMaxTitle = 80;
// The longest description of a selection that confirm_delete shows: what a
// menu record's 41-byte field holds with its NUL.
constexpr std::size_t kDescriptionMax = 40;

struct CentredBox {
    int left = 0;
    int right = 0;
};

CentredBox centred_box(std::size_t length) {
    const int shown = static_cast<int>(length < kMaxBoxText ? length : kMaxBoxText);
    const int left = (kScreenColumns - shown) / 2;
    return {left, left + shown + 4};
}

// Opens the centred box and writes the text in it. A window that cannot be
// opened (-1) does not stop the text: it is written all the same, and stays
// after the box ends because nothing was saved to restore.
int open_centred_box(const char* title, const char* text, CentredBox& box) {
    auto title_copy = bounded_copy<kMaxTitle>(title);
    const auto shown = bounded_copy<kMaxBoxText>(text);
    box = centred_box(text_length(text));
    const int handle = open_window(kBoxTop, box.left, kBoxBottom, box.right, title_copy.data(), colours.title_colour,
                                   colours.frame_colour, colours.shadow_flag);
    move_cursor(kBoxTextRow, box.left + 2);
    put_text(shown.data(), colours.prompt_colour);
    return handle;
}

// Any key, or a mouse button; polls until one comes.
std::uint16_t wait_answer_key() {
    std::uint16_t code = 0;
    while (get_answer_key(code) == -1) idle_until_input();
    return code;
}

// Only y/Y and n/N answer (a mouse button arrives as 'Y' or 'N'); Enter, Esc,
// extended keys and everything else leave the question open.
int yes_no_answer() {
    int answer = ' ';
    while (answer != 'Y' && answer != 'N') {
        std::uint16_t code = 0;
        const int kind = get_answer_key(code);
        if (kind == -1) idle_until_input();
        if (kind != 0) {
            answer = 0;
            continue;
        }
        answer = static_cast<unsigned char>(pc::ascii_upper(static_cast<char>(code)));
    }
    return answer;
}

}  // namespace

int message_box(const char* title, const char* text) {
    if (text_length(title) > text_length(text)) return -1;
    CentredBox box;
    const int handle = open_centred_box(title, text, box);
    // No flush: a key typed ahead ends the box at once.
    wait_answer_key();
    close_window(kBoxTop, box.left, kBoxBottom, box.right, handle);
    return 0;
}

int ask_yes_no(const char* title, const char* question) {
    if (text_length(title) > text_length(question)) return -1;
    CentredBox box;
    const int handle = open_centred_box(title, question, box);
    const int answer = yes_no_answer();
    close_window(kBoxTop, box.left, kBoxBottom, box.right, handle);
    return answer;
}

int confirm_delete(const char* selection_description) {
    // Without a selection there is nothing to delete: answered No without
    // asking, so no caller can act on it.
    if (selection_description == nullptr) return 'N';
    constexpr int kTop = 8, kLeft = 10, kBottom = 10, kRight = 70;
    char title[] = " Delete This Selection? ";
    // A description holds 40 characters and its NUL; one from a record read
    // from a damaged file may lack the NUL, so at most 40 are shown.
    const auto description = bounded_copy<kDescriptionMax>(selection_description);
    const int handle =
        open_window(kTop, kLeft, kBottom, kRight, title, colours.title_colour, colours.frame_colour, colours.shadow_flag);
    move_cursor(9, 12);
    put_text("YES/NO: ", colours.prompt_colour);
    move_cursor(9, 20);
    put_text(description.data(), colours.title_colour);
    const int answer = yes_no_answer();
    close_window(kTop, kLeft, kBottom, kRight, handle);
    return answer;
}

int wait_key_box(bool show_box) {
    if (!show_box) return wait_answer_key();
    constexpr int kTop = 21, kLeft = 37, kBottom = 23, kRight = 77;
    char title[] = " The Dormek Menu ";
    const int handle =
        open_window(kTop, kLeft, kBottom, kRight, title, colours.title_colour, colours.frame_colour, colours.shadow_flag);
    move_cursor(22, 39);
    put_text("Press any key to return to menu. . .", colours.prompt_colour);
    // Keys typed while the program that ran was still going must not skip
    // the pause; only the plain wait (help windows) takes type-ahead.
    flush_keys();
    const int code = wait_answer_key();
    close_window(kTop, kLeft, kBottom, kRight, handle);
    return code;
}
