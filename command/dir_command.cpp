// DIR and VOL; see dir_command.h.
//
// The lines are DOS 6.22's, column for column where its layout is known:
//
//   (blank)
//    Volume in drive D has no label
//    Volume Serial Number is 1A2B-3C4D
//    Directory of D:\work
//   (blank)
//   .            <DIR>         05-31-94   6:22a
//   COMMAND  COM        54,645 05-31-94   6:22a
//           2 file(s)         54,645 bytes
//                          1,234,567 bytes free
//
// An entry is its name in eight columns, a blank and its extension in three
// (12 in all), the size right-aligned in the next 14 or "<DIR>" one column
// into them, a blank, the date mm-dd-yy, two blanks and the time on the
// twelve-hour clock with "a" or "p". Where a remembered 6.22 screen wavers
// by a column, the columns here stay fixed: the date always starts in
// column 28, so a directory's "<DIR>" is followed by eight blanks and the
// blank before the date; the count is right-aligned in 9 columns, the bytes
// in the 15 after " file(s)", and the bytes free end in the same column 32.
// /W shows five names to a line in cells of 16 columns (80 / 5), the last
// cell's trailing blanks left off. After 23 lines /P waits (the screen's
// 25 less the line the command was typed on and the line the question
// stands on).
//
// Host names are long. A name that is a DOS name (eight and three, one dot,
// the characters DOS allows) fills the two fields; any other name is written
// whole in their place, padded to 12 when shorter, and when longer the rest
// of the line follows after one blank, so that line is wider. /W gives such
// a name as many cells as it needs. Host drives have no volume label; the
// serial number is the host file system's id (pc/int21_disk.h).
//
// Attributes on the host: D a directory; H a name starting with "." (what
// the listing calls hidden); R a file nobody may write, or this user may
// not (file_patterns.h's is_read_only, as DEL and COPY see it); S no host
// entry (the host has no system files); A every file but no directory (DOS
// sets it on every file written, and nothing on the host clears it).
#include "command/dir_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command/console_input.h"
#include "command/file_command_support.h"
#include "command/file_patterns.h"
#include "command/dos_text.h"
#include "command/standard_streams.h"
#include "pc/dos_environment.h"
#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"
#include "pc/int21_disk.h"

namespace command {
namespace {

constexpr std::size_t kNameColumns = 12;
constexpr std::size_t kSizeColumns = 14;
constexpr std::size_t kCountColumns = 9;
constexpr std::size_t kTotalBytesColumns = 15;
constexpr std::size_t kFreeBytesColumns = kCountColumns + 8 + kTotalBytesColumns;  // 8: " file(s)"
constexpr std::size_t kWideCellColumns = 16;
constexpr std::size_t kWideCells = 5;
constexpr int kLinesPerPage = 23;
// Text is handed on in pieces of about this size, so a long /S walk shows
// as it goes and never gathers whole in memory.
constexpr std::size_t kFlushBytes = 16384;

bool is_delimiter(char c) { return is_blank(c) || c == ',' || c == ';' || c == '='; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int failed(std::string_view message) {
    write_error(std::string(message) + "\n");
    return kStatusFailed;
}

std::string right_aligned(std::string text, std::size_t columns) {
    if (text.size() < columns) text.insert(0, columns - text.size(), ' ');
    return text;
}

std::string padded(std::string_view text, std::size_t columns) {
    std::string out(text);
    if (out.size() < columns) out.append(columns - out.size(), ' ');
    return out;
}

// 1234567 as "1,234,567".
std::string with_thousands(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ',');
    return digits;
}

// ---- what the line asks for ------------------------------------------------

struct AttributeTest {
    char attribute = 'D';
    bool wanted = true;  // false: "-" before the letter
};

struct SortKey {
    char key = 'N';
    bool descending = false;
};

struct DirOptions {
    bool pause = false;
    bool wide = false;
    bool subdirectories = false;
    bool bare = false;
    bool lower_case = false;
    // /A: hidden and system entries are shown too, those that pass every test.
    bool attributes_given = false;
    std::vector<AttributeTest> attributes;
    std::vector<SortKey> order;  // empty: the directory's own order
    std::optional<std::string> target;  // the name typed, its quotes removed
};

// The words of DIR's parameters, split at DOS's delimiters (blanks, ',', ';',
// '='), where a '/' outside double quotes starts a switch even within a
// word ("DIR/W", "DIR *.TXT/B"): in DOS '/' is the switch character here,
// so a name with a '/' in it is written in quotes. Quotes are kept.
std::vector<std::string> parameter_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    auto end_word = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (char c : text) {
        if (c == '"') quoted = !quoted;
        if (!quoted && is_delimiter(c)) {
            end_word();
            continue;
        }
        if (!quoted && c == '/') end_word();
        word += c;
    }
    end_word();
    return words;
}

bool is_attribute_letter(char c) { return std::string_view("DHSRA").find(c) != std::string_view::npos; }
// C is the compression ratio of a compressed drive's files: accepted, and
// the same for every host file, so it orders nothing.
bool is_order_letter(char c) { return std::string_view("NEGSDC").find(c) != std::string_view::npos; }

// The letters after /A or /O: an optional ':', then letters, each perhaps
// after a '-'. False when one is not of the set.
template <typename Item, typename Make>
bool parse_letters(std::string_view letters, bool (*allowed)(char), std::vector<Item>& items, Make make) {
    if (letters.starts_with(':')) letters.remove_prefix(1);
    items.clear();
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const bool minus = letters[i] == '-';
        if (minus && ++i == letters.size()) return false;
        const char letter = ascii_upper(letters[i]);
        if (!allowed(letter)) return false;
        items.push_back(make(letter, minus));
    }
    return true;
}

// One switch, its '/' included. The message when it is wrong.
std::optional<std::string> apply_switch(std::string_view word, DirOptions& o) {
    const std::string invalid = "Invalid switch - " + std::string(word);
    std::string_view body = word.substr(1);
    const bool cancel = body.starts_with('-');
    if (cancel) body.remove_prefix(1);
    if (body.empty()) return invalid;
    const char letter = ascii_upper(body.front());
    const std::string_view rest = body.substr(1);
    const bool plain = rest.empty();
    bool* flag = nullptr;
    switch (letter) {
        case 'P': flag = &o.pause; break;
        case 'W': flag = &o.wide; break;
        case 'S': flag = &o.subdirectories; break;
        case 'B': flag = &o.bare; break;
        case 'L': flag = &o.lower_case; break;
        default: break;
    }
    if (flag != nullptr) {
        if (!plain) return invalid;
        *flag = !cancel;
        return std::nullopt;
    }
    switch (letter) {
        // /C and /CH show compression ratios, of which no host drive has any.
        case 'C': return plain || (rest.size() == 1 && ascii_upper(rest[0]) == 'H') ? std::nullopt : std::optional(invalid);
        case 'A':
            if (cancel) {
                if (!plain) return invalid;
                o.attributes_given = false;
                o.attributes.clear();
                return std::nullopt;
            }
            o.attributes_given = true;
            if (!parse_letters(rest, is_attribute_letter, o.attributes,
                               [](char l, bool minus) { return AttributeTest{l, !minus}; }))
                return "Parameter format not correct - " + std::string(word);
            return std::nullopt;
        case 'O':
            if (cancel) {
                if (!plain) return invalid;
                o.order.clear();
                return std::nullopt;
            }
            if (!parse_letters(rest, is_order_letter, o.order,
                               [](char l, bool minus) { return SortKey{l, minus}; }))
                return "Parameter format not correct - " + std::string(word);
            // /O alone: directories first, then by name.
            if (o.order.empty()) o.order = {SortKey{'G', false}, SortKey{'N', false}};
            return std::nullopt;
        default: return invalid;
    }
}

std::optional<std::string> apply_words(std::string_view text, DirOptions& o) {
    bool named = false;
    for (const std::string& word : parameter_words(text)) {
        if (word.starts_with('/')) {
            if (auto error = apply_switch(word, o)) return error;
            continue;
        }
        if (named) return "Too many parameters - " + word;
        named = true;
        o.target = pc::unquoted(word);
    }
    return std::nullopt;
}

// ---- where to look -------------------------------------------------------------

struct Target {
    std::string directory;     // as typed, with its separator: "" (current), "D:", "SUB\"
    std::string name_pattern;  // "*.*"
};

bool is_host_directory(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory named alone lists what is in it. A name without an extension
// stands for the name with any extension, as in DOS ("DIR COMMAND" finds
// COMMAND.COM; "DIR *" is "DIR *.*").
Target resolve_target(const std::optional<std::string>& typed) {
    if (!typed || typed->empty()) return {"", "*.*"};
    const std::string& name = *typed;
    const char last = name.back();
    if (last == '\\' || last == '/' || last == ':') return {name, "*.*"};
    if (!has_wildcards(name)) {
        const pc::ResolvedPath r = pc::resolve_dos_path(name);
        if (r.status == pc::PathStatus::Ok && r.found && is_host_directory(r.host)) return {name + "\\", "*.*"};
    }
    Target t{std::string(pattern_directory(name)), ""};
    t.name_pattern = name.substr(t.directory.size());
    if (t.name_pattern.find('.') == std::string::npos) t.name_pattern += ".*";
    return t;
}

// ---- the screen --------------------------------------------------------------

// The lines DIR writes, held back in pieces and, with /P, stopped after
// every page until a key is pressed. A Ctrl-C ends the listing: no line is
// shown after it, and the Ctrl-C is left for the batch loop or the prompt.
class Screen {
public:
    explicit Screen(bool pause) : pause_(pause) {}
    ~Screen() { flush(); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The directory that "(continuing ...)" names after a pause.
    void set_place(std::string dos_directory) { place_ = std::move(dos_directory); }

    bool stopped() const { return break_pending(); }

    void line(std::string_view text) {
        if (stopped()) return;
        if (pause_ && lines_ == kLinesPerPage) {
            flush();
            write_output("Press any key to continue . . .");
            wait_for_key(STDIN_FILENO);
            write_output("\n");
            lines_ = 0;
            add("(continuing " + place_ + ")");
        }
        add(text);
    }

    void flush() {
        if (pending_.empty()) return;
        write_output(pending_);
        pending_.clear();
    }

private:
    void add(std::string_view text) {
        pending_ += text;
        pending_ += '\n';
        ++lines_;
        if (pending_.size() >= kFlushBytes) flush();
    }

    bool pause_;
    int lines_ = 0;
    std::string pending_;
    std::string place_;
};

void show_volume(Screen& screen, int drive) {
    const std::optional<pc::HostVolume> volume = pc::host_volume(drive);
    const std::uint32_t serial = volume ? volume->serial_number : 0;
    char serial_text[10];
    std::snprintf(serial_text, sizeof serial_text, "%04X-%04X", static_cast<unsigned>(serial >> 16),
                  static_cast<unsigned>(serial & 0xFFFF));
    screen.line(std::string(" Volume in drive ") + static_cast<char>('A' + drive) + " has no label");
    screen.line(std::string(" Volume Serial Number is ") + serial_text);
}

// ---- the entries ----------------------------------------------------------------

// The characters of a DOS name besides letters and digits (and the bytes
// of code page 437 above 7Fh).
bool dos_name_character(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

struct NameParts {
    std::string_view base;
    std::string_view extension;
};

// The two fields of a name that DOS could hold as it is; none for any other.
std::optional<NameParts> short_name_parts(std::string_view name) {
    const std::size_t dot = name.find('.');
    const NameParts parts{name.substr(0, dot), dot == std::string_view::npos ? "" : name.substr(dot + 1)};
    if (parts.base.empty() || parts.base.size() > 8 || parts.extension.size() > 3) return std::nullopt;
    if (dot != std::string_view::npos && parts.extension.empty()) return std::nullopt;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return c == '.' || dos_name_character(c); }))
        return std::nullopt;
    if (parts.extension.find('.') != std::string_view::npos) return std::nullopt;
    return parts;
}

// The name and extension that /ON and /OE sort by, for any name: the
// extension follows the last dot that is not the first character.
NameParts sorting_parts(std::string_view name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..") return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string shown_name(const DirectoryEntry& e, const DirOptions& o) {
    std::string name = e.name;
    if (o.lower_case)
        for (char& c : name) c = ascii_lower(c);
    return name;
}

std::string date_and_time(std::time_t t) {
    std::tm tm {};
    localtime_r(&t, &tm);
    const int hour = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d  %2d:%02d%c", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100,
                  hour, tm.tm_min, tm.tm_hour < 12 ? 'a' : 'p');
    return text;
}

std::string entry_line(const DirectoryEntry& e, const DirOptions& o) {
    const std::string name = shown_name(e, o);
    std::string line;
    if (const auto parts = short_name_parts(name))
        line = padded(parts->base, 8) + " " + padded(parts->extension, 3);
    else
        line = name.size() > kNameColumns ? name + " " : padded(name, kNameColumns);
    line += e.directory ? padded(" <DIR>", kSizeColumns) : right_aligned(with_thousands(e.size), kSizeColumns);
    return line + " " + date_and_time(e.modified);
}

bool has_attribute(const DirectoryEntry& e, char attribute) {
    switch (attribute) {
        case 'D': return e.directory;
        case 'H': return e.hidden;
        case 'R': return e.read_only;
        case 'A': return !e.directory;
        default: return false;  // 'S': no host entry is a system file
    }
}

bool passes_attributes(const DirectoryEntry& e, const DirOptions& o) {
    if (!o.attributes_given) return !e.hidden;
    return std::all_of(o.attributes.begin(), o.attributes.end(),
                       [&](const AttributeTest& t) { return has_attribute(e, t.attribute) == t.wanted; });
}

// <0, 0, >0 as a is before, with, after b by one key.
int compare_by(const DirectoryEntry& a, const DirectoryEntry& b, char key) {
    auto three_way = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const NameParts pa = sorting_parts(a.name), pb = sorting_parts(b.name);
    switch (key) {
        case 'N':
            if (const int c = three_way(pa.base, pb.base); c != 0) return c;
            return three_way(pa.extension, pb.extension);
        case 'E': return three_way(pa.extension, pb.extension);
        case 'G': return three_way(!a.directory, !b.directory);
        case 'S': return three_way(a.size, b.size);
        case 'D': return three_way(a.modified, b.modified);
        default: return 0;  // 'C'
    }
}

void sort_entries(std::vector<DirectoryEntry>& entries, const std::vector<SortKey>& order) {
    if (order.empty()) return;
    // Stable: what every key leaves equal stays in the directory's order.
    std::stable_sort(entries.begin(), entries.end(), [&](const DirectoryEntry& a, const DirectoryEntry& b) {
        for (const SortKey& k : order)
            if (const int c = compare_by(a, b, k.key); c != 0) return k.descending ? c > 0 : c < 0;
        return false;
    });
}

// The entries of one directory that the pattern and /A let through, in the
// order /O asks for; "." and ".." among them except in bare lists.
std::vector<DirectoryEntry> shown_entries(const DirectoryListing& listing, std::string_view pattern,
                                          const DirOptions& o) {
    std::vector<DirectoryEntry> shown;
    if (!o.bare) shown = dot_entries(listing);
    shown.insert(shown.end(), listing.entries.begin(), listing.entries.end());
    std::erase_if(shown, [&](const DirectoryEntry& e) {
        return !name_matches(pattern, e.host_name) || !passes_attributes(e, o);
    });
    sort_entries(shown, o.order);
    return shown;
}

struct Totals {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
};

Totals totals_of(const std::vector<DirectoryEntry>& entries) {
    Totals t;
    // DOS counts every entry it lists, "." and ".." and directories too.
    t.files = entries.size();
    for (const DirectoryEntry& e : entries) t.bytes += e.size;
    return t;
}

void show_wide(Screen& screen, const std::vector<DirectoryEntry>& entries, const DirOptions& o) {
    std::string row;
    std::size_t cells = 0;
    auto end_row = [&] {
        while (!row.empty() && row.back() == ' ') row.pop_back();
        screen.line(row);
        row.clear();
        cells = 0;
    };
    for (const DirectoryEntry& e : entries) {
        const std::string name = e.directory ? "[" + shown_name(e, o) + "]" : shown_name(e, o);
        // At least one blank after every name.
        const std::size_t needed = name.size() / kWideCellColumns + 1;
        if (cells > 0 && cells + needed > kWideCells) end_row();
        row += padded(name, needed * kWideCellColumns);
        cells += needed;
        if (cells >= kWideCells) end_row();
    }
    if (cells > 0) end_row();
}

void show_totals(Screen& screen, const Totals& t) {
    screen.line(right_aligned(std::to_string(t.files), kCountColumns) + " file(s)" +
                right_aligned(with_thousands(t.bytes), kTotalBytesColumns) + " bytes");
}

void show_free(Screen& screen, int drive) {
    const std::optional<pc::HostVolume> volume = pc::host_volume(drive);
    screen.line(right_aligned(with_thousands(volume ? volume->free_bytes : 0), kFreeBytesColumns) + " bytes free");
}

// One directory's part of a listing that is not bare: its heading, its
// entries and their count.
void show_directory(Screen& screen, const std::string& dos_directory, const std::vector<DirectoryEntry>& entries,
                    const DirOptions& o) {
    screen.set_place(dos_directory);
    screen.line(" Directory of " + dos_directory);
    screen.line("");
    if (o.wide)
        show_wide(screen, entries, o);
    else
        for (const DirectoryEntry& e : entries) screen.line(entry_line(e, o));
    if (!entries.empty()) show_totals(screen, totals_of(entries));
}

std::string with_separator(std::string directory) {
    if (!directory.ends_with('\\')) directory += '\\';
    return directory;
}

void show_bare(Screen& screen, const std::string& dos_directory, const std::vector<DirectoryEntry>& entries,
               const DirOptions& o) {
    std::string prefix = o.subdirectories ? with_separator(dos_directory) : "";
    if (o.lower_case)
        for (char& c : prefix) c = ascii_lower(c);
    for (const DirectoryEntry& e : entries) screen.line(prefix + shown_name(e, o));
}

// DIR /S: every directory below the first, depth first in each directory's
// own order. Hidden directories are entered only when /A lets hidden
// entries show (a home directory's caches would otherwise fill the screen),
// and a directory reached a second time (through a link) is not walked
// again, so a link that points back up cannot make the walk endless.
struct TreeWalk {
    const DirOptions& options;
    std::string pattern;
    Screen& screen;
    Totals total{};
    std::set<std::pair<dev_t, ino_t>> seen{};
};

bool enters_hidden(const DirOptions& o) {
    if (!o.attributes_given) return false;
    return std::none_of(o.attributes.begin(), o.attributes.end(),
                        [](const AttributeTest& t) { return t.attribute == 'H' && !t.wanted; });
}

void walk_tree(TreeWalk& walk, const std::string& directory) {
    if (walk.screen.stopped()) return;
    const DirectoryListing listing = list_directory(directory + "*");
    if (listing.status != pc::PathStatus::Ok) return;
    struct stat st {};
    if (::stat(listing.host_directory.c_str(), &st) != 0 || !walk.seen.insert({st.st_dev, st.st_ino}).second) return;
    const std::vector<DirectoryEntry> entries = shown_entries(listing, walk.pattern, walk.options);
    if (!entries.empty()) {
        if (walk.options.bare) {
            show_bare(walk.screen, listing.dos_directory, entries, walk.options);
        } else {
            show_directory(walk.screen, listing.dos_directory, entries, walk.options);
            walk.screen.line("");
        }
        const Totals t = totals_of(entries);
        walk.total.files += t.files;
        walk.total.bytes += t.bytes;
    }
    const bool hidden_too = enters_hidden(walk.options);
    for (const DirectoryEntry& e : listing.entries)
        if (e.directory && (hidden_too || !e.hidden))
            walk_tree(walk, with_separator(listing.dos_directory) + e.host_name + "\\");
}

int list(const DirOptions& o) {
    const Target target = resolve_target(o.target);
    const pc::ResolvedPath where = pc::resolve_dos_path(target.directory + ".");
    if (const auto problem = drive_problem(where.status, where.drive)) return failed(*problem);
    if (where.status != pc::PathStatus::Ok) return failed("File not found");

    Screen screen(o.pause);
    screen.set_place(where.dos);
    if (!o.bare) {
        screen.line("");
        show_volume(screen, where.drive);
    }
    if (o.subdirectories) {
        TreeWalk walk{o, target.name_pattern, screen};
        walk_tree(walk, target.directory);
        if (walk.total.files == 0) {
            if (!o.bare) screen.line("");
            screen.flush();
            return failed("File not found");
        }
        if (!o.bare) {
            screen.line("Total files listed:");
            show_totals(screen, walk.total);
            show_free(screen, where.drive);
        }
        return kStatusOk;
    }

    const DirectoryListing listing = list_directory(target.directory + "*");
    const std::vector<DirectoryEntry> entries = listing.status == pc::PathStatus::Ok
                                                    ? shown_entries(listing, target.name_pattern, o)
                                                    : std::vector<DirectoryEntry>{};
    if (o.bare)
        show_bare(screen, where.dos, entries, o);
    else
        show_directory(screen, listing.status == pc::PathStatus::Ok ? listing.dos_directory : where.dos, entries, o);
    if (entries.empty()) {
        screen.flush();
        return failed("File not found");
    }
    if (!o.bare) show_free(screen, where.drive);
    return kStatusOk;
}

}  // namespace

int dir_command(Processor&, const CommandCall& call) {
    DirOptions options;
    // DIRCMD's switches come first, so that the line's own can change them
    // (/-W undoes a /W set there); a name there is the one listed when the
    // line names none.
    if (const auto preset = pc::dos_getenv("DIRCMD")) {
        if (const auto error = apply_words(*preset, options))
            return failed(*error + "\n(Error occurred in environment variable)");
    }
    if (const auto error = apply_words(call.rest, options)) return failed(*error);
    return list(options);
}

int vol_command(Processor&, const CommandCall& call) {
    const std::vector<std::string> words = parameter_words(call.rest);
    if (words.size() > 1) return failed("Too many parameters - " + words[1]);
    int drive = pc::dos_current_drive();
    if (!words.empty()) {
        const std::string& word = words.front();
        const char letter = word.empty() ? 0 : ascii_upper(word[0]);
        if (word.size() != 2 || word[1] != ':' || letter < 'A' || letter > 'Z')
            return failed("Invalid drive");
        drive = letter - 'A';
    }
    if (const auto problem = drive_problem(pc::drive_status(drive), drive)) return failed(*problem);
    Screen screen(false);
    screen.line("");
    show_volume(screen, drive);
    return kStatusOk;
}

}  // namespace command
