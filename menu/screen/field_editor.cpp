// The field editor: edit_field, the masked single-line editor every form and
// prompt types through, and edit_number, the numeric field built on it.
//
// Units: character positions in the field, 0 ... len, one cell each; cell k
// is the k-th cell after the field's first one in the page's cell order
// (row x columns + column), so a field runs on past the right edge into the
// next row. Only character bytes are written, never attributes, and never a
// cell outside the field. Keys come from field_key (keyboard.cpp), which has
// already run the F1/F9/F10 hooks and filtered the characters; cells and the
// cursor go through the video toolkit (video_output.cpp).
#include "menu/screen/field_editor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>

#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"

FieldEditObserver field_edit_observer = nullptr;

namespace {

// The characters of the innermost RefusedCharacters scope; null: none.
const char* g_refused = nullptr;


// Field-key values of the keys the editor acts on (extended keys negated).
constexpr int kBackspaceKey = key::kBackspace;
constexpr int kTabKey = key::kTab;
constexpr int kCtrlEnterKey = key::kCtrlEnter;
constexpr int kEnterKey = key::kEnter;
constexpr int kEscKey = key::kEscape;
constexpr int kShiftTabKey = key::kShiftTab;
constexpr int kHomeKey = -scan::kHome;
constexpr int kUpKey = -scan::kUp;
constexpr int kPgUpKey = -scan::kPgUp;
constexpr int kLeftKey = -scan::kLeft;
constexpr int kRightKey = -scan::kRight;
constexpr int kEndKey = -scan::kEnd;
constexpr int kDownKey = -scan::kDown;
constexpr int kPgDnKey = -scan::kPgDn;
constexpr int kInsKey = -scan::kIns;
constexpr int kDelKey = -scan::kDel;
constexpr int kCtrlLeftKey = -scan::kCtrlLeft;
constexpr int kCtrlRightKey = -scan::kCtrlRight;
constexpr int kCtrlEndKey = -scan::kCtrlEnd;
constexpr int kCtrlHomeKey = -scan::kCtrlHome;

// first_cell of a field whose start the caller left off the screen: none of
// its cells is drawn, and the cursor stays where the caller put it.
constexpr long kOffPage = -1;
constexpr char kBlank = ' ';
// The widest 16-bit number, "-32768", and its terminator.
constexpr int kNumberTextBytes = 7;

bool is_mask_letter(char m) { return m == '9' || m == 'A' || m == 'X' || m == 'P'; }

bool masked(const FieldEdit& e) { return e.kind == kMaskedField || e.kind == kNumericField; }

// The mask letter of position i. A masked kind called without a mask
// accepts at every position what 'X' accepts: the kind's other rules stay.
char mask_letter(const FieldEdit& e, int i) { return e.mask != nullptr ? e.mask[i] : 'X'; }

bool literal_at(const FieldEdit& e, int i) { return masked(e) && i < e.len && !is_mask_letter(mask_letter(e, i)); }

bool at_end_state(const FieldEdit& e) { return e.n == e.len && e.pos == e.len; }

// What position i shows for its character: X in a password position. Both
// masked kinds hide it, on typing and on every redraw alike, so that no
// redraw ever shows what typing hid.
std::uint8_t shown_character(const FieldEdit& e, int i, char c) {
    if (masked(e) && mask_letter(e, i) == 'P') return 'X';
    return static_cast<std::uint8_t>(c);
}

int page_columns() {
    int mode = 0, columns = 0, page = 0;
    get_video_info(mode, columns, page);
    return columns > 0 ? columns : kScreenColumns;
}

// The page index of a field's first cell at (row, column), or kOffPage. The
// cursor may stand one past the right edge: the field then starts on the
// next row.
long first_field_cell(int row, int column) {
    const int columns = page_columns();
    if (row < 0 || row >= kScreenRows || column < 0 || column > columns) return kOffPage;
    return static_cast<long>(row) * columns + column;
}

// Writes the character byte of field cell k. A field that runs past the
// bottom-right corner of the page loses its cells there: nothing is written
// beyond the visible page.
void show_cell(const FieldEdit& e, int k, std::uint8_t c) {
    if (e.first_cell == kOffPage || k < 0 || k >= e.len) return;
    const int columns = page_columns();
    const long cell = e.first_cell + k;
    if (cell >= static_cast<long>(kScreenRows) * columns) return;
    move_cursor(static_cast<int>(cell / columns), static_cast<int>(cell % columns));
    repeat_char(1, c);
}

void blank_cells(const FieldEdit& e, int from, int to) {
    for (int k = from; k < to; ++k) show_cell(e, k, kBlank);
}

void redraw(const FieldEdit& e, int from, int to) {
    for (int k = from; k < to; ++k) show_cell(e, k, shown_character(e, k, e.text[k]));
}

// The screen cursor follows pos; in the end state (pos == len) it stays on
// the last cell, and a field of no cells keeps it on the field's start.
void place_cursor(const FieldEdit& e, int start_row, int start_column) {
    if (e.first_cell == kOffPage) {
        move_cursor(start_row, start_column);
        return;
    }
    const int columns = page_columns();
    const long cell = e.first_cell + std::max(0, std::min(e.pos, e.len - 1));
    move_cursor(static_cast<int>(cell / columns), static_cast<int>(cell % columns));
}

// One step: in the masked kinds over literal positions to the next position
// with a mask letter, or to position 0 at the start; in free text one
// position. A step right never passes the end of the text, so pos <= n
// holds even when only literals lie between.
int step_left(const FieldEdit& e, int p) {
    if (p <= 0) return 0;
    --p;
    while (p > 0 && literal_at(e, p)) --p;
    return p;
}

int step_right(const FieldEdit& e, int p) {
    ++p;
    while (p < e.len && literal_at(e, p)) ++p;
    return std::min(p, e.n);
}

// The numeric rule: a blank that follows a non-blank splits the number, and
// no key leaves the field while one is there. A blank in a literal position
// is the mask's own and does not count: otherwise a mask with a literal
// blank could never be left once typed past it.
bool number_split(const FieldEdit& e) {
    for (int i = 1; i < e.n; ++i)
        if (e.text[i] == kBlank && e.text[i - 1] != kBlank && !literal_at(e, i)) return true;
    return false;
}

// Copies the working copy back when it changed (the whole len + 1 bytes, so
// the text is NUL-terminated inside the caller's buffer) and tells whether
// the edit may end. Esc ends like the other keys: undoing is the caller's.
bool finish(const FieldEdit& e, char* buffer) {
    if (e.modified && buffer != nullptr) std::memcpy(buffer, e.text, static_cast<std::size_t>(e.len) + 1);
    return !(e.kind == kNumericField && number_split(e));
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool mask_accepts(char letter, int c) {
    switch (letter) {
        case '9': return is_digit(c);
        case 'A': return is_letter(c);
        default: return c >= 32 && c <= 126;  // 'X' and 'P'
    }
}

// Types c at pos. A literal comes from the mask, not the user: it goes into
// the text exactly as the mask has it, is never refused (a refused literal
// would be offered again at once, for ever) and does not count as a change.
// Returns true when the edit ends (auto exit).
bool type_character(FieldEdit& e, int c, bool literal, char* buffer, int& result) {
    if (!literal && g_refused != nullptr && c > 0 && c < 256 && std::strchr(g_refused, c) != nullptr) {
        error_beep();
        return false;
    }
    if (!literal) {
        if (e.kind == kNumericField && e.n <= 1 && !(is_digit(c) || c == '-')) return false;
        if (masked(e) && !mask_accepts(mask_letter(e, e.pos), c)) return false;
        // Code page 437's characters above 127 (é typed arrives as 0x82)
        // are text like any other; what the keyboard refused never gets here.
        if (c < 32 || c > 255) return false;
        if (e.upper_case && c >= 'a' && c <= 'z') c -= 'a' - 'A';
    }
    e.text[e.pos] = static_cast<char>(c);
    if (e.pos == e.n) {
        ++e.n;
        e.text[e.n] = '\0';
    }
    show_cell(e, e.pos, shown_character(e, e.pos, static_cast<char>(c)));
    ++e.pos;
    if (!literal) e.modified = true;
    if (e.auto_exit && at_end_state(e) && finish(e, buffer)) {
        result = c;
        return true;
    }
    return false;
}

void backspace(FieldEdit& e) {
    if (e.n == 0 || e.pos == 0) return;
    if (e.pos == e.n) {
        // Literals passed on the way left leave the text with the character
        // dropped; their cells keep showing them.
        e.pos = step_left(e, e.pos);
        std::fill(e.text + e.pos, e.text + e.n, '\0');
        e.n = e.pos;
        show_cell(e, e.pos, kBlank);
    } else {
        if (e.kind == kMaskedField) return;
        std::memmove(e.text + e.pos - 1, e.text + e.pos, static_cast<std::size_t>(e.n - e.pos));
        --e.n;
        e.text[e.n] = '\0';
        --e.pos;
        redraw(e, e.pos, e.n);
        show_cell(e, e.n, kBlank);
    }
    e.modified = true;
}

void delete_character(FieldEdit& e) {
    if (e.kind == kMaskedField) return;
    if (at_end_state(e)) e.pos = step_left(e, e.pos);
    if (e.pos == e.len || e.pos == e.n) return;
    std::memmove(e.text + e.pos, e.text + e.pos + 1, static_cast<std::size_t>(e.n - e.pos - 1));
    --e.n;
    e.text[e.n] = '\0';
    redraw(e, e.pos, e.n);
    show_cell(e, e.n, kBlank);
    e.modified = true;
}

void insert_blank(FieldEdit& e) {
    if (e.kind == kMaskedField) return;
    if (e.n >= e.len) return;
    std::memmove(e.text + e.pos + 1, e.text + e.pos, static_cast<std::size_t>(e.n - e.pos));
    e.text[e.pos] = kBlank;
    ++e.n;
    e.text[e.n] = '\0';
    redraw(e, e.pos, e.n);
    e.modified = true;
}

void move_left(FieldEdit& e) {
    if (at_end_state(e)) {
        // The cursor shows on the last cell already: two steps look like one.
        e.pos = step_left(e, step_left(e, e.pos));
    } else if (e.pos > 0) {
        e.pos = step_left(e, e.pos);
    }
}

void move_right(FieldEdit& e) {
    if (e.kind == kFreeTextField && e.pos == e.n && e.n < e.len) {
        // Free text grows by a blank to walk on; that alone is no change.
        e.text[e.n] = kBlank;
        ++e.n;
        e.text[e.n] = '\0';
        show_cell(e, e.pos, kBlank);
    }
    if (e.pos == e.n || e.pos == e.len - 1) return;
    e.pos = step_right(e, e.pos);
    if (e.pos == e.len - 1 && e.n == e.len) e.pos = e.len;
}

void move_to_end(FieldEdit& e) {
    redraw(e, e.pos, e.n);
    e.pos = e.n;
}

bool word_gap(char c) { return static_cast<std::uint8_t>(c) <= static_cast<std::uint8_t>(kBlank); }

void word_right(FieldEdit& e) {
    if (e.pos >= e.n - 1) return;
    do {
        ++e.pos;
    } while (e.pos < e.n && !word_gap(e.text[e.pos - 1]));
}

void word_left(FieldEdit& e) {
    if (e.pos == 0) return;
    --e.pos;
    while (e.pos > 0 && e.text[e.pos] == kBlank) --e.pos;
    while (e.pos > 0 && e.text[e.pos - 1] != kBlank) --e.pos;
}

void clear_field(FieldEdit& e) {
    blank_cells(e, 0, e.len);
    std::fill(std::begin(e.text), std::end(e.text), '\0');
    e.n = 0;
    e.pos = 0;
    e.modified = true;
}

// The keys still taken when the text fills the field and pos is len.
bool taken_in_end_state(int key) {
    switch (key) {
        case kBackspaceKey: case kTabKey: case kCtrlEnterKey: case kEnterKey: case kEscKey:
        case kShiftTabKey: case kLeftKey: case kUpKey: case kPgUpKey: case kHomeKey:
        case kDownKey: case kPgDnKey: case kDelKey: case kCtrlLeftKey: case kCtrlHomeKey:
        case kCtrlEndKey:
            return true;
        default:
            return false;
    }
}

// Acts on one key read from the keyboard; true when the edit ends.
bool handle_key(FieldEdit& e, int key, char* buffer, int& result) {
    if (at_end_state(e) && !taken_in_end_state(key)) return false;
    switch (key) {
        case kTabKey: case kCtrlEnterKey: case kEnterKey: case kEscKey: case kUpKey:
        case kPgUpKey: case kDownKey: case kPgDnKey: case kShiftTabKey: case kCtrlHomeKey:
            if (!finish(e, buffer)) return false;
            result = key;
            return true;
        case kBackspaceKey: backspace(e); return false;
        case kDelKey: delete_character(e); return false;
        case kInsKey: insert_blank(e); return false;
        case kLeftKey: move_left(e); return false;
        case kRightKey: move_right(e); return false;
        case kHomeKey: e.pos = 0; return false;
        case kEndKey: move_to_end(e); return false;
        case kCtrlRightKey: word_right(e); return false;
        case kCtrlLeftKey: word_left(e); return false;
        case kCtrlEndKey: clear_field(e); return false;
        default: return type_character(e, key, false, buffer, result);
    }
}

void notify(const FieldEdit& e) {
    if (field_edit_observer != nullptr) field_edit_observer(e);
}

// The integer a text starts with: blanks and tabs skipped, an optional sign,
// digits; 0 when there are none. Beyond the 16-bit range it saturates
// rather than wrapping, so a long run of digits never turns negative.
std::int16_t leading_number(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '-' || *text == '+') negative = *text++ == '-';
    long magnitude = 0;
    for (; is_digit(*text); ++text) magnitude = std::min(magnitude * 10 + (*text - '0'), 32768L);
    const long value = negative ? -magnitude : std::min(magnitude, 32767L);
    return static_cast<std::int16_t>(value);
}

}  // namespace

int edit_field(int len, char* buffer, bool start_empty, bool auto_exit, bool upper_case, int kind,
               const char* mask) {
    FieldEdit e;
    // Any kind but the two masked ones edits free text, and free text has no
    // mask whatever the caller passes.
    e.kind = (kind == kMaskedField || kind == kNumericField) ? kind : kFreeTextField;
    // The working copy holds 79 characters: a longer field is cut to that
    // (the caller's buffer of len + 1 bytes still holds all the editor
    // writes); a negative width is a field of no cells.
    e.len = std::clamp(len, 0, kMaxFieldLength);
    if (masked(e) && mask != nullptr) {
        e.mask = mask;
        const void* end = std::memchr(mask, '\0', static_cast<std::size_t>(e.len));
        if (end != nullptr) e.len = static_cast<int>(static_cast<const char*>(end) - mask);
    }
    e.auto_exit = auto_exit;
    e.upper_case = upper_case;

    int start_row = 0, start_column = 0;
    get_cursor(start_row, start_column);
    e.first_cell = first_field_cell(start_row, start_column);

    blank_cells(e, 0, e.len);
    if (start_empty) {
        if (buffer != nullptr) std::memset(buffer, 0, static_cast<std::size_t>(e.len) + 1);
    } else if (buffer != nullptr) {
        // A text longer than the field (callers never pass one) shows and
        // edits its first len characters; the buffer is cut to them only if
        // the edit changes something, and otherwise left as it came.
        const void* end = std::memchr(buffer, '\0', static_cast<std::size_t>(e.len));
        e.n = end != nullptr ? static_cast<int>(static_cast<const char*>(end) - buffer) : e.len;
        std::memcpy(e.text, buffer, static_cast<std::size_t>(e.n));
        redraw(e, 0, e.n);
    }
    for (int i = 0; i < e.len; ++i)
        if (literal_at(e, i)) show_cell(e, i, static_cast<std::uint8_t>(mask_letter(e, i)));
    e.pos = 0;
    place_cursor(e, start_row, start_column);
    notify(e);

    for (;;) {
        int result = 0;
        bool ended = false;
        if (literal_at(e, e.pos)) {
            // A literal position takes its character without the keyboard.
            ended = type_character(e, static_cast<std::uint8_t>(mask_letter(e, e.pos)), true, buffer, result);
        } else {
            ended = handle_key(e, field_key(), buffer, result);
        }
        if (ended) return result;
        place_cursor(e, start_row, start_column);
        notify(e);
    }
}

int edit_number(int width, std::int16_t& value, bool start_empty, bool auto_exit) {
    // A number needs at least one cell: a narrower field is refused like a
    // failed allocation, the value untouched. A wider one than the editor
    // holds is cut to its 79 cells.
    if (width < 1) return -1;
    width = std::min(width, kMaxFieldLength);

    // The text buffer has room for every 16-bit number even when the field
    // is narrower than the value (callers never pass one): the field then
    // shows the first width characters, and the value survives an edit that
    // changes nothing.
    const std::size_t text_bytes = static_cast<std::size_t>(std::max(width + 1, kNumberTextBytes));
    // Owned, so that they go however the edit ends (a test's script that
    // runs out unwinds through here).
    using Buffer = std::unique_ptr<char, decltype(&std::free)>;
    const Buffer text_owner(static_cast<char*>(std::calloc(text_bytes, 1)), &std::free);
    const Buffer mask_owner(static_cast<char*>(std::calloc(static_cast<std::size_t>(width) + 1, 1)), &std::free);
    char* text = text_owner.get();
    char* mask = mask_owner.get();
    if (text == nullptr || mask == nullptr) return -1;

    int row = 0, column = 0;
    get_cursor(row, column);
    FieldEdit cells;
    cells.len = width;
    cells.first_cell = first_field_cell(row, column);
    blank_cells(cells, 0, width);
    move_cursor(row, column);
    if (!start_empty) std::snprintf(text, text_bytes, "%d", static_cast<int>(value));

    // The first position may hold the sign.
    mask[0] = 'X';
    std::memset(mask + 1, '9', static_cast<std::size_t>(width) - 1);

    const int key = edit_field(width, text, start_empty, auto_exit, false, kNumericField, mask);
    value = leading_number(text);
    return key;
}

RefusedCharacters::RefusedCharacters(const char* characters) : before_(g_refused) { g_refused = characters; }

RefusedCharacters::~RefusedCharacters() { g_refused = before_; }
