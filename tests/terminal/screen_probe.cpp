// screen_probe: a small program of ours that boots the PC layer on the
// terminal, draws a test card through the video toolkit (frames of several
// frame sets, shades, code page 437 graphics, text in several attributes, a
// list with a highlight bar) and then echoes every key event that get_key
// delivers, with the mouse direction counters, on fixed rows.
// screen_probe_test.cpp reads that back through a real terminal emulator,
// and bench/terminal_bench.cpp times it. The layout lives in
// screen_probe_layout.h; the drawing and key reading are the toolkit's
// (menu/screen/), the terminal is the PC layer's (pc/terminal_backend.cpp).
//
//   screen_probe [--bench] [--cursor]
//     --bench   no echo rows; 'b' moves the bar one row (two paint_attribute
//               calls), 'r' / 'R' repaint the whole screen (few or many
//               colour runs); every other key is ignored
//     --cursor  the cursor stays shown at the probe's cursor cell; without
//               it the cursor is hidden
//     --child   'c' runs a child program on the terminal (/usr/bin/head -n 1,
//               which reads one line) through pc::dos_exec, the way the menu
//               program hands the terminal to the DOS shell
//     --blank-wait  before drawing anything, looks for type-ahead and then
//               waits for a key on the screen as the mode set left it
//     --reading the terminal's cursor rests on the bar (a reading point, as
//               a list sets one); 'n', 'a', 'g' and 'h' change two cells of a row
//               (screen_probe_layout.h)
//   'q' ends the program with status 0.
#include <cstdio>
#include <cstring>

#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include <string>

#include "menu/state/working_settings.h"
#include "pc/dos_exec.h"
#include "pc/machine.h"
#include "pc/screen_view.h"
#include "pc/terminal_backend.h"
#include "tests/terminal/screen_probe_layout.h"

namespace {

struct ProbeState {
    bool bench = false;
    bool show_cursor = false;
    bool child = false;  // --child
    bool blank_wait = false;  // --blank-wait
    bool reading = false;     // --reading
    char change_letter = 'A';
    std::uint8_t change_line = 0xC4;
    unsigned events = 0;
    int bar = 0;                // list item under the highlight bar
    unsigned repaints = 0;
    MouseState shown_mouse{};   // counters as last written on the mouse row
    bool mouse_row_drawn = false;
};

void park_cursor(const ProbeState& s) {
    move_cursor(probe::kCursorRow, probe::kCursorColumn);
    if (s.show_cursor)
        cursor_on();
    else
        cursor_off();
}

void write_row(int row, const char* text) {
    fill_row(row, 0, ' ', 0x07, probe::kColumns);
    move_cursor(row, 0);
    put_text(text, 0x07);
}

void draw_frames() {
    for (const auto& f : probe::kFrames) {
        char title[16];
        std::snprintf(title, sizeof title, "%s", f.title);
        if (f.through_open_window) {
            frame_style = static_cast<std::int16_t>(f.set);
            open_window(f.top, f.left, f.bottom, f.right, title, probe::kTitleAttribute, probe::kFrameAttribute, 0);
        } else {
            draw_frame(f.top, f.left, f.bottom, f.right, title, probe::kTitleAttribute, probe::kFrameAttribute, 0,
                       f.set);
        }
    }
}

void draw_bytes(int row, int column, const std::uint8_t* bytes, std::size_t count, int attribute) {
    char text[64] = {};
    std::memcpy(text, bytes, count < sizeof text - 1 ? count : sizeof text - 1);
    move_cursor(row, column);
    put_text(text, attribute);
}

void draw_list(const ProbeState& s) {
    for (int i = 0; i < probe::kListItems; ++i) {
        char item[32];
        std::snprintf(item, sizeof item, " Item %d", i + 1);
        fill_row(probe::kListTop + i, probe::kListColumn, ' ', probe::kListAttribute, probe::kListWidth);
        move_cursor(probe::kListTop + i, probe::kListColumn);
        put_text(item, probe::kListAttribute);
    }
    paint_attribute(probe::kListTop + s.bar, probe::kListColumn, probe::kBarAttribute, probe::kListWidth);
}

void draw_card(const ProbeState& s) {
    clear_screen(0x07);
    move_cursor(0, 0);
    put_text(s.bench ? "screen probe (bench)" : "screen probe", 0x07);
    draw_frames();
    draw_bytes(probe::kShadeRow, probe::kShadeColumn, probe::kShades.data(), probe::kShades.size(), 0x07);
    draw_bytes(probe::kGlyphRow, probe::kGlyphColumn, probe::kGlyphs.data(), probe::kGlyphs.size(),
               probe::kGlyphAttribute);
    for (const auto& sample : probe::kSamples) {
        fill_row(probe::kSampleRow, sample.column, 'X', sample.attribute, probe::kSampleWidth);
    }
    draw_list(s);
}

void draw_change(char letter, std::uint8_t line) {
    const char text[2] = {letter, '\0'};
    move_cursor(probe::kChangeRow, probe::kChangeLetterColumn);
    put_text(text, probe::kChangeAttribute);
    fill_row(probe::kChangeRow, probe::kChangeLineColumn, line, probe::kChangeAttribute, 1);
}

void echo_event(ProbeState& s, int kind, std::uint16_t code) {
    char text[80];
    std::snprintf(text, sizeof text, probe::kEventFormat, s.events, kind, static_cast<unsigned>(code));
    write_row(probe::kEventRow, text);
}

// True when the counters changed since they were last shown (and are now).
bool echo_mouse(ProbeState& s) {
    const bool same = s.mouse_row_drawn && mouse.up == s.shown_mouse.up && mouse.down == s.shown_mouse.down &&
                      mouse.left == s.shown_mouse.left && mouse.right == s.shown_mouse.right;
    if (same) return false;
    char text[80];
    std::snprintf(text, sizeof text, probe::kMouseFormat, mouse.up, mouse.down, mouse.left, mouse.right);
    write_row(probe::kMouseRow, text);
    s.shown_mouse = mouse;
    s.mouse_row_drawn = true;
    return true;
}

void move_bar(ProbeState& s) {
    const int old_row = probe::kListTop + s.bar;
    s.bar = (s.bar + 1) % probe::kListItems;
    paint_attribute(old_row, probe::kListColumn, probe::kListAttribute, probe::kListWidth);
    paint_attribute(probe::kListTop + s.bar, probe::kListColumn, probe::kBarAttribute, probe::kListWidth);
}

void repaint(ProbeState& s, bool per_cell) {
    const unsigned n = ++s.repaints;
    for (int row = 0; row < probe::kRows; ++row) {
        if (!per_cell) {
            char text[probe::kColumns + 1];
            for (int col = 0; col < probe::kColumns; ++col) text[col] = static_cast<char>(probe::repaint_char(n, col));
            text[probe::kColumns] = 0;
            move_cursor(row, 0);
            put_text(text, probe::repaint_attribute(n, row, 0, false));
            continue;
        }
        for (int col = 0; col < probe::kColumns; ++col) {
            int fg = 0, bg = 0;
            attribute_to_pair(probe::repaint_attribute(n, row, col, true), fg, bg);
            move_cursor(row, col);
            set_cell(probe::repaint_char(n, col), fg, bg);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    ProbeState s;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], probe::kBenchOption) == 0) s.bench = true;
        else if (std::strcmp(argv[i], probe::kCursorOption) == 0) s.show_cursor = true;
        else if (std::strcmp(argv[i], probe::kChildOption) == 0) s.child = true;
        else if (std::strcmp(argv[i], probe::kBlankWaitOption) == 0) s.blank_wait = true;
        else if (std::strcmp(argv[i], probe::kReadingOption) == 0) s.reading = true;
        else {
            std::fprintf(stderr, "usage: screen_probe [--bench] [--cursor] [--child] [--blank-wait] [--reading]\n");
            return 2;
        }
    }

    pc::boot_terminal();
    init_video();
    if (s.blank_wait) {
        flush_keys();
        std::uint16_t code = 0;
        while (get_key(code) == -1) {
        }
    }
    draw_card(s);
    mouse.mouse_enabled = detect_mouse();
    if (!s.bench) {
        echo_event(s, -1, 0);
        echo_mouse(s);
    }
    if (s.reading) {
        draw_change(s.change_letter, s.change_line);
        pc::set_reading_point(probe::kListTop + s.bar, probe::kListColumn);
    }
    park_cursor(s);

    for (;;) {
        std::uint16_t code = 0;
        const int kind = get_key(code);
        if (kind == -1) {
            // A poll that saw mouse motion moves the counters without an event.
            if (!s.bench && echo_mouse(s)) park_cursor(s);
            continue;
        }
        if (kind == 0 && code == 'q') pc::exit_program(0);
        if (s.child && kind == 0 && code == 'c') {
            const std::string args[] = {"-n", "1"};
            pc::dos_exec("C:\\usr\\bin\\head", args);
            continue;
        }
        if (s.bench) {
            if (kind != 0) continue;
            if (code == 'b') move_bar(s);
            else if (code == 'r') repaint(s, false);
            else if (code == 'R') repaint(s, true);
            continue;
        }
        if (s.reading && kind == 0) {
            if (code == 'n') s.change_letter = 'B';
            if (code == 'a') s.change_letter = 'A';
            if (code == 'g') s.change_line = 0xCD;
            if (code == 'h') s.change_letter = 'B', s.change_line = 0xBA;
            draw_change(s.change_letter, s.change_line);
        }
        ++s.events;
        echo_event(s, kind, code);
        echo_mouse(s);
        park_cursor(s);
    }
}
