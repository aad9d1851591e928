// Video output: the screen model (ScreenState), the colour slots, writing
// cells straight into text video memory, the hardware cursor (ScreenState,
// the BIOS cursor word and the CRT controller), and the few BIOS video and
// equipment services the menu program calls through call_interrupt.
//
// Units: character cells. Positions are (row, column), rows 0-24, columns
// 0-79 (0-39 in 40-column modes); a cell is two bytes of video memory
// (character, attribute) at (row x columns + column) x 2 + page offset.
// Windows, frames, save/restore and the background live in text_windows.cpp.
//
// Off-screen positions. The cursor may stand on rows 0-24 and columns 0 to
// the column count (one past the right edge, where a text filling a row
// leaves it). move_cursor to anywhere else puts the cursor off the screen:
// its cell offset points past every adapter's text memory, the CRT
// controller shows no cursor, writes at it are dropped, and relative moves
// leave it where it is until move_cursor or get_cursor puts it back. From a
// cursor on the screen, texts and runs go on into the next rows of video
// memory as on a PC; cells past the visible page but inside video memory are
// harmless, anything at or past the end of video memory is dropped.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "pc/bios_data_area.h"
#include "pc/cpu.h"
#include "pc/machine_memory.h"

ScreenState screen_state;

namespace video_detail {

std::uint32_t video_memory_bytes(std::uint16_t segment) {
    return segment == pc::kMonoVideoSegment ? 0x1000 : 0x8000;
}

int saturate16(int value) { return std::clamp(value, -32768, 32767); }

void wait_for_retrace(std::uint8_t status_bit) {
    // A real adapter's retrace comes within a frame; thousands of reads
    // without one mean the port is not a status register at all.
    constexpr int kMaxStatusReads = 4096;
    const auto status = static_cast<std::uint16_t>(screen_state.crtc_port + 6);
    for (int i = 0; i < kMaxStatusReads && (pc::port_in(status) & status_bit) != 0; ++i) {
    }
    // Interrupts would be disabled from here until the write is done, so
    // that no interrupt handler makes the write miss the retrace; the host
    // has no interrupts to hold off.
    for (int i = 0; i < kMaxStatusReads && (pc::port_in(status) & status_bit) == 0; ++i) {
    }
}

}  // namespace video_detail

namespace {

using video_detail::kHorizontalRetrace;
using video_detail::saturate16;
using video_detail::video_memory_bytes;
using video_detail::wait_for_retrace;

constexpr int kBottomRow = kScreenRows - 1;
// paint_attribute addresses an 80-column page 0, two bytes a cell.
constexpr int kPaintColumns = kScreenColumns;
constexpr int kPaintStride = 2 * kPaintColumns;
// The cell offset of a cursor off the screen: past every adapter's text
// memory (32 KiB at most), and even so that cells stay aligned.
constexpr std::uint16_t kOffScreenOffset = 0xFFFE;
constexpr std::size_t kPrintBufferSize = 150;

// put_tty's control codes.
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kBlank = ' ';

int columns() { return screen_state.columns; }
int cursor_row() { return screen_state.cursor >> 8; }
int cursor_column() { return screen_state.cursor & 0xFF; }
std::uint16_t cursor_word_offset() {
    // Eight pages have cursor words; a page number beyond them (never set by
    // a BIOS) must not reach the cursor shape word that follows.
    return static_cast<std::uint16_t>(pc::bda::kCursorPositions + 2 * (screen_state.active_page & 7));
}

bool cursor_position_valid(int row, int column) {
    return row >= 0 && row <= kBottomRow && column >= 0 && column <= columns();
}
bool cursor_on_screen() { return cursor_position_valid(cursor_row(), cursor_column()); }

// A row or column as the BIOS cursor word holds it: one byte. Values a byte
// cannot hold become 255, which is off the screen too, so no far-off
// position aliases onto a visible one.
std::uint8_t cursor_byte(int value) { return static_cast<std::uint8_t>(value < 0 || value > 255 ? 255 : value); }

std::uint16_t offset_of(int row, int column) {
    if (!cursor_position_valid(row, column)) return kOffScreenOffset;
    const long offset = (static_cast<long>(row) * columns() + column) * 2 + screen_state.page_offset;
    return offset >= kOffScreenOffset ? kOffScreenOffset : static_cast<std::uint16_t>(offset);
}

// The CGA rule: on a colour adapter without an active EGA/VGA, video memory
// is touched only inside a horizontal retrace, or the screen shows snow.
bool writes_wait() { return screen_state.video_mode != 7 && screen_state.snow_free == 0; }

// Every per-cell write goes through these two; at or past the end of video
// memory nothing is written.
void poke_byte(std::uint16_t segment, std::uint32_t offset, std::uint8_t value) {
    if (offset >= video_memory_bytes(segment)) return;
    if (writes_wait()) wait_for_retrace(kHorizontalRetrace);
    pc::write_byte(segment, static_cast<std::uint16_t>(offset), value);
}

void poke_cell(std::uint32_t offset, std::uint8_t character, std::uint8_t attribute) {
    const std::uint16_t segment = screen_state.video_segment;
    if (offset + 1 >= video_memory_bytes(segment)) return;
    if (writes_wait()) wait_for_retrace(kHorizontalRetrace);  // one retrace carries the whole cell
    pc::write_byte(segment, static_cast<std::uint16_t>(offset), character);
    pc::write_byte(segment, static_cast<std::uint16_t>(offset + 1), attribute);
}

// Cells left in video memory from a byte offset: what bounds every run.
long cells_left(std::uint32_t offset, std::uint16_t segment) {
    const std::uint32_t size = video_memory_bytes(segment);
    return offset >= size ? 0 : static_cast<long>((size - offset) / 2);
}

void program_crtc() {
    const std::uint16_t port = screen_state.crtc_port;
    const std::uint16_t location = screen_state.cell_offset / 2;
    // A PC needs a short I/O delay between these writes; the emulated
    // controller takes them back to back.
    pc::port_out(port, 14);
    pc::port_out(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(location >> 8));
    pc::port_out(port, 15);
    pc::port_out(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(location & 0xFF));
}

// Page 0 up one row, the bottom row blanked in the attribute of its first
// cell. No retrace waits: the whole move would take many frames on a CGA.
void scroll_page_zero() {
    const std::uint16_t segment = screen_state.video_segment;
    const int row_bytes = columns() * 2;
    const int moved_bytes = kBottomRow * row_bytes;
    for (int i = 0; i < moved_bytes; ++i)
        pc::write_byte(segment, static_cast<std::uint16_t>(i), pc::read_byte(segment, static_cast<std::uint16_t>(row_bytes + i)));
    const auto bottom = static_cast<std::uint16_t>(moved_bytes);
    const std::uint8_t attribute = pc::read_byte(segment, static_cast<std::uint16_t>(bottom + 1));
    for (int i = 0; i < row_bytes; i += 2) {
        pc::write_byte(segment, static_cast<std::uint16_t>(bottom + i), kBlank);
        pc::write_byte(segment, static_cast<std::uint16_t>(bottom + i + 1), attribute);
    }
}

pc::RegisterBlock video_call(std::uint8_t function) {
    pc::RegisterBlock in{};
    in.ah = function;
    return in;
}

int bios_video(const pc::RegisterBlock& in, pc::RegisterBlock& out) { return pc::call_interrupt(0x10, in, out); }

}  // namespace

// ---------------------------------------------------------------------------
// Screen model and cursor

void init_video() {
    namespace bda = pc::bda;
    const std::uint16_t equipment = pc::read_word(bda::kSegment, bda::kEquipment);
    const bool monochrome = (equipment & 0x30) == 0x30;
    screen_state.video_segment = monochrome ? pc::kMonoVideoSegment : pc::kColourVideoSegment;
    screen_state.snow_free = 0;  // a monochrome adapter never waits: mode 7 writes at once
    if (!monochrome) {
        const std::uint8_t ega = pc::read_byte(bda::kSegment, bda::kEgaInfo);
        screen_state.snow_free = (ega != 0 && (ega & 0x08) == 0) ? 1 : 0;
    }
    screen_state.video_mode = pc::read_byte(bda::kSegment, bda::kVideoMode);
    screen_state.page_offset = pc::read_word(bda::kSegment, bda::kRegenStart);
    screen_state.crtc_port = pc::read_word(bda::kSegment, bda::kCrtcPort);
    screen_state.active_page = pc::read_byte(bda::kSegment, bda::kActivePage);
    // Only 40 columns change the geometry; any other report is the 80-column screen.
    screen_state.columns = pc::read_word(bda::kSegment, bda::kColumns) == 40 ? 40 : 80;
    screen_state.cursor = pc::read_word(bda::kSegment, cursor_word_offset());
    screen_state.cell_offset = offset_of(cursor_row(), cursor_column());
}

void move_cursor(int row, int column) {
    row = saturate16(row);
    column = saturate16(column);
    screen_state.cursor = static_cast<std::uint16_t>((cursor_byte(row) << 8) | cursor_byte(column));
    pc::write_word(pc::bda::kSegment, cursor_word_offset(), screen_state.cursor);
    screen_state.cell_offset = offset_of(row, column);
    program_crtc();
}

void get_cursor(int& row, int& column) {
    const std::uint16_t word = pc::read_word(pc::bda::kSegment, cursor_word_offset());
    row = word >> 8;
    column = word & 0xFF;
    move_cursor(row, column);
}

void get_video_info(int& mode, int& columns_out, int& page) {
    mode = screen_state.video_mode;
    columns_out = screen_state.columns;
    page = screen_state.active_page;
}

void advance_cursor() {
    if (!cursor_on_screen()) return;
    int row = cursor_row();
    int column = cursor_column() + 1;
    if (column > columns() - 1) {
        column = 0;
        if (row >= kBottomRow) {
            scroll_page_zero();
            row = kBottomRow;
        } else {
            ++row;
        }
    }
    move_cursor(row, column);
}

// ---------------------------------------------------------------------------
// Cells at the cursor

void put_text(const char* text, int attribute) {
    if (text == nullptr || !cursor_on_screen()) return;
    const std::size_t length = std::strlen(text);
    const auto attr = static_cast<std::uint8_t>(attribute);
    std::uint32_t offset = screen_state.cell_offset;
    const long room = cells_left(offset, screen_state.video_segment);
    const std::size_t written = std::min<std::size_t>(length, static_cast<std::size_t>(room));
    for (std::size_t i = 0; i < written; ++i, offset += 2) poke_cell(offset, static_cast<std::uint8_t>(text[i]), attr);

    // The cursor follows arithmetically, wherever the text itself went.
    const long long cols = columns();
    const long long c = cursor_column() + static_cast<long long>(length);
    long long row = cursor_row();
    long long column = c;
    if (c > cols) {
        row += c / cols;
        column = c % cols;
        if (row > kBottomRow) {
            row = kBottomRow;
            column = 0;
        }
    }
    move_cursor(static_cast<int>(row), static_cast<int>(column));
}

void put_char(std::uint8_t character, int attribute) {
    if (!cursor_on_screen()) return;
    poke_cell(screen_state.cell_offset, character, static_cast<std::uint8_t>(attribute));
    advance_cursor();
}

void put_string(const char* text, int fg, int bg) { put_text(text, make_attribute(fg, bg)); }

void put_cell(std::uint8_t character, int fg, int bg) { put_char(character, make_attribute(fg, bg)); }

void set_cell(std::uint8_t character, int fg, int bg) {
    if (!cursor_on_screen()) return;
    poke_cell(screen_state.cell_offset, character, make_attribute(fg, bg));
}

void repeat_cell(int count, std::uint8_t character, int fg, int bg) {
    if (count < 1 || !cursor_on_screen()) return;
    const std::uint8_t attribute = make_attribute(fg, bg);
    std::uint32_t offset = screen_state.cell_offset;
    const long n = std::min<long>(count, cells_left(offset, screen_state.video_segment));
    for (long i = 0; i < n; ++i, offset += 2) poke_cell(offset, character, attribute);
}

void repeat_char(int count, std::uint8_t character) {
    if (count < 1 || !cursor_on_screen()) return;
    std::uint32_t offset = screen_state.cell_offset;
    const long n = std::min<long>(count, cells_left(offset, screen_state.video_segment));
    for (long i = 0; i < n; ++i, offset += 2) poke_byte(screen_state.video_segment, offset, character);
}

void put_tty(std::uint8_t character) {
    if (character == kBell) {
        key_beep();
        return;
    }
    if (!cursor_on_screen()) return;
    const int row = cursor_row();
    const int column = cursor_column();
    switch (character) {
        case kBackspace:  // back one column, to the end of the row above from column 0
            if (column > 0)
                move_cursor(row, column - 1);
            else if (row > 0)
                move_cursor(row - 1, columns() - 1);
            break;
        case kCarriageReturn:
            move_cursor(row, 0);
            break;
        case kLineFeed:  // down one row; on the bottom row the screen moves instead of the cursor
            if (row >= kBottomRow)
                scroll_page_zero();
            move_cursor(std::min(row + 1, kBottomRow), column);
            break;
        default:  // the character byte only: the cell keeps its colour
            poke_byte(screen_state.video_segment, screen_state.cell_offset, character);
            advance_cursor();
            break;
    }
}

int read_cell(std::uint8_t& character, int& fg, int& bg) {
    const std::uint16_t segment = screen_state.video_segment;
    const std::uint32_t offset = screen_state.cell_offset;
    // Off the screen there is no cell to read: a refusal rather than a guess.
    if (!cursor_on_screen() || offset + 1 >= video_memory_bytes(segment)) {
        character = 0;
        fg = 0;
        bg = 0;
        return -1;
    }
    // Reading snows on a CGA as writing does; even an EGA/VGA waits here.
    if (screen_state.video_mode != 7) wait_for_retrace(kHorizontalRetrace);
    character = pc::read_byte(segment, static_cast<std::uint16_t>(offset));
    attribute_to_pair(pc::read_byte(segment, static_cast<std::uint16_t>(offset + 1)), fg, bg);
    return 0;
}

// ---------------------------------------------------------------------------
// Colours

std::uint8_t make_attribute(int fg, int bg) {
    // Unsigned arithmetic: any int is a valid (if silly) colour number.
    const unsigned f = static_cast<unsigned>(fg);
    const unsigned b = static_cast<unsigned>(bg);
    unsigned attribute = ((b << 4) & 0x70) | (f & 0x0F);
    if (fg > 15) attribute |= 0x80;
    return static_cast<std::uint8_t>(attribute);
}

void attribute_to_pair(int attribute, int& fg, int& bg) {
    const int a = attribute & 0xFF;
    fg = (a & 0x0F) + (a > 127 ? 16 : 0);
    bg = a / 16;
}

// ---------------------------------------------------------------------------
// Positioned runs and BIOS services

void paint_attribute(int row, int column, int attribute, int count) {
    row = saturate16(row);
    column = saturate16(column);
    // The run must start on the screen; cells left of column 0 are dropped
    // (a shadow or bar reaching past the left edge), a start above, below or
    // right of the screen paints nothing. From there it runs on in memory.
    if (count < 1 || row < 0 || row > kBottomRow || column >= kPaintColumns) return;
    if (column < 0) {
        count += column;
        column = 0;
        if (count < 1) return;
    }
    const std::uint16_t segment = get_video_mode() == 7 ? pc::kMonoVideoSegment : pc::kColourVideoSegment;
    std::uint32_t offset = static_cast<std::uint32_t>(row * kPaintStride + column * 2);
    const long n = std::min<long>(count, cells_left(offset, segment));
    const auto attr = static_cast<std::uint8_t>(attribute);
    for (long i = 0; i < n; ++i, offset += 2) poke_byte(segment, offset + 1, attr);
}

void fill_row(int row, int column, std::uint8_t character, int attribute, int count) {
    row = saturate16(row);
    column = saturate16(column);
    move_cursor(row, column);
    // The BIOS computes the cell from the cursor word, whose bytes would
    // place an off-screen start on some visible row: so the start is
    // clipped here, as paint_attribute clips it.
    if (count < 1 || row < 0 || row > kBottomRow || column >= columns()) return;
    if (column < 0) {
        count += column;
        column = 0;
        if (count < 1) return;
        move_cursor(row, column);
    }
    // CX is 16 bits; video memory holds fewer cells than that anyway.
    const long n = std::min<long>(count, cells_left(screen_state.cell_offset, screen_state.video_segment));
    if (n < 1) return;
    pc::RegisterBlock in = video_call(0x09);
    in.al = character;
    in.bh = 0;
    in.bl = static_cast<std::uint8_t>(attribute);
    in.ch = static_cast<std::uint16_t>((n >> 8) & 0xFF);
    in.cl = static_cast<std::uint16_t>(n & 0xFF);
    pc::RegisterBlock out{};
    bios_video(in, out);
}

void fill_rect(int row, int column, int rows, int width, std::uint8_t character, int attribute) {
    if (rows < 1 || width < 1) return;
    // A rectangle is clipped to the screen: a window reaching past the right
    // edge must not paint the start of the next row, which nobody saved.
    // Sizes may be anything an int holds; the sums are taken wider.
    const long top = std::max<long>(row, 0);
    const long bottom = std::min<long>(static_cast<long>(row) + rows - 1, kBottomRow);
    const long left = std::max<long>(column, 0);
    const long right = std::min<long>(static_cast<long>(column) + width - 1, columns() - 1);
    if (top > bottom || left > right) return;
    for (long r = top; r <= bottom; ++r)
        fill_row(static_cast<int>(r), static_cast<int>(left), character, attribute, static_cast<int>(right - left + 1));
}

void clear_screen(int attribute) {
    pc::RegisterBlock in = video_call(0x06);
    in.al = 0;
    in.bh = static_cast<std::uint8_t>(attribute);
    in.ch = 0;
    in.cl = 0;
    in.dh = kBottomRow;
    in.dl = kScreenColumns - 1;
    pc::RegisterBlock out{};
    bios_video(in, out);
}

void reset_screen() {
    pc::RegisterBlock in = video_call(0x06);
    in.al = 0;
    in.bh = 0x07;
    in.dh = kBottomRow;
    in.dl = static_cast<std::uint16_t>(columns());  // the BIOS clips it to the last column
    pc::RegisterBlock out{};
    bios_video(in, out);
    move_cursor(0, 0);
}

void read_bios_cursor(int& row, int& column) {
    pc::RegisterBlock in = video_call(0x03);
    in.bh = 0;
    pc::RegisterBlock out{};
    bios_video(in, out);
    row = out.dh;
    column = out.dl;
}

int get_video_mode() {
    pc::RegisterBlock out{};
    bios_video(video_call(0x0F), out);
    return out.al;
}

int set_cursor_shape(bool hidden, int start_line, int end_line) {
    constexpr int kLastLine = 13;
    if (start_line < 0 || start_line > kLastLine || end_line < 0 || end_line > kLastLine) return -1;
    pc::RegisterBlock in = video_call(0x01);
    // Start line bit 4 puts the cursor below the 16 lines of a cell: hidden.
    in.ch = static_cast<std::uint16_t>(hidden ? (start_line | 0x10) : (start_line & 0x0F));
    in.cl = static_cast<std::uint16_t>(end_line);
    pc::RegisterBlock out{};
    bios_video(in, out);
    return 0;
}

void cursor_off() { set_cursor_shape(true, 0, 0); }

void cursor_on() {
    if (is_monochrome())
        set_cursor_shape(false, 11, 12);
    else
        set_cursor_shape(false, 6, 7);
}

Equipment read_equipment() {
    pc::RegisterBlock in{};
    pc::RegisterBlock out{};
    pc::call_interrupt(0x12, in, out);
    Equipment e;
    e.memory_kb = (out.ah << 8) | out.al;
    pc::call_interrupt(0x11, in, out);
    const unsigned w = static_cast<unsigned>((out.ah << 8) | out.al);
    e.printers = static_cast<int>((w >> 14) & 0x03);
    e.game_port = static_cast<int>((w >> 12) & 0x01);
    e.serial_ports = static_cast<int>((w >> 9) & 0x07);
    e.floppy_drives = (w & 0x01) != 0 ? static_cast<int>(((w >> 6) & 0x03) + 1) : 0;
    e.colour = (w & 0x30) == 0x30 ? 0 : 1;
    return e;
}

bool is_monochrome() { return read_equipment().colour == 0; }

int set_border_colour(int colour) {
    if (colour < 0 || colour > 15) return -1;
    pc::RegisterBlock in = video_call(0x0B);
    in.bh = 0;
    in.bl = static_cast<std::uint16_t>(colour);
    pc::RegisterBlock out{};
    bios_video(in, out);
    return 0;
}

int clear_to_eol() {
    if (screen_state.video_mode == 5 || screen_state.video_mode == 6) return -1;
    if (!cursor_on_screen()) return 0;
    const int column = cursor_column();
    if (column < columns()) repeat_char(columns() - column, kBlank);
    return 0;
}

int cursor_left() {
    // Column 0 refuses; so does a cursor off the screen, which has no left.
    if (!cursor_on_screen() || cursor_column() == 0) return -1;
    move_cursor(cursor_row(), cursor_column() - 1);
    return 0;
}

void print_fmt(int interpret, int fg, int bg, const char* format, ...) {
    if (format == nullptr) return;
    // Longer results are cut to what the buffer holds (149 characters).
    char text[kPrintBufferSize];
    va_list arguments;
    va_start(arguments, format);
    const int n = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (n < 0) return;
    if (interpret == 0) {
        put_string(text, fg, bg);
        return;
    }
    for (const char* p = text; *p != '\0'; ++p) {
        const auto c = static_cast<std::uint8_t>(*p);
        if (c >= 32 && c <= 127) {
            put_cell(c, fg, bg);
        } else if (c == kTab) {
            const int blanks = 8 - cursor_column() % 8;
            for (int i = 0; i < blanks; ++i) put_cell(kBlank, fg, bg);
        } else {
            put_tty(c);
            if (c == kLineFeed) put_tty(kCarriageReturn);
        }
    }
}
