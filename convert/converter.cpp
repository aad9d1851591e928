// The conversion of DORMEK.OLD into DORMEK.DAT; see converter.h. The new
// layouts and their rules are menu/data/menu_file_format.h's; the DOS view of
// the current directory is pc/dos_filesystem's; the host calls that tell a
// file from a device and replace a file whole are pc/host_files.cpp's.
//
// DORMEK.DAT is never written in place. Only a regular DORMEK.OLD is read (a
// pipe or a device would block forever or never end), its header is read
// before anything is created, and the new file is written under a temporary
// name beside DORMEK.DAT, flushed, synced and only then renamed over it. A
// missing, unusable or truncated DORMEK.OLD, a full or failing disk, or a
// kill at any moment therefore leaves an existing DORMEK.DAT byte for byte;
// a failure removes the temporary file (a kill cannot, and leaves it, named
// after DORMEK.DAT, beside it).
#include "convert/converter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "menu/data/menu_store.h"
#include "pc/dos_filesystem.h"

namespace {

constexpr char kOldFileName[] = "dormek.old";
constexpr char kNewFileName[] = "dormek.dat";

std::uint8_t low_byte(std::uint16_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// Copies a text up to its terminator. The copy holds at most size - 1
// characters and always ends in a NUL: an old field filled to its last byte
// without one is cut by a character rather than left unterminated for every
// reader of the new file.
template <std::size_t To, std::size_t From>
void copy_text(char (&to)[To], const char (&from)[From]) {
    std::size_t n = 0;
    while (n + 1 < To && n < From && from[n] != '\0') {
        to[n] = from[n];
        ++n;
    }
    to[n] = '\0';
}

// The stream holds what was written: each write is flushed at once, so a
// failing disk is noticed at the record it hits, and the progress line never
// says a record was written that the disk did not take.
bool write_through(ReplacementSteps& steps, const void* data, std::size_t size, std::FILE* file) {
    return steps.write(file, data, size) && steps.flush(file);
}

// What goes wrong, or what the old file held that the new one cannot, is
// said on `err`: `out` carries only the progress lines, the line on the
// record limit and the final line, exactly, for whoever reads them. A note starts at the left edge, over the progress
// line that the carriage return left there, and is longer than any progress
// line, so none of it shows through. What the progress line said is flushed
// first, so that both streams on one terminal show the note where it happened.
void flush_before_note(std::FILE* out) { std::fflush(out); }

// The old header. A read error ends the conversion without a word, as a
// write error does; a header cut short is no header, and converting its
// missing bytes as zeros would report a broken file as a good conversion.
int read_old_header(std::FILE* old_file, OldMenuFileHeader& old_header, std::FILE* out, std::FILE* err) {
    std::fputs("Opening \"DORMEK.OLD\".\n", out);
    const std::size_t got = std::fread(&old_header, 1, sizeof old_header, old_file);
    if (std::ferror(old_file) != 0) return -1;
    if (got < sizeof old_header) {
        flush_before_note(out);
        std::fprintf(err,
                     "DORMEK.OLD holds %zu bytes, fewer than a menu file header (%zu); "
                     "DORMEK.DAT was not written.\n",
                     got, sizeof old_header);
        return -1;
    }
    std::fputs("Header read\n", out);
    return 0;
}

// Said on the standard output when DORMEK.OLD holds more records than a new
// file can: on a line of its own below the last progress line, which stays
// readable, and ended by the line end that starts the final line.
constexpr char kRecordLimitNote[] =
    "\nDORMEK.OLD holds more than 255 records; a DORMEK.DAT holds no more, so the rest were not converted.";
static_assert(kMaxNewRecords == 255, "the note names the limit");

// The new header, then every whole old record in order, with a progress
// line per record that the next one overwrites.
int write_new_file(std::FILE* old_file, const OldMenuFileHeader& old_header, ReplacementSteps& steps,
                   std::FILE* new_file, std::FILE* out, std::FILE* err) {
    const MenuFileHeader header = convert_header(old_header);
    if (!write_through(steps, &header, sizeof header, new_file)) return -1;
    std::fputs("Header converted and written\n", out);

    // Reused for every record without being cleared (see convert_record).
    MenuRecord record{};
    OldMenuRecord old_record{};
    for (int n = 1;; ++n) {
        const std::size_t got = std::fread(&old_record, 1, sizeof old_record, old_file);
        if (got < sizeof old_record) {
            // A read error is not the end of the file: stopping here would
            // report the menus after it as converted when they were lost.
            if (std::ferror(old_file) != 0) return -1;
            if (got > 0) {
                flush_before_note(out);
                std::fprintf(err,
                             "The last record of DORMEK.OLD is incomplete (%zu of %zu bytes) "
                             "and was not converted.\n",
                             got, sizeof old_record);
            }
            break;
        }
        // A whole record beyond the last one a header can count. The
        // conversion still succeeds: what was written is a complete menu
        // file with every record the format has room for, so status 1 keeps
        // its one meaning (DORMEK.DAT as it was), and the note says what was
        // left out. The old header's record count is one byte as well, so
        // no old header counts such records either.
        if (n > kMaxNewRecords) {
            std::fputs(kRecordLimitNote, out);
            break;
        }
        std::fprintf(out, "%d records read, ", n);
        const int stored_count = old_record.selection_count;
        const int converted = convert_record(old_header, old_record, record);
        if (!write_through(steps, &record, sizeof record, new_file)) return -1;
        std::fprintf(out, "%d records written.\r", n);
        if (converted != stored_count) {
            flush_before_note(out);
            std::fprintf(err, "Menu %d of DORMEK.OLD has a selection count of %d; %d selections were converted.\n",
                         n - 1, stored_count, converted);
        }
        if (std::feof(old_file) != 0) break;
    }
    return 0;
}

// DORMEK.OLD, opened only when it is a regular file. From a named pipe the
// first read waits for ever, and a device such as /dev/zero never ends, so
// anything else is refused before it is opened (opening some devices already
// acts on them), and what was opened is looked at again in case the name
// was changed in between.
std::FILE* open_old_file(std::FILE* err) {
    const pc::ResolvedPath path = pc::resolve_dos_path(kOldFileName);
    const char* kind = path.status == pc::PathStatus::Ok && path.found ? non_file_kind(path.host) : nullptr;
    if (kind == nullptr) {
        std::FILE* old_file = pc::dos_fopen(kOldFileName, "r+b");
        if (old_file == nullptr) {
            std::fprintf(err, "Cannot open \"DORMEK.OLD\" (%s); DORMEK.DAT was not touched.\n", std::strerror(errno));
            return nullptr;
        }
        kind = non_file_kind(old_file);
        if (kind == nullptr) return old_file;
        std::fclose(old_file);
    }
    std::fprintf(err, "Cannot open \"DORMEK.OLD\" (it is %s, not a file); DORMEK.DAT was not touched.\n", kind);
    return nullptr;
}

void say_cannot_create(std::FILE* out, std::FILE* err, const char* why) {
    flush_before_note(out);
    std::fprintf(err, "Cannot create \"DORMEK.DAT\" (%s).\n", why);
}

// What failed, why, and that DORMEK.DAT is as it was: the one thing a user
// needs to know before trying again.
void say_not_replaced(std::FILE* out, std::FILE* err, const char* failed, int error, bool existed) {
    flush_before_note(out);
    std::fprintf(err, "%s (%s); %s\n", failed, std::strerror(error),
                 existed ? "DORMEK.DAT was left as it was." : "no DORMEK.DAT was written.");
}

// Where the new file goes: DORMEK.DAT as the DOS view finds it in the
// current directory (in any case; "dormek.dat" when there is none), or the
// file a symbolic link of that name leads to.
int find_new_file(ReplacementTarget& target, std::FILE* out, std::FILE* err) {
    const pc::ResolvedPath path = pc::resolve_dos_path(kNewFileName);
    switch (path.status) {
        case pc::PathStatus::Ok: break;
        // The errors that opening the file through the DOS view gives.
        case pc::PathStatus::InvalidDrive: say_cannot_create(out, err, std::strerror(ENODEV)); return -1;
        case pc::PathStatus::NotReady: say_cannot_create(out, err, std::strerror(EIO)); return -1;
        case pc::PathStatus::BadPath: say_cannot_create(out, err, std::strerror(EINVAL)); return -1;
    }
    const char* kind = nullptr;
    if (find_replacement_target(path.host, target, &kind) != 0) {
        if (kind != nullptr) {
            const std::string why = std::string("it is ") + kind + ", not a file";
            say_cannot_create(out, err, why.c_str());
        } else {
            say_cannot_create(out, err, std::strerror(errno));
        }
        return -1;
    }
    return 0;
}

// The new file under a temporary name beside the old one, then in its
// place, through the menu file store: under the old file's lock, so that
// no menu program's change goes in between and is lost, and no half of the
// new file is ever under the old name. A new file keeps the mode it is
// created with, 0600 less the umask, as before (it holds the menus'
// passwords); one that replaces DORMEK.DAT gets the old file's owner, group
// and mode, so that the menu program of the user it belongs to can go on
// reading and updating it.
int replace_menu_file(std::FILE* old_file, const OldMenuFileHeader& old_header, ReplacementSteps& steps,
                      std::FILE* out, std::FILE* err) {
    ReplacementTarget target;
    if (find_new_file(target, out, err) != 0) return 1;
    const StoreOutcome stored = replace_menu_file_with(
        target.path,
        [&](std::FILE* new_file, ReplacementSteps& s) {
            return write_new_file(old_file, old_header, s, new_file, out, err) == 0;
        },
        steps);
    if (stored.ok()) return 0;
    const bool read_failed = std::ferror(old_file) != 0;
    switch (stored.status) {
        case StoreStatus::Busy:
            flush_before_note(out);
            std::fprintf(err,
                         "DORMEK.DAT is being changed by another program, which held it for %lld seconds; "
                         "DORMEK.DAT was left as it was.\n",
                         static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(pc::kLockWait).count()));
            return 1;
        case StoreStatus::Unopenable:
            say_cannot_create(out, err, std::strerror(stored.error));
            return 1;
        case StoreStatus::WriteFailed:
            if (stored.step != pc::CommitStep::InPlace) break;
            // The directory takes no new file, so the records went in place:
            // what is there now is part old, part new.
            flush_before_note(out);
            std::fprintf(err, "Writing DORMEK.DAT in place failed (%s); it may now be partly written.\n",
                         std::strerror(stored.error));
            return 1;
        default: break;
    }
    const char* failed = read_failed                               ? "Reading DORMEK.OLD failed"
                         : stored.step == pc::CommitStep::Create   ? "Cannot create \"DORMEK.DAT\""
                         : stored.step == pc::CommitStep::Rename   ? "Putting the new DORMEK.DAT in place failed"
                                                                   : "Writing the new DORMEK.DAT failed";
    say_not_replaced(out, err, failed, stored.error, target.exists);
    return 1;
}

void say_complete(std::FILE* out) {
    std::fputs("\nConversion complete. Please backup backup your DORMEK.DAT & .OLD FILES.\n", out);
    std::fflush(out);
}

}  // namespace

MenuFileHeader convert_header(const OldMenuFileHeader& old_header) {
    MenuFileHeader header{};  // bytes 67 to 86 stay 0
    copy_text(header.billboard, old_header.billboard);
    header.log_enabled = old_header.log_enabled;
    header.record_count = old_header.record_count;
    header.menu_count = old_header.menu_count;
    copy_text(header.master_password, old_header.master_password);
    header.blank_minutes = old_header.blank_minutes;
    header.clock_mode = old_header.clock_mode;
    header.mouse_sensitivity = low_byte(old_header.mouse_sensitivity);
    return header;
}

int convert_record(const OldMenuFileHeader& old_header, const OldMenuRecord& old_record, MenuRecord& record) {
    copy_text(record.title, old_record.title);
    record.deleted_mark = old_record.deleted_mark;
    record.menu_number = old_record.menu_number;
    // Only ten selections exist in an old record: a larger count converts
    // those ten, a negative one none, and the new count says how many were
    // converted, so the menu never lists selections nobody wrote.
    const int count = std::clamp<int>(old_record.selection_count, 0, kOldMaxSelections);
    record.selection_count = static_cast<std::int16_t>(count);

    record.shadow_flag = old_header.shadow_flag;
    record.background_char = old_header.background_char;
    record.title_colour = low_byte(old_header.title_colour);
    record.text_colour = low_byte(old_header.text_colour);
    record.highlight_colour = low_byte(old_header.highlight_colour);
    record.frame_colour = low_byte(old_header.frame_colour);
    record.input_colour = low_byte(old_header.input_colour);
    record.prompt_colour = low_byte(old_header.prompt_colour);
    record.background_colour = low_byte(old_header.background_colour);
    record.screen_border_colour = low_byte(old_header.screen_border_colour);

    for (int i = 0; i < count; ++i) {
        copy_text(record.description[i], old_record.description[i]);
        copy_text(record.file_name[i], old_record.file_name[i]);
        copy_text(record.program_path[i], old_record.program_path[i]);
        copy_text(record.working_directory[i], old_record.working_directory[i]);
        copy_text(record.command_line[i], old_record.command_line[i]);
        copy_text(record.password[i], old_record.password[i]);
        record.prompt_command_line[i] = old_record.prompt_command_line[i];
        record.pause_on_return[i] = old_record.pause_on_return[i];
        record.kind[i] = old_record.kind[i];
    }
    record.fill_string[0] = '\0';
    return count;
}

int convert_menu_streams(std::FILE* old_file, std::FILE* new_file, std::FILE* out, std::FILE* err) {
    OldMenuFileHeader old_header{};
    if (read_old_header(old_file, old_header, out, err) != 0) return 1;
    ReplacementSteps plain;  // plain fwrite and fflush on the given stream
    if (write_new_file(old_file, old_header, plain, new_file, out, err) != 0) return 1;
    say_complete(out);
    return 0;
}

int run_convdat(std::FILE* out, std::FILE* err) {
    ReplacementSteps host;
    return run_convdat(out, err, host);
}

int run_convdat(std::FILE* out, std::FILE* err, ReplacementSteps& steps) {
    std::FILE* old_file = open_old_file(err);
    if (old_file == nullptr) return 1;
    OldMenuFileHeader old_header{};
    if (read_old_header(old_file, old_header, out, err) != 0) {
        std::fclose(old_file);
        return 1;
    }
    const int status = replace_menu_file(old_file, old_header, steps, out, err);
    std::fclose(old_file);
    if (status == 0) say_complete(out);
    return status;
}
