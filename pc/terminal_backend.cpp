// The terminal backend: the emulated PC on the terminal the program was
// started in, through ncursesw. It owns the terminal for the program's run:
// taking it (raw keys, no echo, keypad, any-motion mouse tracking, the
// terminal's reports of modified keys and of pastes), drawing
// the visible video page in the terminal's top-left corner (rows 0-24,
// columns 0-79 or 0-39, one terminal cell per PC cell, clipped to the
// terminal's size), reading keys and mouse reports, the host clock as BIOS
// timer ticks (1193180 / 65536 per second, counted from local midnight), the
// bell, and giving the terminal back however the program ends.
//
// The tables from ncurses input to BIOS keystrokes and mouse buttons are in
// terminal_keys.cpp, attributes to colours in terminal_colours.cpp, code page
// 437 bytes to the glyphs this locale and terminal can show (and the choice
// of locale) in terminal_glyphs.cpp, the screen read back from video memory
// in screen_view.cpp.
#include "pc/terminal_backend.h"

#include "pc/host_clock.h"

#include "pc/terminal_colours.h"
#include "pc/terminal_frame.h"
#include "pc/terminal_glyphs.h"
#include "pc/terminal_keys.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>

#include "pc/bios_data_area.h"
#include "pc/host_signals.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/screen_view.h"
#include "pc/services.h"

// Last: its capability names (columns, lines, bell, ...) are macros.
#include <term.h>

namespace pc {
namespace {

constexpr std::uint64_t kMicrosPerSecond = 1'000'000;
// Long enough for the bytes of one escape sequence to arrive together, short
// enough that Esc alone feels immediate.
constexpr int kEscDelayMs = 25;
// Back-to-back tones (the error signal is nine of one tick each) ring the
// bell at most once in this many ticks.
constexpr std::uint32_t kBellSpacingTicks = 3;

// What the terminal shows, to diff video memory against.
struct ShownScreen {
    ScreenBytes cells{};
    int width = 0;  // columns per row: 80, or 40 in the 40-column modes
    int cursor_row = -1, cursor_column = -1;
    bool cursor_shown = false;
    ReadingPoint reading;  // where the terminal's cursor rests while the PC's is hidden
    bool blank = false;  // every cell shows nothing (a cleared screen)
};

// The terminal while we hold it. Rules: `taken` is true exactly between
// taking the terminal and giving it back; the restore bytes and the original
// tty modes are fixed when it is taken, for the signal handler, which can use
// nothing else.
struct TerminalState {
    bool taken = false;
    // The controlling terminal, opened for reading and writing: the screen
    // and the keys are the terminal's whatever the standard streams were
    // redirected to, as with dialog and less.
    int input_fd = -1;
    int output_fd = -1;
    std::FILE* terminal_file = nullptr;
    TerminalColourSupport colour_support{};  // fixed when taken; colours are started only if shown
    bool colours_started = false;
    Palette palette = Palette::Colours16;
    ColourPairs pairs{};
    std::array<TerminalGlyph, 256> glyphs{};  // by code page 437 byte, for this locale and terminal
    KeyCodes key_codes{};  // what this terminal's key codes are, named keys and sent sequences included
    TypedBytes typed{};  // a character typed in part (the rest of its bytes still to come)
    EscapeReader escape{};  // a sequence ncurses gave up on, read to its end (terminal_keys.h)
    bool pasting = false;  // between the terminal's paste markers: characters are text, keys nothing
    bool paste_bell_rung = false;  // this paste came where no field takes text, and the bell said so
    bool key_modes = false;  // we asked for modifyOtherKeys and bracketed paste (start_key_modes)
    bool released_for_child = false;  // given back to a child; reclaim_after_child takes it again
    bool mouse_wanted = false;        // the profile has a mouse: tracking goes on again after a child
    bool mouse = false;       // ncurses mouse events on
    bool any_motion = false;  // we asked the terminal for every motion report
    bool any_motion_pending = false;  // ... to be sent after ncurses's next update
    bool mouse_cell_known = false;
    int mouse_row = 0, mouse_column = 0;
    ShownScreen shown{};
    bool repaint_whole = true;  // what the terminal shows is not known (start, resize): clear and draw all
    bool cells_past_ncurses = false;  // small changes of plain text may be sent directly (send_cells_directly)
    // Nothing has been drawn on the terminal yet, and the screen held back
    // at a poll is the untouched one (see present_screen).
    bool nothing_drawn = true;
    bool blank_held = false;
    int cursor_setting = -1;    // last curs_set value, -1 before the first
    bool bell_rang = false;
    // A sleep has just ended with nothing to read: the poll that follows it
    // need not ask the terminal again (input that comes after that ends the
    // next sleep at once and is read then).
    bool input_known_empty = false;
    std::uint32_t bell_tick = 0;

    termios original_modes{};
    bool have_original_modes = false;
    std::array<char, 256> restore_bytes{};
    std::size_t restore_length = 0;
};
TerminalState g_term;
volatile std::sig_atomic_t g_taken_for_signals = 0;

// --- The host clock -------------------------------------------------------

timespec as_timespec(std::uint64_t micros) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(micros / kMicrosPerSecond);
    t.tv_nsec = static_cast<long>((micros % kMicrosPerSecond) * 1000);
    return t;
}

// --- Taking and giving back the terminal ------------------------------------

int append_restore_byte(int c) {
    if (g_term.restore_length < g_term.restore_bytes.size())
        g_term.restore_bytes[g_term.restore_length++] = static_cast<char>(c);
    return c;
}

void append_restore_string(const char* s) {
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
    tputs(s, 1, append_restore_byte);  // tputs, not a copy: it expands padding
}

const char* capability(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    return (s == nullptr || s == reinterpret_cast<const char*>(-1)) ? nullptr : s;
}

void append_key_modes_off();

// What endwin would send, worked out now: a signal handler may not call
// ncurses, which might be in the middle of its own output.
void prepare_restore_bytes() {
    g_term.restore_length = 0;
    append_restore_byte(0x18);  // CAN: abandons an escape sequence cut off by the signal
    if (g_term.any_motion) append_restore_string("\033[?1003l");
    if (g_term.key_modes) append_key_modes_off();
    if (g_term.mouse) {
        if (const char* xm = capability("XM"))
            append_restore_string(tiparm(xm, 0));
        else
            append_restore_string("\033[?1000l");
    }
    append_restore_string(exit_attribute_mode);
    append_restore_string(cursor_normal);
    append_restore_string(keypad_local);
    append_restore_string(exit_ca_mode);
}

// A sequence of ours, straight to the terminal. ncurses's putp writes to
// standard output, which may be a file, so ours go past ncurses; callers
// send them where ncurses has no output waiting (after an update or endwin)
// or where the order does not matter.
void send_now(const char* sequence) {
    [[maybe_unused]] const ssize_t written = write(g_term.output_fd, sequence, std::strlen(sequence));
}

// --- The terminal's key reports ----------------------------------------------
//
// Two modes make the terminal tell apart what it would otherwise send alike:
// xterm's modifyOtherKeys at level 1 reports a modified key that would send
// the same bytes as the plain one (Ctrl-Enter as ESC [ 27 ; 5 ; 13 ~, where
// it would send CR) and leaves every other key as it was; bracketed paste
// (mode 2004) puts ESC [ 200 ~ and ESC [ 201 ~ around pasted text. Both are
// the terminal's, not ncurses's, so they go on when the terminal is taken
// and after a child, and off when it is given back, before a child and in
// the signal restore bytes. They are asked of every terminal whose entry
// addresses the cursor with CSI: an ECMA-48 terminal ignores a private mode
// or a private-parameter sequence it does not know, and one that speaks
// neither (a VT52) is not sent them. Off is "\033[>4m", which puts
// modifyOtherKeys back to the terminal's own setting instead of forcing 0.
constexpr const char* kModifyOtherKeysOn = "\033[>4;1m";
constexpr const char* kModifyOtherKeysOff = "\033[>4m";

// The entry's own bracketed-paste strings (BE, BD) where it has them.
const char* paste_mode_string(bool on) {
    if (const char* s = capability(on ? "BE" : "BD")) return s;
    return on ? "\033[?2004h" : "\033[?2004l";
}

bool speaks_control_sequences() {
    return capability("BE") != nullptr ||
           (cursor_address != nullptr && std::strncmp(cursor_address, "\033[", 2) == 0);
}

void start_key_modes() {
    g_term.key_modes = speaks_control_sequences();
    if (!g_term.key_modes) return;
    send_now(kModifyOtherKeysOn);
    send_now(paste_mode_string(true));
}

void stop_key_modes() {
    if (!g_term.key_modes) return;
    send_now(kModifyOtherKeysOff);
    send_now(paste_mode_string(false));
    g_term.key_modes = false;
}

void append_key_modes_off() {
    append_restore_string(kModifyOtherKeysOff);
    append_restore_string(paste_mode_string(false));
}

void present_screen(bool waiting = false);
void start_mouse(bool wanted);

// --- ncurses's idea of the terminal's size -----------------------------------
//
// The PC's screen is 80 x 25 whatever the terminal's size, and nothing is
// ever drawn beside or below it: ncurses is told the terminal is no larger
// than that (at its start, and by resize_term after a resize; LINES and
// COLUMNS are never left in the environment, which every child inherits),
// so that an update of a large terminal neither scans nor compares the
// blank rows below the screen at every key and tick. A smaller terminal
// keeps its own size, and shows what fits.
constexpr int kDrawnColumns = 80;

void fit_to_pc_screen() {
    const int rows_drawn = std::min(LINES, kScreenRows);
    const int columns_drawn = std::min(COLS, kDrawnColumns);
    if (rows_drawn != LINES || columns_drawn != COLS) resize_term(rows_drawn, columns_drawn);
}

// ncurses starts at the size LINES and COLUMNS give, when set, and else
// at the terminal's: for its start they name the PC's screen, so that it
// never makes (and clears, and keeps in its heap) windows of the whole of a
// large terminal only to shrink them at once. The environment is put back
// as it was as soon as ncurses has started, before any child could see it.
class StartSizedToPcScreen {
public:
    explicit StartSizedToPcScreen(int fd) {
        winsize size{};
        if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
        set("LINES", lines_, size.ws_row, kScreenRows);
        set("COLUMNS", columns_, size.ws_col, kDrawnColumns);
    }
    ~StartSizedToPcScreen() {
        restore("LINES", lines_);
        restore("COLUMNS", columns_);
    }
    StartSizedToPcScreen(const StartSizedToPcScreen&) = delete;
    StartSizedToPcScreen& operator=(const StartSizedToPcScreen&) = delete;

private:
    struct Saved {
        bool changed = false;
        std::optional<std::string> value;  // none: it was not set
    };
    // A value the user set is the size ncurses would take, and is kept
    // unless it is larger than the PC's screen.
    static void set(const char* name, Saved& saved, int terminal, int most) {
        const char* value = std::getenv(name);
        const int given = value != nullptr ? std::atoi(value) : 0;
        const int size = std::min(given > 0 ? given : terminal, most);
        if (given == size) return;
        if (value != nullptr) saved.value = value;
        saved.changed = setenv(name, std::to_string(size).c_str(), 1) == 0;
    }
    static void restore(const char* name, const Saved& saved) {
        if (!saved.changed) return;
        if (saved.value)
            setenv(name, saved.value->c_str(), 1);
        else
            unsetenv(name);
    }
    Saved lines_, columns_;
};

// The first update after endwin measures the terminal and, finding it
// larger than ncurses was told, would resize to it and report KEY_RESIZE,
// so that the next key repaints the whole screen a second time. ncurses is
// given the terminal's whole size for that update (it repaints everything
// then anyway), and the PC's screen again after it.
void unfit_for_resume() {
    winsize size{};
    if (ioctl(g_term.output_fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
    if (size.ws_row != LINES || size.ws_col != COLS) resize_term(size.ws_row, size.ws_col);
}

// Bytes for the terminal after endwin, when ncurses has flushed its own.
struct AfterEndwin {
    std::array<char, 64> bytes{};
    std::size_t length = 0;
};
AfterEndwin g_after_endwin;

int append_after_endwin(int c) {
    if (g_after_endwin.length < g_after_endwin.bytes.size())
        g_after_endwin.bytes[g_after_endwin.length++] = static_cast<char>(c);
    return c;
}

// A program that cleared the PC's screen before a child or before it ended
// (a Direct run, the DOS shell, the return to DOS) means the child, or the
// shell after it, to start on a cleared screen with the cursor where the PC
// has it: the terminal's own screen, which endwin has just shown again with
// whatever was on it before, is cleared the same way.
void clear_shell_screen_if_blank() {
    const ShownScreen& shown = g_term.shown;
    if (!shown.blank || clear_screen == nullptr) return;
    g_after_endwin.length = 0;
    tputs(clear_screen, LINES, append_after_endwin);
    if ((shown.cursor_row > 0 || shown.cursor_column > 0) && cursor_address != nullptr)
        tputs(tiparm(cursor_address, shown.cursor_row, shown.cursor_column), 1, append_after_endwin);
    [[maybe_unused]] const ssize_t written = write(g_term.output_fd, g_after_endwin.bytes.data(), g_after_endwin.length);
}

void give_back_terminal() {
    if (!g_term.taken) return;
    g_taken_for_signals = 0;
    g_term.taken = false;
    // What goes to the terminal on the way out (ours, endwin's, the
    // clearing) in one write. It reaches the terminal after endwin has put
    // the shell's tty modes back, so a line feed in it gains a carriage
    // return; endwin's last move ends in column 0 and the clearing places
    // the cursor absolutely, so that changes nothing the screen shows.
    const TerminalFrame frame(g_term.output_fd);
    // Any-motion tracking is ours, not ncurses's, so it goes off first; the
    // rest (mouse reports, keypad, attributes, cursor, tty modes) is endwin's.
    if (g_term.any_motion && !g_term.any_motion_pending) send_now("\033[?1003l");
    g_term.any_motion_pending = false;
    stop_key_modes();
    if (g_term.mouse) mousemask(0, nullptr);
    endwin();
    clear_shell_screen_if_blank();
}

void give_back_at_exit() { give_back_terminal(); }

// A child process gets the terminal as the shell gave it to us, with the
// screen we drew left on it: endwin restores the tty modes, the cursor and
// the keypad, and leaves the alternate screen where the terminal has one.
void release_for_child() {
    if (!g_term.taken) return;
    present_screen();
    give_back_terminal();
    g_term.released_for_child = true;
}

// After the child: our modes again (reset_prog_mode), the keypad and mouse
// tracking as they were, and the whole screen drawn anew, because the child
// drew whatever it liked and ncurses's idea of the screen is stale.
void reclaim_after_child() {
    if (!g_term.released_for_child) return;
    g_term.released_for_child = false;
    reset_prog_mode();
    g_term.taken = true;
    // The keypad, the mouse and the repainted screen in one write.
    const TerminalFrame frame(g_term.output_fd);
    keypad(stdscr, TRUE);
    g_term.repaint_whole = true;
    g_term.cursor_setting = -1;
    g_term.mouse_cell_known = false;
    g_term.typed = TypedBytes{};  // the child read the terminal meanwhile
    g_term.escape = EscapeReader{};
    g_term.pasting = false;
    g_term.input_known_empty = false;
    start_key_modes();
    // The update resumes ncurses's own terminal state (the alternate screen
    // and its mouse mode); any-motion tracking goes on after it.
    start_mouse(g_term.mouse_wanted);
    unfit_for_resume();
    present_screen();
    fit_to_pc_screen();
    prepare_restore_bytes();
    g_taken_for_signals = 1;
}

// The terminal given back from a signal handler (host_signals.h): the bytes
// worked out when it was taken, and the modes it had then.
void give_back_on_signal() {
    if (!g_taken_for_signals) return;
    g_taken_for_signals = 0;
    // Half a frame kept is never sent: the restore bytes go alone, at once.
    drop_terminal_frame();
    [[maybe_unused]] const ssize_t written =
        write_to_terminal_now(g_term.output_fd, g_term.restore_bytes.data(), g_term.restore_length);
    if (g_term.have_original_modes) tcsetattr(g_term.input_fd, TCSANOW, &g_term.original_modes);
}

// Before ncurses starts, so that it leaves these signals to us (it catches
// only those still at their default). With raw keys Ctrl-C is a keystroke, so
// SIGINT and SIGQUIT come only from kill, and are treated like SIGTERM.
void install_signal_handlers() {
    add_signal_cleanup(give_back_on_signal);
    install_termination_handlers(true);
}

void start_mouse(bool wanted) {
    g_term.mouse = false;
    g_term.any_motion = false;
    if (!wanted) return;
    if (mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr) == 0) return;
    g_term.mouse = true;
    mouseinterval(0);  // presses and releases as they come; the driver counts them itself
    // ncurses asks an xterm-like terminal for button reports only; motion
    // without a button held needs mode 1003, which only those terminals know.
    // It must reach the terminal after ncurses's own mouse mode, which the
    // next update sends, or that button-only mode would replace it.
    if (key_mouse != nullptr && std::strncmp(key_mouse, "\033[", 2) == 0) {
        g_term.any_motion = true;
        g_term.any_motion_pending = true;
    }
}

MachineProfile choose_profile() {
    MachineProfile profile;
    // A name that is not a profile is ignored rather than fatal: the
    // program still runs, as the default machine. PC_DOS is read the same way.
    const char* name = std::getenv("PC_PROFILE");
    if (const std::optional<VideoAdapter> adapter = name != nullptr ? adapter_from_name(name) : std::nullopt)
        profile = profile_for(*adapter);
    else if (!shows_colours(g_term.colour_support))
        profile = profile_for(VideoAdapter::Mda);
    set_dos_version(profile, std::getenv("PC_DOS"));
    return profile;
}

// What the terminal can show of colours, read once it is set up. Colours
// are started only when they will be drawn: with NO_COLOR or on a
// monochrome terminal ncurses never sends a colour at all.
void start_colours() {
    const auto number = [](const char* name) {
        const int n = tigetnum(const_cast<char*>(name));
        return n > 0 ? n : 0;  // -1 absent, -2 not a number
    };
    TerminalColourSupport& support = g_term.colour_support;
    support = {has_colors(), number("colors"), number("pairs"), no_colour_requested(std::getenv("NO_COLOR"))};
    if (!support.has_colours || support.no_colour) return;
    start_color();
    // Pair 0 is then the terminal's own colours: the monochrome looks keep
    // them, and each update ends on op alone instead of op plus white on
    // black.
    use_default_colors();
    g_term.colours_started = true;
    support.colours = COLORS;
    support.colour_pairs = COLOR_PAIRS;
}

// --- Drawing ----------------------------------------------------------------

// wctob answers for the locale's own character set: one byte or none.
bool locale_encodes(char32_t c) { return std::wctob(static_cast<wint_t>(c)) != EOF; }

void choose_glyphs(bool unicode_locale) {
    const GlyphContext context{unicode_locale, alternate_keys_offered(capability("acsc")), locale_encodes};
    for (int byte = 0; byte < 256; ++byte)
        g_term.glyphs[static_cast<std::size_t>(byte)] = terminal_glyph(static_cast<std::uint8_t>(byte), context);
}

// A PC cell as the terminal shows it: the character, its attributes and
// colour pair.
struct TerminalCell {
    TerminalGlyph glyph;
    CellStyle style;
    short pair = 0;
};

TerminalCell terminal_cell(std::uint8_t character, std::uint8_t attribute) {
    TerminalCell c;
    c.style = style_for_attribute(attribute, g_term.palette);
    c.pair = colour_pair(g_term.pairs, c.style);
    c.glyph = c.style.blank ? TerminalGlyph{} : g_term.glyphs[character];
    return c;
}

void put_cell(WINDOW* window, int row, int column, const TerminalCell& c) {
    const wchar_t text[2] = {static_cast<wchar_t>(c.glyph.character), L'\0'};
    cchar_t cell{};
    // ncurses maps an A_ALTCHARSET key through the terminal's acsc and
    // switches the character set in and out around it.
    setcchar(&cell, text, c.style.attrs | (c.glyph.alternate ? A_ALTCHARSET : A_NORMAL), c.pair, nullptr);
    // add_wchnstr neither moves the cursor nor wraps, so the terminal's
    // bottom-right cell is drawn like any other.
    mvwadd_wchnstr(window, row, column, &cell, 1);
}

void draw_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    put_cell(stdscr, row, column, terminal_cell(character, attribute));
}

// --- Small changes past ncurses's update --------------------------------------
//
// Most updates of a program that waits change a few cells of plain text (the
// menu's clock, each second). ncurses's update would compare its screens row
// by row, look for scrolled rows and work out each move; on an idle menu that
// is most of the work of the second. Such cells are sent here instead, while
// the PC's cursor is hidden and the terminal's rests on the reading point
// (where ncurses's last update left it, and where ncurses knows it is): each
// run of changed cells reached with cup and written with the attribute
// changes ncurses itself works out (vid_puts, which keeps its idea of the
// terminal's attributes), then the cursor back on the reading point.
// ncurses's three screens (stdscr, newscr and its picture of the terminal,
// curscr) get the same cells, with nothing left pending, so that its next
// update finds them drawn and no refresh before a key reads is due.
//
// What may go this way: printable ASCII without the alternate character set,
// in colour pairs of two set colours (ncurses's change to a terminal default
// colour goes out through its own buffer, not the one given to vid_puts),
// never the bottom-right cell (the wrap there is ncurses's care), on a
// terminal with cup on which a move with attributes on is safe (msgr) and
// with neither the tilde nor the magic cookie glitch. The attributes are left
// as the last cell's, which is where ncurses knows them to be; its next
// update ends on its normal ones. Not with the terminal's save and restore of
// the cursor: the alternate screen's switch keeps the cursor in the same slot
// on some terminals, and would come back to ours.
constexpr int kMostDirectCells = 32;

std::string g_direct_bytes;

int append_direct_byte(int c) {
    g_direct_bytes += static_cast<char>(c);
    return c;
}

void append_cursor_move(int row, int column) { tputs(tiparm(capability("cup"), row, column), 1, append_direct_byte); }

bool can_send_cells_directly() {
    return capability("cup") != nullptr && tigetflag(const_cast<char*>("msgr")) > 0 &&
           tigetflag(const_cast<char*>("hz")) <= 0 && tigetnum(const_cast<char*>("xmc")) <= 0;
}

bool pair_of_set_colours(short pair) {
    short foreground = -1, background = -1;
    return pair > 0 && pair_content(pair, &foreground, &background) == OK && foreground >= 0 && background >= 0;
}

struct DirectCell {
    int row = 0, column = 0;
    TerminalCell cell;
};

// The changed cells of rows and columns shown, when each can go directly and
// there are few enough; none otherwise.
int direct_changes(const ScreenBytes& now, const ScreenBytes& before, int width, int row_count, int column_count,
                   std::array<DirectCell, kMostDirectCells>& out) {
    int n = 0;
    for (int row = 0; row < row_count; ++row) {
        const std::size_t row_start = static_cast<std::size_t>(row * width * 2);
        if (std::memcmp(now.data() + row_start, before.data() + row_start, static_cast<std::size_t>(column_count) * 2) == 0)
            continue;
        for (int column = 0; column < column_count; ++column) {
            const std::size_t i = row_start + static_cast<std::size_t>(column) * 2;
            if (now[i] == before[i] && now[i + 1] == before[i + 1]) continue;
            if (n == kMostDirectCells || (row == row_count - 1 && column == column_count - 1)) return 0;
            const TerminalCell cell = terminal_cell(now[i], now[i + 1]);
            const char32_t ch = cell.glyph.character;
            if (cell.style.blank || cell.glyph.alternate || ch < 0x20 || ch > 0x7E || cell.pair > 0xFF ||
                !pair_of_set_colours(cell.pair))
                return 0;
            out[static_cast<std::size_t>(n++)] = {row, column, cell};
        }
    }
    return n;
}

void send_cells_directly(const std::array<DirectCell, kMostDirectCells>& cells, int n, const ReadingPoint& rest) {
    g_direct_bytes.clear();
    int row = -1, next_column = -1;
    for (int k = 0; k < n; ++k) {
        const DirectCell& d = cells[static_cast<std::size_t>(k)];
        if (d.row != row || d.column != next_column) append_cursor_move(d.row, d.column);
        // With the pair's bits in the attributes, as a cell holds them: what
        // vid_puts compares with the terminal's present state.
        vid_puts(d.cell.style.attrs | COLOR_PAIR(d.cell.pair), d.cell.pair, nullptr, append_direct_byte);
        g_direct_bytes += static_cast<char>(d.cell.glyph.character);
        row = d.row;
        next_column = d.column + 1;
        for (WINDOW* window : {stdscr, newscr, curscr}) put_cell(window, d.row, d.column, d.cell);
    }
    append_cursor_move(rest.row, rest.column);
    [[maybe_unused]] const ssize_t written = write(g_term.output_fd, g_direct_bytes.data(), g_direct_bytes.size());
    for (WINDOW* window : {stdscr, newscr, curscr}) {
        for (int k = 0; k < n; ++k) wtouchln(window, cells[static_cast<std::size_t>(k)].row, 1, 0);
        wmove(window, rest.row, rest.column);
    }
    // Taken as refreshed: a window moved in since its last refresh is
    // refreshed before the next key is read, which would send the normal
    // attributes in a write of their own.
    wnoutrefresh(stdscr);
}

void set_cursor_visibility(int setting) {
    if (g_term.cursor_setting == setting) return;
    curs_set(setting);
    g_term.cursor_setting = setting;
}

// Every cell a blank in the grey on black that a mode set and the boot leave.
bool untouched_screen(const ScreenBytes& cells, int bytes) {
    for (int i = 0; i < bytes; i += 2) {
        const std::uint8_t c = cells[static_cast<std::size_t>(i)];
        if ((c != 0x20 && c != 0x00) || cells[static_cast<std::size_t>(i) + 1] != 0x07) return false;
    }
    return true;
}

// What the terminal shows now, after an update.
void remember_shown(const ScreenBytes& now, int bytes, int width, const ShownCursor& cursor,
                    const ReadingPoint& reading) {
    ShownScreen& shown = g_term.shown;
    std::memcpy(shown.cells.data(), now.data(), static_cast<std::size_t>(bytes));
    shown.blank = true;
    for (int i = 0; i < bytes && shown.blank; i += 2) {
        const std::uint8_t c = now[static_cast<std::size_t>(i)];
        shown.blank = c == 0x00 || c == 0x20 || c == 0xFF;
    }
    shown.width = width;
    shown.cursor_row = cursor.row;
    shown.cursor_column = cursor.column;
    shown.cursor_shown = cursor.visible;
    shown.reading = reading;
    g_term.repaint_whole = false;
}

// `waiting`: the program is about to sleep (or end), not merely polling.
void present_screen(bool waiting) {
    if (!g_term.taken) return;  // handed back (a child has the terminal)
    static ScreenBytes now;
    const int width = screen_columns();
    const int bytes = read_visible_page(now);
    // A program starts by looking for keys (a flush of type-ahead) before it
    // has drawn anything: that first screen, as the mode set left it, would
    // be a whole frame of blanks sent and at once drawn over. It goes up only
    // if the program waits on it; a poll leaves the terminal as it is.
    if (g_term.nothing_drawn && !waiting && untouched_screen(now, bytes)) {
        g_term.blank_held = true;
        // ncurses refreshes a window it takes for changed by itself before
        // it reads a key (wgetch): that would send the very frame held back.
        untouchwin(stdscr);
        return;
    }
    g_term.nothing_drawn = false;
    g_term.blank_held = false;
    const ShownCursor cursor = shown_cursor();
    const ReadingPoint reading = reading_point();
    ShownScreen& shown = g_term.shown;
    const bool whole = g_term.repaint_whole || shown.width != width;
    const bool cursor_moved = cursor.row != shown.cursor_row || cursor.column != shown.cursor_column;
    const bool cursor_same = cursor.visible == shown.cursor_shown && (!cursor.visible || !cursor_moved) &&
                             reading == shown.reading;
    if (!whole && cursor_same && std::memcmp(now.data(), shown.cells.data(), static_cast<std::size_t>(bytes)) == 0)
        return;

    const int rows_shown = std::min(kScreenRows, LINES);
    const int columns_shown = std::min(width, COLS);
    static std::array<DirectCell, kMostDirectCells> direct;
    const bool resting_on_reading = !cursor.visible && reading.set && reading.row < rows_shown &&
                                    reading.column < columns_shown;
    const int direct_count = g_term.cells_past_ncurses && !whole && cursor_same && resting_on_reading
                                 ? direct_changes(now, shown.cells, width, rows_shown, columns_shown, direct)
                                 : 0;
    if (direct_count > 0) {
        send_cells_directly(direct, direct_count, reading);
        remember_shown(now, bytes, width, cursor, reading);
        return;
    }

    // Everything the update sends, ncurses's and ours, goes to the terminal
    // in one write (terminal_frame.h).
    const TerminalFrame frame(g_term.output_fd);
    if (whole) {
        werase(stdscr);
        if (g_term.repaint_whole) clearok(curscr, TRUE);
    }
    for (int row = 0; row < rows_shown; ++row) {
        // Mostly one cell changes (the clock's seconds): rows as they were
        // are passed over whole.
        const std::size_t row_start = static_cast<std::size_t>(row * width * 2);
        if (!whole && std::memcmp(now.data() + row_start, shown.cells.data() + row_start,
                                  static_cast<std::size_t>(columns_shown) * 2) == 0)
            continue;
        for (int column = 0; column < columns_shown; ++column) {
            const int i = (row * width + column) * 2;
            if (whole || now[i] != shown.cells[i] || now[i + 1] != shown.cells[i + 1])
                draw_cell(row, column, now[i], now[i + 1]);
        }
    }

    const bool cursor_on = cursor.visible && cursor.row < rows_shown && cursor.column < columns_shown;
    set_cursor_visibility(cursor_on ? 1 : 0);
    // While a list waits with the PC's cursor hidden, the terminal's cursor
    // rests on its bar, hidden as it is: screen readers and braille
    // displays follow the terminal's cursor, and the clock's update would
    // otherwise leave it on the clock. Any other hidden cursor may stay
    // wherever drawing left it: no bytes spent moving it.
    const bool reading_on =
        !cursor_on && reading.set && reading.row < rows_shown && reading.column < columns_shown;
    leaveok(stdscr, cursor_on || reading_on ? FALSE : TRUE);
    if (cursor_on) wmove(stdscr, cursor.row, cursor.column);
    if (reading_on) wmove(stdscr, reading.row, reading.column);
    wnoutrefresh(stdscr);
    doupdate();
    if (g_term.any_motion_pending) {
        send_now("\033[?1003h");
        g_term.any_motion_pending = false;
    }

    remember_shown(now, bytes, width, cursor, reading);
}

// --- Input ------------------------------------------------------------------

void take_mouse_report() {
    MEVENT event{};
    if (getmouse(&event) != OK) return;
    // The driver counts motion, not places: each report moves it by the
    // cells since the previous report. The first report only sets the origin.
    if (g_term.mouse_cell_known) {
        const int dx = event.x - g_term.mouse_column;
        const int dy = event.y - g_term.mouse_row;
        if (dx != 0 || dy != 0) mouse_motion(dx * kMickeysPerCell, dy * kMickeysPerCell);
    }
    g_term.mouse_cell_known = true;
    g_term.mouse_column = event.x;
    g_term.mouse_row = event.y;
    std::array<ButtonChange, 6> changes{};
    const int n = button_changes(event.bstate, changes);
    for (int i = 0; i < n; ++i) {
        const ButtonChange& change = changes[static_cast<std::size_t>(i)];
        mouse_button(change.button, change.down);
    }
}

void ring_bell() {
    if (!g_term.taken) return;
    const std::uint32_t now = host_ticks_since_midnight();
    const std::uint32_t since = (now + bda::kTicksPerDay - g_term.bell_tick) % bda::kTicksPerDay;
    if (g_term.bell_rang && since < kBellSpacingTicks) return;
    beep();
    g_term.bell_rang = true;
    g_term.bell_tick = now;
}

// A keystroke for the BIOS buffer. Inside a paste there are none: a paste
// is text, and what in it would be a key (an arrow's sequence, Esc) is
// dropped.
void deliver_key(BiosKey key) {
    if (g_term.pasting) return;
    keyboard_push(key.scan, key.character);
}

void take_input(const KeyInput& input) {
    switch (input.kind) {
        case KeyInput::Kind::Key: deliver_key(input.bios); return;
        case KeyInput::Kind::PasteStart:
            g_term.pasting = true;
            g_term.paste_bell_rung = false;
            return;
        case KeyInput::Kind::PasteEnd: g_term.pasting = false; return;
        case KeyInput::Kind::Nothing: return;
    }
}

void take_key_code(int code) {
    switch (code) {
        case KEY_RESIZE:
            fit_to_pc_screen();
            g_term.repaint_whole = true;
            return;
        case KEY_MOUSE: take_mouse_report(); return;
        default: break;
    }
    take_input(input_for_code(code, g_term.key_codes));
}

// A typed or pasted character; returns how many were refused (0 or 1).
// Pasted, it goes in as if typed, but only where a field takes text
// (pc::text_entry) and never as a control character: Esc, CR, LF, Tab and
// the rest below 20h, DEL and the C1 controls are dropped, so that a paste
// can neither end a form nor move in it. A paste where no field is edited
// is dropped whole, and the bell rings once for it: the user sees that it
// went nowhere.
int take_character(char32_t c) {
    if (g_term.pasting) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
        if (!text_entry()) {
            if (!g_term.paste_bell_rung) ring_bell();
            g_term.paste_bell_rung = true;
            return 0;
        }
    }
    const std::optional<BiosKey> key = bios_key_for_character(c);
    if (!key) return 1;
    keyboard_push(key->scan, key->character);
    return 0;
}

// Moves what is waiting into the machine, as much as the BIOS buffer takes;
// returns how many inputs ncurses delivered (key codes, typed bytes, mouse
// reports, resizes). A terminal hands over a pasted or quickly typed text in
// one burst, far faster than a PC keyboard: what the 15 slots cannot take
// (or, for a paste, what comes after one character waiting) stays in the
// terminal's input and comes at a later poll, once the program has read
// keys, instead of being lost; a paste goes on as one across those polls
// (g_term.pasting), and so does a sequence split between reads
// (g_term.escape). Keys come from wgetch as ncurses's key codes or as
// bytes; an Esc that ncurses could not make a key of is followed by the
// bytes of a sequence, which the escape reader takes whole (terminal_keys.h),
// or by nothing or other input, and then it is Esc. The bytes are decoded as
// characters here (terminal_keys.h says why not by wget_wch). A typed
// character that no PC key makes is refused where it is typed, with the bell
// the field editor rings for a key it refuses, once for a burst: it never
// reaches the program as some other key.
int drain_input() {
    if (!g_term.taken) return 0;
    if (g_term.input_known_empty) {
        g_term.input_known_empty = false;
        return 0;
    }
    int inputs = 0;
    int refused = 0;
    for (;;) {
        if (keyboard_count() >= bda::kKeyboardBufferKeys) break;
        // A paste goes in one character at a time, each once the buffer is
        // empty: an edit that ends by itself in the middle (a field whose
        // last cell filled ends it) leaves none of the pasted text behind
        // for whatever reads keys next; the rest waits at the terminal
        // until a field asks again, or is dropped if none does.
        if (g_term.pasting && keyboard_count() > 0) break;
        const int code = wgetch(stdscr);
        const EscapeStep step = feed_escape_reader(g_term.escape, code);
        if (step.kind == EscapeStep::Kind::EscapeAlone) {
            deliver_key(keys::kEsc);
            // What came after the Esc is taken on the next round, as itself.
            if (code != ERR) ungetch(code);
        }
        if (code == ERR) break;
        ++inputs;
        switch (step.kind) {
            case EscapeStep::Kind::Taken:
                if (code == 0x1B) refused += break_off_typed_bytes(g_term.typed);
                continue;
            case EscapeStep::Kind::Complete: take_input(input_for_sequence(step.sequence)); continue;
            case EscapeStep::Kind::EscapeAlone: continue;
            case EscapeStep::Kind::Pass: break;
        }
        if (code > 0xFF) {
            refused += break_off_typed_bytes(g_term.typed);
            take_key_code(code);
            continue;
        }
        const TypedByte typed = take_typed_byte(g_term.typed, static_cast<unsigned char>(code));
        refused += typed.refused;
        if (typed.character) refused += take_character(*typed.character);
    }
    if (refused > 0) ring_bell();
    return inputs;
}

[[noreturn]] void terminal_hung_up() {
    give_back_terminal();
    std::exit(128 + SIGHUP);
}

// Sleeps until input arrives or `micros` have passed (none: until input).
void wait_for_input(std::optional<std::uint64_t> micros) {
    pollfd fd{.fd = g_term.input_fd, .events = POLLIN, .revents = 0};
    const timespec timeout = as_timespec(micros.value_or(0));
    const int ready = ppoll(&fd, 1, micros ? &timeout : nullptr, nullptr);
    if (ready <= 0) {
        if (ready < 0 && errno == EINTR) drain_input();  // a resize, most likely
        g_term.input_known_empty = ready == 0;
        return;
    }
    const int inputs = drain_input();
    if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) terminal_hung_up();
    // Readable but nothing came (end of file, bytes ncurses could make no
    // input of): sleep the tick out, so that such input never spins.
    if (inputs == 0) sleep_until_next_host_tick();
}

// --- The backend ------------------------------------------------------------

// A program that waits on the untouched screen is shown it.
void show_held_blank() {
    if (g_term.blank_held) present_screen(/*waiting=*/true);
}

class TerminalBackend final : public Backend {
public:
    ~TerminalBackend() override { give_back_terminal(); }

    void present() override { present_screen(); }
    void keyboard_idle(bool may_wait) override {
        if (may_wait) {
            show_held_blank();
            wait_for_input(host_micros_until_next_tick());
        } else {
            drain_input();
        }
    }
    // What wakes the idle program: input, or the tick count it named. A
    // menu whose clock shows seconds sleeps about a second at a time, one
    // that shows nothing timed until a key or the mouse comes.
    void keyboard_wait(std::optional<std::uint32_t> until_tick) override {
        show_held_blank();
        if (until_tick)
            wait_for_input(host_micros_until_tick(*until_tick));
        else
            wait_for_input(std::nullopt);
    }
    void halt() override {
        show_held_blank();
        sleep_until_next_host_tick();
    }
    void poll_input() override { drain_input(); }
    std::uint32_t ticks_since_midnight() override { return host_ticks_since_midnight(); }

    void speaker(std::uint32_t frequency_hz) override {
        if (frequency_hz != 0) ring_bell();
    }

    void release_terminal() override { release_for_child(); }
    void reclaim_terminal() override { reclaim_after_child(); }

    [[noreturn]] void exit_program(int status) override {
        present_screen();
        give_back_terminal();
        std::exit(status);
    }
};

}  // namespace

namespace {

// The controlling terminal as one stream for ncurses's input and output,
// opened once per process; null when there is none (a daemon, a pipe from
// cron, setsid).
std::FILE* controlling_terminal() {
    static std::FILE* file = nullptr;
    if (file != nullptr) return file;
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    file = fdopen(fd, "r+");
    if (file == nullptr) close(fd);
    return file;
}

// A terminal that cannot be used is the end of the program, said once: the
// exit status is 255, which the launcher takes for "leave", so nothing is
// started again.
[[noreturn]] void terminal_unusable(const char* why) {
    std::fprintf(stderr,
                 "%s: cannot use the terminal: %s; run it in a terminal, with TERM set to the terminal's type "
                 "(for example TERM=xterm-256color)\n",
                 program_invocation_short_name, why);
    // Nothing of the terminal was taken, so there is nothing to give back:
    // _exit, without the exit handlers, which would also count what a
    // failed newterm left allocated as a leak of ours.
    std::fflush(nullptr);
    _exit(kTerminalUnusableStatus);
}

// Takes the terminal for the program's run; returns the profile the terminal
// suggests (choose_profile), which a program inside a session ignores.
MachineProfile take_terminal() {
    const bool unicode_locale = choose_locale();
    g_term = TerminalState{};
    const char* term = std::getenv("TERM");
    if (term == nullptr || term[0] == '\0') terminal_unusable("TERM is not set");
    std::FILE* file = controlling_terminal();
    if (file == nullptr) terminal_unusable("there is no terminal to draw on (/dev/tty cannot be opened)");
    g_term.terminal_file = file;
    g_term.input_fd = g_term.output_fd = fileno(file);
    g_term.have_original_modes = tcgetattr(g_term.input_fd, &g_term.original_modes) == 0;
    install_signal_handlers();

    SCREEN* screen = nullptr;
    {
        const StartSizedToPcScreen sized(g_term.output_fd);
        screen = newterm(term, file, file);
    }
    if (screen == nullptr) {
        int error = 0;
        const bool known = setupterm(term, g_term.output_fd, &error) == OK;
        if (known) del_curterm(cur_term);
        char why[160];
        if (!known && error == -1)
            std::snprintf(why, sizeof why, "no terminal descriptions (terminfo) are installed for TERM=%s", term);
        else
            std::snprintf(why, sizeof why, "TERM=%s is not a terminal type known here", term);
        terminal_unusable(why);
    }
    // A terminal that cannot place the cursor (TERM=dumb, a printing
    // terminal) would get the screen as lines scrolling past: it is refused
    // as an unknown one is. newterm has set tty modes of its own, but
    // written nothing yet (ncurses holds its output until an update), so
    // the modes are all there is to undo.
    if (capability("cup") == nullptr) {
        if (g_term.have_original_modes) tcsetattr(g_term.input_fd, TCSANOW, &g_term.original_modes);
        char why[200];
        std::snprintf(why, sizeof why, "TERM=%s cannot place the cursor (its terminal description has no cup)", term);
        terminal_unusable(why);
    }
    fit_to_pc_screen();
    g_term.taken = true;
    // What ncurses and we send to set the terminal up goes in one write, at
    // the end of start_drawing.
    begin_terminal_frame(g_term.output_fd);
    static bool exit_hook = false;
    if (!exit_hook) std::atexit(give_back_at_exit);
    exit_hook = true;

    raw();  // Ctrl-C, Ctrl-S, Ctrl-Z and the like are keystrokes, as on a PC
    noecho();
    nonl();  // Enter is 13 and Ctrl-J is 10, as the BIOS delivers them
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    // ncurses would cut an update short when input is waiting and finish it
    // at a later refresh; ours come only when video memory changed, so an
    // update must always finish.
    typeahead(-1);
    if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscDelayMs);
    start_colours();
    choose_glyphs(unicode_locale);
    return choose_profile();
}

void start_drawing(const MachineProfile& profile) {
    g_term.palette = palette_for(is_monochrome_adapter(profile.adapter), g_term.colour_support);
    // An 8-colour terminal needs all 64 combinations at once (the colour
    // configuration's grid shows them side by side), and COLOR_PAIRS (64 on
    // xterm) counts pair 0, which keeps the terminal's own colours. With
    // default colours in use ncurses makes pairs past COLOR_PAIRS - 1, so
    // init_pair decides how many there are; colour_pair falls back when it
    // refuses one.
    reset_colour_pairs(g_term.pairs, g_term.colours_started ? 16 * 8 + 1 : 0);
    g_term.key_codes = resolve_key_codes();
    g_term.cells_past_ncurses = can_send_cells_directly();
    start_key_modes();
    g_term.mouse_wanted = profile.mouse_present;
    start_mouse(profile.mouse_present);
    prepare_restore_bytes();
    g_taken_for_signals = 1;
    end_terminal_frame();  // begun by take_terminal
}

}  // namespace

void boot_terminal() {
    const MachineProfile profile = take_terminal();
    start_drawing(profile);
    boot(profile, std::make_unique<TerminalBackend>());
}

void attach_terminal(const MachineProfile& profile) {
    take_terminal();
    start_drawing(profile);
    attach(profile, std::make_unique<TerminalBackend>());
}

MachineProfile host_terminal_profile() {
    // The terminal's description alone, without taking the terminal: the
    // program that will draw on it takes it later. Colours count as
    // start_colours counts them.
    const auto without_colours = [] {
        if (no_colour_requested(std::getenv("NO_COLOR"))) return true;
        int error = 0;
        const char* term = std::getenv("TERM");
        if (term == nullptr || term[0] == '\0') return false;
        std::FILE* file = controlling_terminal();
        if (file == nullptr || setupterm(term, fileno(file), &error) != OK) return false;
        const int colours = tigetnum(const_cast<char*>("colors"));
        del_curterm(cur_term);
        return !shows_colours({colours > 0, colours, 0, false});
    };
    MachineProfile profile;
    const char* name = std::getenv("PC_PROFILE");
    if (const std::optional<VideoAdapter> adapter = name != nullptr ? adapter_from_name(name) : std::nullopt)
        profile = profile_for(*adapter);
    else if (without_colours())
        profile = profile_for(VideoAdapter::Mda);
    set_dos_version(profile, std::getenv("PC_DOS"));
    return profile;
}

}  // namespace pc
