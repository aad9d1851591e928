// The list with a moving bar; see list_view.h. Drawing is the video
// toolkit's, keys keyboard.cpp's, the help windows help_screens.cpp's.
#include "menu/screen/list_view.h"

#include <algorithm>

#include "menu/data/text_fields.h"
#include "menu/screen/help_screens.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/state/working_settings.h"
#include "pc/ascii.h"
#include "pc/screen_view.h"

namespace {

// Key codes of the list: only the code counts, whether it came as a
// character or as an extended key, so 'P', ' ', 'H', ';', '\r' and 27 do
// what Down, Space, Up, F1, Enter and Esc do.
enum ListKey : std::uint16_t {
    kKeyDown = scan::kDown,
    kKeySpace = ' ',
    kKeyUp = scan::kUp,
    kKeyF1 = scan::kF1,
    kKeyEnter = '\r',
    kKeyEsc = 0x1B,
};
static_assert(kKeyDown == 'P' && kKeyUp == 'H' && kKeyF1 == ';', "the code-only rule: these scan codes are also these characters");

void write_at(int row, int column, const char* text, int attribute) {
    move_cursor(row, column);
    put_text(text, attribute);
}

void paint_row(const ListView& v, int index, int attribute, int letter_attribute) {
    const int row = v.top + 1 + index;
    paint_attribute(row, v.left + 1, attribute, v.width);
    const ListEntry& e = v.entries[static_cast<std::size_t>(index)];
    // An entry without a letter (an empty description) has none to show.
    if (!v.show_letters || e.letter == '\0') return;
    move_cursor(row, v.left + 1 + e.letter_position);
    put_char(static_cast<std::uint8_t>(e.letter), letter_attribute);
}

void paint_plain(const ListView& v, int index) { paint_row(v, index, v.look.text_attribute, v.look.title_attribute); }

// The bar's short-cut letter is the highlight colour made bright. The start
// of the bar is where a screen reader should look (pc/screen_view.h).
void paint_bar(const ListView& v, int index) {
    paint_row(v, index, v.look.highlight_attribute, v.look.highlight_attribute | 0x08);
    pc::set_reading_point(v.top + 1 + index, v.left + 1);
}

// The reading point goes with the list, however it ends.
struct ReadingPointOfList {
    ReadingPointOfList() = default;
    ReadingPointOfList(const ReadingPointOfList&) = delete;
    ReadingPointOfList& operator=(const ReadingPointOfList&) = delete;
    ~ReadingPointOfList() { pc::clear_reading_point(); }
};

bool chooses(const ListView& v, int kind, std::uint16_t code) {
    if (kind != 0) return false;
    const char c = pc::ascii_upper(static_cast<char>(code));
    return v.letters_only ? (c >= 'A' && c <= 'Z') : (c >= 32 && c <= 126);
}

}  // namespace

ListLook menu_list_look() {
    // The slot is a word; draw_frame takes the record's shadow byte as the
    // signed byte it was stored as.
    return {colours.title_colour, colours.text_colour, colours.highlight_colour, colours.frame_colour,
            static_cast<std::int8_t>(colours.shadow_flag)};
}

int choose_from_list(const ListView& v, std::uint8_t* save_buffer) {
    const ReadingPointOfList reading_point;
    help_context = v.help_context;
    const int count = std::min(static_cast<int>(v.entries.size()), kMaxListEntries);

    const int save_top = v.top, save_left = v.left - 2;
    const int save_bottom = v.top + count + 3, save_right = v.left + v.width + 2;
    save_region(save_top, save_left, save_bottom, save_right, save_buffer);

    const int bottom = v.top + count + 1;
    fill_rect(v.top, v.left, count + 2, v.width + 2, ' ', v.look.text_attribute);
    // draw_frame may cut a title in place: a copy of ours is cut instead.
    auto title = bounded_copy<kScreenColumns - 1>(v.title);
    draw_frame(v.top, v.left, bottom, v.left + v.width + 1, title.data(), v.look.title_attribute,
               v.look.frame_attribute, v.look.shadow_flag, frame_style);
    write_at(bottom, v.left + v.width / 2 - 4, " F1=HELP ", v.look.title_attribute);

    for (int i = 0; i < count; ++i) {
        const int row = v.top + 1 + i;
        const ListEntry& e = v.entries[static_cast<std::size_t>(i)];
        if (e.marked) {
            move_cursor(row, v.left);
            put_char(0x10, v.look.title_attribute);  // a right-pointing triangle, over the frame
        }
        write_at(row, v.left + 1, e.text, v.look.text_attribute);
        paint_plain(v, i);
    }
    int current = 0;
    if (count > 0) paint_bar(v, current);

    // The idle work belongs to the list's drawing: the clock is drawn at
    // once, before the first poll, because the terminal shows the screen at
    // every poll and a poll that finds no key waits for the next timer tick;
    // drawn after it, the clock would come a tick or two after the rest of
    // the screen. Its first second counts for the blanker as it would on the
    // first idle pass.
    int idle_seconds = 0;
    if (v.idle.restart != nullptr) v.idle.restart();
    if (v.idle.tick != nullptr) v.idle.tick(idle_seconds);

    // A key typed while the list was being drawn is lost.
    std::uint16_t code = 0;
    get_key(code);

    const auto changed_elsewhere = [&](bool acting) {
        return v.idle.changed_elsewhere != nullptr && v.idle.changed_elsewhere(acting);
    };
    int result = 0;
    bool chosen = false;
    while (!chosen) {
        const int kind = get_key(code);
        if (kind == -1) {
            if (v.idle.tick != nullptr) v.idle.tick(idle_seconds);
            if (changed_elsewhere(false)) {
                result = kListChangedElsewhere;
                break;
            }
            continue;
        }
        idle_seconds = 0;

        if (chooses(v, kind, code)) {
            for (int i = 0; i < count; ++i) {
                const char letter = v.entries[static_cast<std::size_t>(i)].letter;
                if (pc::ascii_upper(static_cast<char>(code)) != pc::ascii_upper(letter))
                    continue;
                help_context = kNoFieldKeys;
                restore_region(save_top, save_left, save_bottom, save_right, save_buffer);
                return changed_elsewhere(true) ? kListChangedElsewhere : i + 1;
            }
        }
        if (kind == 1 && v.ignored_extended != 0 && code == v.ignored_extended) continue;

        switch (code) {
            case kKeyDown:
            case kKeySpace:
                if (count == 0) break;
                paint_plain(v, current);
                current = (current + 1) % count;
                paint_bar(v, current);
                break;
            case kKeyUp:
                if (count == 0) break;
                paint_plain(v, current);
                current = (current + count - 1) % count;
                paint_bar(v, current);
                break;
            case kKeyF1:
                // The help window covers the bar; it is the bar again after.
                pc::clear_reading_point();
                show_help(v.help_topic);
                cursor_off();
                if (count > 0) pc::set_reading_point(v.top + 1 + current, v.left + 1);
                break;
            case kKeyEnter:
                if (count == 0) break;
                result = current + 1;
                chosen = true;
                break;
            case kKeyEsc:
                result = kListEscape;
                chosen = true;
                break;
            default:
                for (const ListEnding& e : v.endings) {
                    if (e.code != code) continue;
                    result = e.result;
                    chosen = true;
                    break;
                }
                break;
        }
    }
    if (chosen && result != kListEscape && changed_elsewhere(true)) result = kListChangedElsewhere;
    help_context = kNoFieldKeys;
    restore_region(save_top, save_left, save_bottom, save_right, save_buffer);
    return result;
}
