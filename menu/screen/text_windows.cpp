// Text windows: the frame character sets, the six window slots with their
// save buffers, copying cells and rectangles between the screen and a
// buffer (with the CGA burst rules), framed and titled pop-up windows with
// their shadow, plain boxes, and the screen background.
//
// Units: character cells; positions (row, column), rows 0-24, columns 0-79
// (0-39 in 40-column modes); bounds of rectangles are inclusive. A save
// buffer holds cells as video memory does (character, attribute), row after
// row. Writing single cells, the cursor and the BIOS services are
// video_output.cpp's.
//
// Edges. Everything here is clipped to the screen: frame, shadow and box
// cells off the screen are not drawn, and a saved rectangle is the part of
// it that lies on the screen. So a window reaching past an edge draws only
// what can be seen, saves exactly the cells it may change, and gives them
// all back when it closes.
#include <algorithm>
#include <cstring>
#include <new>

#include "menu/data/text_fields.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/bios_data_area.h"
#include "pc/machine_memory.h"

namespace {

// The order of the eight characters of a frame set.
enum FramePiece : int {
    kTopLeft,
    kTopRight,
    kBottomLeft,
    kBottomRight,
    kVertical,
    kHorizontal,
    kLeftBracket,
    kRightBracket,
};

constexpr auto kFrameSets = std::to_array<std::array<std::uint8_t, 8>>({
    {0xD6, 0xB7, 0xD3, 0xBD, 0xBA, 0xC4, 0xB4, 0xC3},  // double vertical, single horizontal
    {0xD5, 0xB8, 0xD4, 0xBE, 0xB3, 0xCD, 0xB5, 0xC6},  // single vertical, double horizontal
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD, 0xB9, 0xCC},  // double
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4, 0xB4, 0xC3},  // single
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},  // light shade
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},  // medium shade
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},  // dark shade
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // solid block
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},  // blank
});
static_assert(kFrameSets.size() == 9);

// draw_box's two line styles, in FramePiece order (no brackets).
constexpr auto kBoxSets = std::to_array<std::array<std::uint8_t, 6>>({
    {0xDA, 0xBF, 0xC0, 0xD9, 0xB3, 0xC4},  // single: corners, vertical, horizontal
    {0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD},  // double
});
static_assert(kBoxSets.size() == 2);

using video_detail::kHorizontalRetrace;
using video_detail::kVerticalRetrace;
using video_detail::saturate16;
using video_detail::video_memory_bytes;
using video_detail::wait_for_retrace;

constexpr int kBottomRow = kScreenRows - 1;
constexpr long kBufferCells = kWindowBufferBytes / 2;
constexpr std::uint32_t kPageBytes = 4096;
// A CGA copies 240 cells as words inside one vertical retrace, then up to
// 94 cells byte by byte, each byte inside its own horizontal retrace.
constexpr long kBurstCells = 240;
constexpr long kTrickleCells = 94;
constexpr std::uint8_t kBlank = ' ';
// The longest fill string of the screen background: what a menu record's
// 20-byte field holds with its NUL.
constexpr std::size_t kFillStringMax = 19;

int columns() { return screen_state.columns; }
bool on_screen(int row, int column) { return row >= 0 && row <= kBottomRow && column >= 0 && column < columns(); }

// One direction of a copy between video memory and a buffer.
struct Transfer {
    std::uint16_t segment = 0;
    std::uint32_t video = 0;                // byte offset of the first cell
    std::uint8_t* into = nullptr;           // saving: the buffer written
    const std::uint8_t* from = nullptr;     // restoring: the buffer read

    void byte(long i) const {
        const auto at = static_cast<std::uint16_t>(video + static_cast<std::uint32_t>(i));
        if (into != nullptr)
            into[i] = pc::read_byte(segment, at);
        else
            pc::write_byte(segment, at, from[i]);
    }
    void word(long i) const {
        const auto at = static_cast<std::uint16_t>(video + static_cast<std::uint32_t>(i));
        if (into != nullptr) {
            const std::uint16_t w = pc::read_word(segment, at);
            into[i] = static_cast<std::uint8_t>(w & 0xFF);
            into[i + 1] = static_cast<std::uint8_t>(w >> 8);
        } else {
            pc::write_word(segment, at, static_cast<std::uint16_t>(from[i] | (from[i + 1] << 8)));
        }
    }
};

// Whether a block copy may go at once: a monochrome adapter, an active
// EGA/VGA, or a graphics mode. Only a CGA in text modes 0-3 snows.
bool copies_at_once() {
    if (screen_state.video_segment == pc::kMonoVideoSegment) return true;
    const std::uint8_t ega = pc::read_byte(pc::bda::kSegment, pc::bda::kEgaInfo);
    if (ega != 0 && (ega & 0x08) == 0) return true;
    return pc::read_byte(pc::bda::kSegment, pc::bda::kVideoMode) > 3;
}

void copy_cells(int count, std::uint16_t video_offset, Transfer t) {
    if (count < 1 || (t.into == nullptr && t.from == nullptr)) return;
    t.segment = screen_state.video_segment;
    t.video = video_offset;
    // Every save buffer of this system holds 2000 cells (a window's, the
    // screen save buffer), so a longer count is cut to that; cells at or
    // past the end of video memory are not copied either.
    const std::uint32_t size = video_memory_bytes(t.segment);
    const long in_memory = video_offset >= size ? 0 : static_cast<long>((size - video_offset) / 2);
    const long cells = std::min({static_cast<long>(count), kBufferCells, in_memory});
    if (cells < 1) return;

    if (copies_at_once()) {
        for (long i = 0; i < cells * 2; ++i) t.byte(i);
        return;
    }
    long done = 0;
    while (done < cells) {
        long remaining = cells - done;
        if (remaining > kTrickleCells) {
            // Interrupts stay off for the burst on a PC; nothing to hold off here.
            wait_for_retrace(kVerticalRetrace);
            const long burst = std::min(remaining, kBurstCells);
            for (long i = 0; i < burst; ++i) t.word((done + i) * 2);
            done += burst;
            remaining -= burst;
        }
        const long trickle = std::min(remaining, kTrickleCells);
        for (long i = 0; i < trickle * 2; ++i) {
            wait_for_retrace(kHorizontalRetrace);
            t.byte(done * 2 + i);
        }
        done += trickle;
    }
}

// save_region and restore_region: one clipping, so that a buffer saved with
// some bounds is read back with the same bounds cell for cell. The clipped
// rectangle never holds more than the screen's 2000 cells, which is also
// what keeps a window's saved area inside its 4000-byte buffer whatever
// (bottom - top + 4) x (right - left + 5) comes to.
int copy_region(int top, int left, int bottom, int right, std::uint8_t* into, const std::uint8_t* from) {
    const int mode = screen_state.video_mode;
    if (mode >= 4 && mode <= 6) return -1;  // graphics: no cells to copy
    if (into == nullptr && from == nullptr) return -1;
    top = std::max(saturate16(top), 0);
    left = std::max(saturate16(left), 0);
    bottom = std::min(saturate16(bottom), kBottomRow);
    right = std::min(saturate16(right), columns() - 1);
    if (top > bottom || left > right) return 0;
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    const std::uint32_t page = (screen_state.active_page & 7) * kPageBytes;
    auto offset = [&](int row) {
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>((row * columns() + left) * 2) + page);
    };
    if (width == columns()) {
        copy_cells(width * height, offset(top), Transfer{.into = into, .from = from});
        return 0;
    }
    for (int row = top; row <= bottom; ++row) {
        const long advance = static_cast<long>(row - top) * width * 2;
        copy_cells(width, offset(row),
                   Transfer{.into = into != nullptr ? into + advance : nullptr,
                            .from = from != nullptr ? from + advance : nullptr});
    }
    return 0;
}

int cursor_row() { return screen_state.cursor >> 8; }
int cursor_column() { return screen_state.cursor & 0xFF; }

// One frame or box cell, only where the screen has one.
void frame_cell(int row, int column, std::uint8_t character, int attribute) {
    if (!on_screen(row, column)) return;
    move_cursor(row, column);
    int fg = 0, bg = 0;
    attribute_to_pair(attribute, fg, bg);
    set_cell(character, fg, bg);
}

// A shadow cell keeps its character; its colour becomes the foreground
// without the bright bit on black, and it stops blinking.
void shade_cell(int row, int column) {
    if (!on_screen(row, column)) return;
    move_cursor(row, column);
    std::uint8_t character = 0;
    int fg = 0, bg = 0;
    if (read_cell(character, fg, bg) != 0) return;
    set_cell(character, fg & 7, 0);
}

}  // namespace

const std::array<std::array<std::uint8_t, 8>, 9> FRAME_SETS = kFrameSets;
std::array<std::uint8_t*, kWindowSlots> window_slots{};

void reset_video_state() {
    for (auto& slot : window_slots) {
        delete[] slot;
        slot = nullptr;
    }
    screen_state = ScreenState{};
    reset_colour_slots();
}

// ---------------------------------------------------------------------------
// Cells and rectangles between the screen and a buffer

void save_cells(int count, std::uint16_t video_offset, std::uint8_t* buffer) {
    copy_cells(count, video_offset, Transfer{.into = buffer});
}

void restore_cells(int count, std::uint16_t video_offset, const std::uint8_t* buffer) {
    copy_cells(count, video_offset, Transfer{.from = buffer});
}

int save_region(int top, int left, int bottom, int right, std::uint8_t* buffer) {
    if (buffer == nullptr) return -1;
    return copy_region(top, left, bottom, right, buffer, nullptr);
}

int restore_region(int top, int left, int bottom, int right, const std::uint8_t* buffer) {
    if (buffer == nullptr) return -1;
    return copy_region(top, left, bottom, right, nullptr, buffer);
}

// ---------------------------------------------------------------------------
// Windows

int open_window(int top, int left, int bottom, int right, char* title, int title_attribute, int frame_attribute,
                int shadow_flag) {
    top = saturate16(top);
    left = saturate16(left);
    bottom = saturate16(bottom);
    right = saturate16(right);
    // A window whose bottom is above its top, or whose right edge is left of
    // its left edge, has no area to save: refused, nothing drawn.
    if (bottom < top || right < left) return -1;
    const auto free_slot = std::find(window_slots.begin(), window_slots.end(), nullptr);
    if (free_slot == window_slots.end()) return -1;
    auto* buffer = new (std::nothrow) std::uint8_t[kWindowBufferBytes]();
    if (buffer == nullptr) return -1;
    *free_slot = buffer;
    // The window, two columns either side (the shadow's) and three rows
    // below, as far as they lie on the screen: save_region clips to it, so
    // even a window that breaks the (bottom - top + 4) x (right - left + 5)
    // <= 2000 rule saves at most the screen's 2000 cells into its buffer.
    save_region(top, left - 2, bottom + 3, right + 2, buffer);
    fill_rect(top, left, bottom - top, right - left, kBlank, colours.text_colour);
    draw_frame(top, left, bottom, right, title, title_attribute, frame_attribute, shadow_flag, frame_style);
    return static_cast<int>(free_slot - window_slots.begin());
}

void close_window(int top, int left, int bottom, int right, int handle) {
    if (handle < 0 || handle >= kWindowSlots || window_slots[static_cast<std::size_t>(handle)] == nullptr) return;
    std::uint8_t*& slot = window_slots[static_cast<std::size_t>(handle)];
    top = saturate16(top);
    left = saturate16(left);
    bottom = saturate16(bottom);
    right = saturate16(right);
    restore_region(top, left - 2, bottom + 3, right + 2, slot);
    delete[] slot;
    slot = nullptr;
}

void draw_frame(int top, int left, int bottom, int right, char* title, int title_attribute, int frame_attribute,
                int shadow_flag, int style) {
    top = saturate16(top);
    left = saturate16(left);
    bottom = saturate16(bottom);
    right = saturate16(right);
    const auto& set = FRAME_SETS[static_cast<std::size_t>(style >= 0 && style <= 8 ? style : 0)];

    // The cut is made in the caller's string, so later uses show it cut too.
    // A window narrower than four columns keeps no title at all.
    long length = title != nullptr ? static_cast<long>(std::strlen(title)) : 0;
    const long width = right - left;
    if (title != nullptr && length > width) {
        length = std::max(0L, width - 4);
        title[length] = '\0';
    }

    if (shadow_flag != 0) {
        for (int row = std::max(top + 1, 0); row <= std::min(bottom + 1, kBottomRow); ++row) {
            shade_cell(row, left - 2);
            shade_cell(row, left - 1);
        }
        for (int column = std::max(left, 0); column <= std::min(right - 2, columns() - 1); ++column)
            shade_cell(bottom + 1, column);
    }

    // The top row goes on from the corner as typed: corner, bracket, title,
    // bracket, then horizontals up to right - 1 and the corner after them.
    // A title only just short enough for the cut rule (right - left - 2 or
    // more characters) pushes the corner past `right`; the windows of this
    // system have much shorter titles.
    frame_cell(top, left, set[kTopLeft], frame_attribute);
    long next = left + 1;
    if (length > 0) {
        frame_cell(top, left + 1, set[kLeftBracket], frame_attribute);
        for (long i = 0; i < length && left + 2 + i < columns(); ++i)
            if (left + 2 + i >= 0)
                frame_cell(top, static_cast<int>(left + 2 + i), static_cast<std::uint8_t>(title[i]), title_attribute);
        frame_cell(top, static_cast<int>(std::min<long>(left + 2 + length, 32767)), set[kRightBracket], frame_attribute);
        next = left + length + 3;
    }
    for (long column = std::max(next, 0L); column <= std::min<long>(right - 1, columns() - 1); ++column)
        frame_cell(top, static_cast<int>(column), set[kHorizontal], frame_attribute);
    frame_cell(top, static_cast<int>(std::min<long>(std::max<long>(next, right), 32767)), set[kTopRight],
               frame_attribute);

    for (int row = std::max(top + 1, 0); row <= std::min(bottom - 1, kBottomRow); ++row) {
        frame_cell(row, left, set[kVertical], frame_attribute);
        frame_cell(row, right, set[kVertical], frame_attribute);
    }

    frame_cell(bottom, left, set[kBottomLeft], frame_attribute);
    for (int column = std::max(left + 1, 0); column <= std::min(right - 1, columns() - 1); ++column)
        frame_cell(bottom, column, set[kHorizontal], frame_attribute);
    frame_cell(bottom, right, set[kBottomRight], frame_attribute);
    // The cursor ends just after the last corner, where typing the frame
    // would leave it, but without the scroll that typing into (24, 79) does.
    move_cursor(bottom, right + 1);
}

void draw_box(int top, int left, int bottom, int right, int fg, int bg, bool double_line) {
    top = saturate16(top);
    left = saturate16(left);
    bottom = saturate16(bottom);
    right = saturate16(right);
    const int saved_row = cursor_row();
    const int saved_column = cursor_column();
    const auto& set = kBoxSets[double_line ? 1 : 0];
    const int attribute = make_attribute(fg, bg);
    auto row_of_box = [&](int row, std::uint8_t left_corner, std::uint8_t right_corner) {
        frame_cell(row, left, left_corner, attribute);
        for (int column = std::max(left + 1, 0); column <= std::min(right - 1, columns() - 1); ++column)
            frame_cell(row, column, set[kHorizontal], attribute);
        frame_cell(row, right, right_corner, attribute);
    };
    row_of_box(top, set[kTopLeft], set[kTopRight]);
    for (int row = std::max(top + 1, 0); row <= std::min(bottom - 1, kBottomRow); ++row) {
        frame_cell(row, left, set[kVertical], attribute);
        frame_cell(row, right, set[kVertical], attribute);
    }
    row_of_box(bottom, set[kBottomLeft], set[kBottomRight]);
    move_cursor(saved_row, saved_column);
}

// ---------------------------------------------------------------------------
// The screen background

void paint_background(int row, int column, int count, const char* fill_string) {
    // A fill string is at most 19 characters (a record's field holds 19 and
    // its NUL); one without its NUL within them is read as its first 19.
    const auto fill = bounded_copy<kFillStringMax>(fill_string);
    const std::size_t length = text_length(fill.data());
    const int attribute = colours.background_colour;
    row = saturate16(row);
    column = saturate16(column);
    if (length == 0) {
        // The background belongs to the screen: a count running past the
        // bottom-right corner stops there instead of painting hidden memory.
        if (on_screen(row, column))
            count = std::min(count, (kBottomRow + 1 - row) * columns() - column);
        fill_row(row, column, static_cast<std::uint8_t>(colours.background_char), attribute, count);
        return;
    }

    // The pattern runs from the start to the bottom-right corner, whatever
    // the count; a start off the screen paints nothing.
    move_cursor(row, column);
    if (!on_screen(row, column)) return;
    while (cursor_row() < kBottomRow) {
        put_text(fill.data(), attribute);
        put_text(" ", attribute);
    }
    // On the bottom row a copy goes only where it and its blank fit before
    // the last column (78 - length >= column on 80 columns); one last copy
    // completes the row, cut at the corner so that nothing runs past it.
    const int n = static_cast<int>(length);
    while (columns() - 2 - n >= cursor_column()) {
        put_text(fill.data(), attribute);
        put_text(" ", attribute);
    }
    const int room = columns() - cursor_column();
    if (room > 0) {
        char last[kFillStringMax + 2];
        std::memcpy(last, fill.data(), length);
        last[length] = ' ';
        last[std::min(n + 1, room)] = '\0';
        put_text(last, attribute);
    }
}
