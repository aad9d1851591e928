// The menu program's access to DORMEK.DAT: the header and single menu
// records between the file and the two in-memory copies (menu_header,
// current_menu in menu_file_format.h), through the menu file store
// (menu_store.h), which locks, reads and commits. Record layouts are
// menu_file_format.h's; record offsets, a new file's contents and the limits
// for a damaged one menu_file_content.h's.
//
// Every change goes in as one commit: UPDATE_MENU and UPDATE_HEAD commit at
// once, or, while a MenuFileCommit is open, collect until it commits the
// whole action. A commit is made from what this program read (the header and
// each record as they were when read): when another program changed one of
// them meanwhile, nothing is written, a box says so and the header and the
// current menu are read again. The header's fields merge where the two
// changes touched different ones.
//
// This floor draws nothing: the boxes of a failure come through
// menu_file_hooks, which the program installs (menu/runtime/program_state);
// the repaint after a menu with other colours is the caller's (open_menu,
// menu/view/menu_screen.h).
//
// Units: menu numbers are record indexes (16-bit).
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "menu/data/menu_file_format.h"
#include "pc/host_files.h"
#include "pc/locked_file.h"

// The menu file, resolved once at start-up: the full path found in the
// current directory or along PATH, else the bare name. A DOS path.
extern std::string menu_file_path;

// What a write that was not made answers besides 0 and -1: another program
// changed what it was made from, or held the file locked for the whole
// wait. The user was told in a box, and the header and the current menu were
// read again; the caller stops its action without a box of its own.
inline constexpr int kNotSaved = 1;

// The change of one setup action while it is being made.
struct PendingChange {
    std::int16_t menu_at_start = 0;  // read again after a failure
    bool snapshot_taken = false;     // the file as it was at the change's first look
    std::string snapshot;
    std::optional<MenuFileHeader> header;   // collected by UPDATE_HEAD
    std::map<std::int16_t, MenuRecord> records;  // collected by UPDATE_MENU
    // What each record touched was when first seen: none when the file did
    // not hold it. The current menu's is known from the start (what the
    // screen showed); it counts only when the change writes that menu or
    // reads it (read_menu during the change: a zap reads every menu).
    std::map<std::int16_t, std::optional<MenuRecord>> bases;
    std::set<std::int16_t> read;  // the records read_menu read during the change
};

// What menu file access remembers between calls besides the path.
struct MenuFileState {
    // On while the current menu is the default main menu that start-up put
    // in memory because neither the start menu nor menu 0 could be read from
    // an existing file. The file then still holds the user's menus (perhaps
    // only cut short, or on a drive that came back late), and nothing built
    // in memory may go over them: every write of a record or of the header
    // is refused while it is on. Start-up sets it where it takes that
    // fallback; the next menu read whole from the file clears it, since the
    // current menu is then the file's own again. A file that could not be
    // created at the first start leaves it off: there is nothing to protect,
    // and the writes fail quietly on their own.
    bool default_menu_in_memory = false;

    // The file as this program last read or wrote it: its identity (for
    // telling that another program changed it), the header and each record
    // read. These are what the next change is made from.
    pc::FileIdentity identity;
    bool header_known = false;
    MenuFileHeader header_base{};
    std::map<std::int16_t, MenuRecord> record_bases;

    // The BIOS clock's second of the idle menu's last look at the file.
    std::uint32_t last_look_second = 0xFFFFFFFF;
    // The host file the idle menu's looks stat: the DOS path resolved at the
    // last look that found the file. The DOS path leads to the same file
    // while the menu waits for a key (nothing changes the current directory
    // or the drives then), and resolving it walks every part of it; a look
    // for an action, or one that finds nothing there, resolves it anew.
    std::string looked_at;

    // Set when a change was not saved and the menu was read again: the
    // screen shows what no longer is, and the setup menu repaints it.
    bool read_again = false;

    // The change a MenuFileCommit holds open (depth above 0).
    int open_commits = 0;
    PendingChange pending;

    // The host steps of a commit (a test's double fails or kills one), and
    // how long a commit waits for another program's lock.
    ReplacementSteps* steps = nullptr;  // null: the host's own
    std::chrono::milliseconds lock_wait = pc::kLockWait;
};
extern MenuFileState menu_file_state;

// The boxes this floor cannot draw: " Error " with `text`, after the error
// beep when `beep` is set. Installed by the program; without it (a test of
// this floor alone) nothing is shown.
struct MenuFileHooks {
    void (*error_box)(const char* text, bool beep) = nullptr;
};
extern MenuFileHooks menu_file_hooks;

// Back to the bare default name and the state above as it starts. For tests.
void reset_menu_file();

// The first file: menu_header and current_menu written as a new DORMEK.DAT
// (mode 0600), whole or not at all. 0; -1 when it could not even be
// created (a directory that takes no file: start-up goes on with the menus
// in memory); -2 when writing it failed (nothing is left of it).
int write_new_menu_file();
// Reads the header into menu_header, or ends the program with status 255
// after "Error Reading menu file!" when the file cannot be opened.
void load_header();
// Replaces current_menu with record n and refreshes the colour slots. 0, or
// -1 with current_menu unchanged. *repaint, when asked for, tells whether
// the screen must be drawn anew for the new menu (its colours differ from
// the last ones, or it has a fill string). Inside a MenuFileCommit a record
// it wrote is read back as written.
int read_menu(std::int16_t n, bool* repaint = nullptr);
// Writes current_menu to record n / menu_header at offset 0: at once, or
// into the open MenuFileCommit. 0; kNotSaved (told); or -1: the file could
// not be opened for writing (no box: the caller says so), or a step failed
// (after the box of that step), and nothing was written. -1 after a box, and
// the file untouched, while menu_file_state.default_menu_in_memory is on.
int UPDATE_MENU(std::int16_t n);
int UPDATE_HEAD();

// The writes of one setup action, committed as one: from its opening
// until commit(), UPDATE_MENU and UPDATE_HEAD collect, and read_menu reads
// the file as the action found it, with the action's own writes. Dropped
// uncommitted when the scope ends (nothing is written). Scopes nest; only
// the outermost one commits.
class MenuFileCommit {
public:
    MenuFileCommit();
    ~MenuFileCommit();
    MenuFileCommit(const MenuFileCommit&) = delete;
    MenuFileCommit& operator=(const MenuFileCommit&) = delete;

    // Writes what was collected: 0 (also when there was nothing to write),
    // kNotSaved, or -1 after the box of the failing step (UPDATE_MENU's when
    // a record was collected, else UPDATE_HEAD's); on anything but 0 the
    // header and the menu current at the opening are read again. Collecting
    // ends with it: what is read and written afterwards is the file's.
    int commit();
    // Ends collecting without writing anything.
    void drop();

private:
    bool outermost_ = false;
    bool done_ = false;
};

// Whether the file was changed or replaced since this program last read or
// wrote it: one stat(2). `acting` (a key is about to act on what the screen
// shows): always looked at; otherwise (the idle menu) at most once a
// second of the BIOS clock.
bool menu_file_changed(bool acting = true);
// Reads the header (with the working settings it holds) and the current
// menu again, or the main menu when the current one is no longer there. 0
// or -1. *current_changed tells whether the current menu or the header is
// not what it was (the screen must show it).
int reread_menu_file(bool* current_changed = nullptr);
