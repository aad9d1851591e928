// The list with a moving bar: a framed list of entries, each with its
// short-cut letter, a bar moved by Up, Down and Space (and the mouse, which
// get_key turns into those keys), a letter that chooses its entry at once,
// F1 for the list's help, the idle work of a key-waiting screen between
// polls, and the screen under it given back when it ends. The menu's
// selection list and the setup list are both this widget with their own
// entries, keys and looks.
//
// Positions are (row, column), 0-based; the frame's top-left corner is
// (top, left), the entries stand at rows top + 1 ... and columns left + 1 to
// left + width. Colours are packed attribute bytes.
#pragma once

#include <cstdint>
#include <span>

inline constexpr int kMaxListEntries = 16;

struct ListEntry {
    const char* text = "";  // the caller's text, at most `width` characters
    char letter = '\0';     // the short-cut; '\0' for none
    int letter_position = 0;
    bool marked = false;    // a right-pointing triangle on the frame before it
};

// A key besides the common ones that ends the list with its own result.
struct ListEnding {
    std::uint16_t code;
    int result;
};

// What a key-waiting screen does while the list waits: `restart` once the
// list is drawn (the clock is drawn anew), `tick` at once and then at every
// poll that finds no key, with the seconds of idleness that the caller's
// blanker counts (set to 0 at every key).
// `changed_elsewhere`, when set, asks whether what the list shows was
// changed by someone else: at every poll that finds no key (acting false:
// the caller looks as often as it likes, once a second, say), and before a
// chosen entry or ending is returned (acting true), so that a list no
// longer true never acts. True ends the list with kListChangedElsewhere,
// the key that was pressed dropped.
struct ListIdle {
    void (*restart)() = nullptr;
    void (*tick)(int& idle_seconds) = nullptr;
    bool (*changed_elsewhere)(bool acting) = nullptr;
};

// A list's look: the attributes of its title (and of the short-cut letters
// on plain lines), its plain lines, its bar and its frame, and whether the
// frame casts a shadow (draw_frame's shadow flag).
struct ListLook {
    int title_attribute = 0;
    int text_attribute = 0;
    int highlight_attribute = 0;
    int frame_attribute = 0;
    int shadow_flag = 0;
};

// The look of every list of the menu program: the current menu's colour
// slots (menu/state/working_settings.h) as they are now.
ListLook menu_list_look();

struct ListView {
    int top = 0;
    int left = 0;
    int width = 0;
    std::span<const ListEntry> entries;  // at most kMaxListEntries
    const char* title = nullptr;
    ListLook look;
    // The letters shown in the title attribute on plain lines and in the
    // highlight made bright on the bar; otherwise only attributes change.
    bool show_letters = false;
    // Only A-Z typed as characters choose an entry; otherwise any printable
    // character whose upper-case form is an entry's letter does.
    bool letters_only = false;
    int help_topic = 0;            // F1
    std::int16_t help_context = 0;  // keyboard.h's, while the list waits
    std::span<const ListEnding> endings;
    // A key of `endings` that the list ignores when it comes as an extended
    // key (Ctrl-Home on the main menu); 0 for none.
    std::uint16_t ignored_extended = 0;
    ListIdle idle;
};

inline constexpr int kListEscape = -1;
inline constexpr int kListChangedElsewhere = -2;

// Shows the list with the bar on the first entry and waits: the chosen
// entry's number (1-based), kListEscape, or an ending's result. Only the
// keys' codes count, whether they come as a character or as an extended key
// (so 'P' is Down, ';' F1), after the letter rule. An empty list has no
// bar, and Enter chooses nothing. The region under the list (its frame,
// shadow and two columns of margin) is kept in save_buffer, which must hold
// (entries + 4) x (width + 5) cells, and given back before it returns.
int choose_from_list(const ListView& view, std::uint8_t* save_buffer);
