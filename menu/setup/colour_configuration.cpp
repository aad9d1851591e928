// The colour configuration; see colour_configuration.h. The screen:
//   row 0      the nine item labels, the current one in 70h
//   row 1      the current item's description, or what to do now, in 0Fh
//   rows 2-9   the grid of attributes 000-127: grid row r (1-8) on screen
//              row r + 1, grid column c (1-16) from screen column 4c + 5,
//              each cell "%03d " in its own attribute
//   row 10     a line with the F7-F10 and Esc key help
//   rows 11-24 the menu's screen background with the sample window on it
// The items are a table (label, shortcut, texts, the slot each sets, what
// choosing it does, how the sample shows a new value); the loops read keys
// with get_key and no idle work, so neither the clock nor the blanker runs
// here. Positions are (row, column), 0-based; colours are attribute bytes.
// The windows are the video toolkit's, the fill string dialog
// banner_title_fill.cpp's, the repaint at the end the menu screen's
// (menu/view/menu_screen.h).
#include "menu/setup/colour_configuration.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>

#include "menu/data/menu_file.h"
#include "menu/data/menu_file_format.h"
#include "menu/data/record_settings.h"
#include "menu/data/text_fields.h"
#include "menu/screen/form.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/keys.h"
#include "menu/screen/message_boxes.h"
#include "menu/screen/video.h"
#include "menu/setup/banner_title_fill.h"
#include "menu/state/working_settings.h"
#include "menu/view/menu_screen.h"
#include "pc/ascii.h"

ColourEditorState colour_editor{};

void reset_colour_editor() { colour_editor = ColourEditorState{}; }

namespace {

// F7 and F8 have no meaning anywhere else in the program.
constexpr std::uint16_t kF7 = 0x41, kF8 = 0x42;
constexpr std::uint16_t kEnterCode = 13, kEscCode = 27;

constexpr int kLabelRow = 0;
constexpr int kLineRow = 1, kLineColumn = 1;
constexpr int kHelpRow = 10, kHelpColumn = 9;
constexpr int kGridRows = 8, kGridColumns = 16;
constexpr int kBackgroundRow = 11, kBackgroundCells = (kScreenRows - kBackgroundRow) * kScreenColumns;
static_assert(kBackgroundCells == 1120);

constexpr int kPlain = 0x07, kCurrentLabel = 0x70, kLineAttribute = 0x0F, kHelpAttribute = 0x0E;
constexpr std::uint8_t kHorizontal = 0xC4;
constexpr char kKeyHelp[] = " F7-F8 = WINDOW BORDER,  F9-F10 = SCREEN BORDER,  ESCape = EXIT ";
static_assert(kHelpColumn + sizeof kKeyHelp - 1 <= kScreenColumns);

// The sample window and what stands in it.
constexpr int kSampleTop = 14, kSampleLeft = 24, kSampleBottom = 20, kSampleRight = 58;
constexpr char kMenuLine[] = "MENU NORMAL COLOR ATTRIBUTE";
constexpr char kHighlightLine[] = "HIGHLIGHTED MENU COLOR ATTRIBUTE";
static_assert(kSampleLeft + sizeof kHighlightLine - 1 < kSampleRight, "the longest line fits inside the frame");

struct Key {
    int kind = -1;
    std::uint16_t code = 0;
    bool is_character(std::uint16_t c) const { return kind == 0 && code == c; }
    bool is_extended(std::uint16_t c) const { return kind == 1 && code == c; }
};

Key wait_for_key() {
    Key k;
    while ((k.kind = get_key(k.code)) == -1) idle_until_input();
    return k;
}

// The item row and the grid count a Space typed as a character as an
// extended key, and in both it does what Right does. An extended key whose
// scan code happens to be 20h (Alt-D) is no Space and does nothing.
Key wait_for_move_key() {
    Key k = wait_for_key();
    if (k.is_character(' ')) k = {1, scan::kRight};
    return k;
}

void put_at(int row, int column, const char* text, int attribute) {
    move_cursor(row, column);
    put_text(text, attribute);
}

// ------------------------------------------------------------------ a visit

// The grid cursor: a box around one cell, the cells under it kept so that
// moving or erasing it gives them back. They are given back only while the
// box stands, so nothing saved on an earlier screen is ever put back.
struct GridCursor {
    int row = 1;     // 1-8
    int column = 1;  // 1-16
    bool shown = false;
    int top = 0, left = 0;  // where the box stands while shown
    std::array<std::uint8_t, 3 * 5 * 2> under{};
};

// What one visit of the editor holds: the sample window, open from the
// first drawing to the end; the grid cursor; and the colour slots as they
// were when the editor opened, for an N at the end (which takes eight of
// them, record bytes 23-30, back; see put_colours_back).
struct Visit {
    std::optional<Window> sample;
    GridCursor cursor;
    ColourSlots backup;
};

struct Item;
void pick_colour(Visit& v, const Item& item);
void step_background_char(Visit& v, const Item& item);
void edit_filler(Visit& v, const Item& item);
void show_title(Visit& v);
void show_prompt_row(Visit& v);
void show_highlight(Visit& v);
void reopen_sample(Visit& v);

constexpr char kPickInstruction[] = "Position BOX cursor using arrow keys or mouse.  Press ENTER to select.";
constexpr char kCharacterInstruction[] = "Use left and right arrows to change background. Press ENTER to select.";
constexpr char kFillerInstruction[] = "Enter filler string and press ENTER to select.";

struct Item {
    char shortcut;
    const char* label;
    int column;  // of the label on row 0
    const char* description;
    const char* instruction;  // once chosen
    std::uint16_t ColourSlots::*slot;  // what it sets; null for the fill string, which lives in the record
    void (*choose)(Visit&, const Item&);
    void (*show)(Visit&);  // a colour item: how the sample shows its new value
    // The item's value is the screen background's, so the sample redraws
    // the background with it.
    bool background;
};

constexpr Item kItems[] = {
    {'T', " TITLE ", 1, "Set the menu Title color", kPickInstruction, &ColourSlots::title_colour, pick_colour,
     show_title, false},
    {'M', " MENU ", 8, "Set the menu main text color", kPickInstruction, &ColourSlots::text_colour, pick_colour,
     reopen_sample, false},
    {'B', " BORDER ", 14, "Set the menu border colors", kPickInstruction, &ColourSlots::frame_colour, pick_colour,
     reopen_sample, false},
    {'P', " PROMPT ", 22, "Set the input message prompt color", kPickInstruction, &ColourSlots::prompt_colour,
     pick_colour, show_prompt_row, false},
    {'H', " HIGHLIGHT ", 30, "Set the highlight color for menu selections", kPickInstruction,
     &ColourSlots::highlight_colour, pick_colour, show_highlight, false},
    {'I', " INPUT ", 41, "Set the input field color", kPickInstruction, &ColourSlots::input_colour, pick_colour,
     show_prompt_row, false},
    {'G', " BACKGROUND ", 48, "Set the screens background color", kPickInstruction, &ColourSlots::background_colour,
     pick_colour, reopen_sample, true},
    {'C', " CHARACTER ", 60, "Change the screen background character", kCharacterInstruction,
     &ColourSlots::background_char, step_background_char, nullptr, true},
    {'F', " FILLER ", 71, "Set the screen background filler string", kFillerInstruction, nullptr, edit_filler,
     nullptr, true},
};
constexpr int kItemCount = static_cast<int>(std::size(kItems));

constexpr bool items_spell(const char* shortcuts) {
    for (int i = 0; i < kItemCount; ++i)
        if (kItems[i].shortcut != shortcuts[i]) return false;
    return shortcuts[kItemCount] == '\0';
}
static_assert(items_spell("TMBPHIGCF"));

constexpr bool labels_follow_each_other() {
    for (int i = 1; i < kItemCount; ++i) {
        int length = 0;
        while (kItems[i - 1].label[length] != '\0') ++length;
        if (kItems[i - 1].column + length != kItems[i].column) return false;
    }
    return true;
}
static_assert(labels_follow_each_other());

// ------------------------------------------------------------------ drawing

int attribute_at(int row, int column) { return (row - 1) * kGridColumns + (column - 1); }

void draw_colour_grid() {
    for (int r = 1; r <= kGridRows; ++r)
        for (int c = 1; c <= kGridColumns; ++c) {
            const int a = attribute_at(r, c);
            int fg = 0, bg = 0;
            attribute_to_pair(a, fg, bg);
            move_cursor(r + 1, 4 * c + 5);
            print_fmt(0, fg, bg, "%03d ", a);
        }
}

void draw_key_help() {
    fill_row(kHelpRow, 0, kHorizontal, kLineAttribute, kScreenColumns);
    put_at(kHelpRow, kHelpColumn, kKeyHelp, kHelpAttribute);
}

void draw_labels() {
    for (const Item& item : kItems) put_at(kLabelRow, item.column, item.label, kPlain);
}

// Row 1 blanked from column 0 (its attributes stay), then the text.
void write_line(const char* text) {
    move_cursor(kLineRow, 0);
    clear_to_eol();
    put_at(kLineRow, kLineColumn, text, kLineAttribute);
}

void show_current_item() {
    const Item& item = kItems[colour_editor.colour_item];
    put_at(kLabelRow, item.column, item.label, kCurrentLabel);
    write_line(item.description);
}

// The first letters, drawn again as the menu draws its short-cut letters:
// in the title colour, and on the bar in the highlight made bright.
void show_first_letters() {
    put_at(17, 25, "M", colours.title_colour);
    put_at(19, 25, "M", colours.title_colour);
    put_at(18, 25, "H", colours.highlight_colour | 0x08);
}

void show_title(Visit&) {
    put_at(kSampleTop, kSampleLeft + 2, " TITLE ", colours.title_colour);
    show_first_letters();
}

void show_prompt_row(Visit&) {
    put_at(15, 26, "PROMPT ATTRIBUTE:", colours.prompt_colour);
    put_at(15, 44, "INPUT FIELD", colours.input_colour);
}

void show_highlight(Visit&) {
    put_at(18, 25, kHighlightLine, colours.highlight_colour);
    show_first_letters();
}

// The sample: closed first when reopening; the background under it painted
// anew at the first drawing and whenever the current item is the
// background's; then the window in the current slots and its lines.
void draw_colour_sample(Visit& v, bool reopen) {
    if (reopen) v.sample.reset();
    if (!reopen || kItems[colour_editor.colour_item].background)
        paint_background(kBackgroundRow, 0, kBackgroundCells, field_copy(current_menu.fill_string).data());
    v.sample.emplace(kSampleTop, kSampleLeft, kSampleBottom, kSampleRight, " TITLE ");
    show_prompt_row(v);
    put_at(17, 25, kMenuLine, colours.text_colour);
    put_at(19, 25, kMenuLine, colours.text_colour);
    show_highlight(v);
}

void reopen_sample(Visit& v) { draw_colour_sample(v, true); }

// ------------------------------------------------------------------ keys

// F7-F10 step the frame style of every window and the screen border, in
// the item row and in the grid alike.
enum class Stepped { FrameStyle, ScreenBorder };
struct StepKey {
    std::uint16_t scan;
    Stepped what;
    int by;
};
constexpr StepKey kStepKeys[] = {
    {kF7, Stepped::FrameStyle, +1},
    {kF8, Stepped::FrameStyle, -1},
    {scan::kF9, Stepped::ScreenBorder, +1},
    {scan::kF10, Stepped::ScreenBorder, -1},
};

// One step round 0 to count - 1. A value outside that (a header's frame
// style of 9, say) counts as 0, which is how such a frame style draws; a
// border colour outside 0-15 is one the BIOS refuses, and counts as 0 too.
int stepped(int value, int by, int count) {
    const int from = value >= 0 && value < count ? value : 0;
    return (from + by + count) % count;
}

void step_frame_or_border(Visit& v, const Key& k) {
    if (k.kind != 1) return;
    for (const StepKey& s : kStepKeys) {
        if (s.scan != k.code) continue;
        if (s.what == Stepped::FrameStyle) {
            frame_style = static_cast<std::int16_t>(stepped(frame_style, s.by, static_cast<int>(FRAME_SETS.size())));
            draw_colour_sample(v, true);
        } else {
            colours.screen_border_colour = static_cast<std::uint16_t>(stepped(colours.screen_border_colour, s.by, 16));
            set_border_colour(colours.screen_border_colour);
        }
        colour_editor.colour_changed = true;
        return;
    }
}

// Moves the current item, steps F7-F10, and with a character Enter returns
// the item chosen; -1 for a character Esc. A shortcut letter makes its item
// the current one without choosing it.
int select_colour_item(Visit& v) {
    int& item = colour_editor.colour_item;
    show_current_item();
    for (;;) {
        const Key k = wait_for_move_key();
        if (k.is_extended(scan::kRight)) {
            item = (item + 1) % kItemCount;
        } else if (k.is_extended(scan::kLeft)) {
            item = (item + kItemCount - 1) % kItemCount;
        } else if (k.kind == 0) {
            for (int i = 0; i < kItemCount; ++i)
                if (pc::ascii_upper(static_cast<char>(k.code)) == kItems[i].shortcut) {
                    item = i;
                    break;
                }
        } else {
            step_frame_or_border(v, k);
        }
        draw_labels();
        put_at(kHelpRow, kHelpColumn, kKeyHelp, kHelpAttribute);
        show_current_item();
        if (k.is_character(kEnterCode)) {
            write_line(kItems[item].instruction);
            return item;
        }
        if (k.is_character(kEscCode)) return -1;
    }
}

// ------------------------------------------------------------------ the grid

void erase_grid_cursor(GridCursor& g) {
    if (!g.shown) return;
    restore_region(g.top, g.left, g.top + 2, g.left + 4, g.under.data());
    g.shown = false;
}

// The box takes the line above the cell's row and the one below it, and
// the blank before the digits and the one after them.
void draw_grid_cursor(GridCursor& g) {
    erase_grid_cursor(g);
    g.top = g.row;
    g.left = 4 * g.column + 4;
    save_region(g.top, g.left, g.top + 2, g.left + 4, g.under.data());
    draw_box(g.top, g.left, g.top + 2, g.left + 4, 15, 0, false);
    g.shown = true;
}

enum class Axis { Row, Column };
enum class Move { By, To };
struct GridMove {
    std::uint16_t scan;
    Axis axis;
    Move move;
    int value;
};
// Steps wrap round: Up on row 1 goes to row 8, Right on column 16 to 1.
constexpr GridMove kGridMoves[] = {
    {scan::kUp, Axis::Row, Move::By, -1},       {scan::kDown, Axis::Row, Move::By, +1},
    {scan::kLeft, Axis::Column, Move::By, -1},  {scan::kRight, Axis::Column, Move::By, +1},
    {scan::kHome, Axis::Column, Move::To, 1},   {scan::kEnd, Axis::Column, Move::To, kGridColumns},
    {scan::kPgUp, Axis::Row, Move::To, 1},      {scan::kPgDn, Axis::Row, Move::To, kGridRows},
};

void move_grid_cursor(GridCursor& g, const Key& k) {
    if (k.kind != 1) return;
    for (const GridMove& m : kGridMoves) {
        if (m.scan != k.code) continue;
        int& at = m.axis == Axis::Row ? g.row : g.column;
        const int count = m.axis == Axis::Row ? kGridRows : kGridColumns;
        at = m.move == Move::To ? m.value : (at - 1 + m.value + count) % count + 1;
        return;
    }
}

// Items 0-6. Every key but Enter and Esc puts the colour under the cursor
// into the slot at once and shows it on the sample; Enter keeps it, Esc
// puts the old value back.
void pick_colour(Visit& v, const Item& item) {
    std::uint16_t& slot = colours.*item.slot;
    const std::uint16_t old = slot;
    // An attribute with the blink bit stands on the cell of the same
    // colours without it: the grid has no blinking cells.
    v.cursor.row = (old % 128) / kGridColumns + 1;
    v.cursor.column = old % kGridColumns + 1;
    draw_grid_cursor(v.cursor);
    for (;;) {
        const Key k = wait_for_move_key();
        move_grid_cursor(v.cursor, k);
        step_frame_or_border(v, k);
        draw_grid_cursor(v.cursor);
        const auto under = static_cast<std::uint16_t>(attribute_at(v.cursor.row, v.cursor.column));
        if (k.is_character(kEscCode)) {
            slot = old;
            draw_colour_sample(v, true);
            erase_grid_cursor(v.cursor);
            return;
        }
        if (k.is_character(kEnterCode)) {
            // Only an Enter that takes another value than the one shown (a
            // blinking colour's cell, chosen at once) has anything to show;
            // the sample is brought up to date so that it never shows a
            // colour the slot no longer holds.
            const bool differs = slot != under;
            slot = under;
            if (differs) item.show(v);
            erase_grid_cursor(v.cursor);
            return;
        }
        slot = under;
        item.show(v);
    }
}

// Item 7: Left and Right step the background character round 0-255, and
// the background is drawn with it after every key; Enter and Esc both keep
// the last value.
void step_background_char(Visit& v, const Item&) {
    for (;;) {
        const Key k = wait_for_key();
        if (k.is_extended(scan::kLeft)) colours.background_char = (colours.background_char + 255) & 0xFF;
        if (k.is_extended(scan::kRight)) colours.background_char = (colours.background_char + 1) & 0xFF;
        draw_colour_sample(v, true);
        if (k.is_character(kEnterCode) || k.is_character(kEscCode)) return;
    }
}

// Item 8: the fill string dialog, which writes the new string to the file
// at once; whatever the answer at the end, it stays.
void edit_filler(Visit& v, const Item&) {
    cursor_on();
    edit_fill_string();
    cursor_off();
    draw_colour_sample(v, true);
}

// ------------------------------------------------------------------ the end

// Y: the nine values into the current menu's record bytes 23-31 and the
// frame style into the header; byte 22, the shadow flag, is none of the
// editor's and stays as the record has it. Both in one commit: the menu's
// colours and the frame style go in together or not at all, and the program
// goes on either way. A failure is also told in the caller's words for it:
// a menu file that cannot be opened for writing (made read-only, say) fails
// without a box of its own, and the user would otherwise leave believing the
// colours saved.
void save_colours() {
    ColourSlots stored = colours;
    stored.shadow_flag = current_menu.shadow_flag;
    MenuFileCommit commit;
    set_record_colours(current_menu, stored);
    UPDATE_MENU(current_menu.menu_number);
    menu_header.frame_style = static_cast<std::int8_t>(frame_style);
    UPDATE_HEAD();
    if (commit.commit() < 0) message_box(" Error ", "Error updating menu file, aborting...");
}

// N: everything back as the file has it: bytes 23-30 as they were when the
// editor opened, the screen border from the record itself, the shadow flag
// (which the editor never sets) as it stands. The fill string was written
// already and stays.
void put_colours_back(const Visit& v) {
    const std::uint16_t shadow_flag = colours.shadow_flag;
    colours = v.backup;
    colours.shadow_flag = shadow_flag;
    frame_style = menu_header.frame_style;
    colours.screen_border_colour = current_menu.screen_border_colour;
}

}  // namespace

void colour_configuration() {
    Visit v;
    clear_screen(kPlain);
    draw_colour_grid();
    draw_colour_sample(v, false);
    draw_key_help();
    draw_labels();
    v.backup = colours;
    cursor_off();

    for (;;) {
        const int chosen = select_colour_item(v);
        if (chosen < 0) break;
        // Choosing is a change, whatever follows (Esc in the grid too).
        colour_editor.colour_changed = true;
        kItems[chosen].choose(v, kItems[chosen]);
    }

    cursor_on();
    if (colour_editor.colour_changed) {
        if (ask_yes_no(" Color ", "Save Color Changes (Y/N)? ") == 'Y')
            save_colours();
        else
            put_colours_back(v);
    }
    v.sample.reset();
    // Also sets the screen border from the slot.
    draw_menu_screen();
}
