// The conversion of DORMEK.OLD into DORMEK.DAT; see converter.h. The new
// layouts and their rules are menu/data/menu_file_format.h's; the DOS view of
// the current directory is pc/dos_filesystem's.
//
// Nothing is written to DORMEK.DAT until a whole old header has been read:
// the old file is opened first and its header read, and only then is the new
// file created (or emptied). A missing, unreadable or truncated DORMEK.OLD
// therefore leaves an existing DORMEK.DAT as it was. Once writing has begun,
// a failure leaves the new file as far as it was written, with status 1.
#include "convert/converter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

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
// failing disk is noticed at the record it hits, not after the final line.
bool write_through(const void* data, std::size_t size, std::FILE* file) {
    if (std::fwrite(data, 1, size, file) != size) return false;
    return std::fflush(file) == 0 && std::ferror(file) == 0;
}

// What goes wrong, or what the old file held that the new one cannot, is
// said on `err`: `out` carries only the progress and final lines, exactly,
// for whoever reads them. A note starts at the left edge, over the progress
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

// The new header, then every whole old record in order, with a progress
// line per record that the next one overwrites.
int write_new_file(std::FILE* old_file, const OldMenuFileHeader& old_header, std::FILE* new_file, std::FILE* out,
                   std::FILE* err) {
    const MenuFileHeader header = convert_header(old_header);
    if (!write_through(&header, sizeof header, new_file)) return -1;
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
        std::fprintf(out, "%d records read, ", n);
        const int stored_count = old_record.selection_count;
        const int converted = convert_record(old_header, old_record, record);
        if (!write_through(&record, sizeof record, new_file)) return -1;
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
    if (write_new_file(old_file, old_header, new_file, out, err) != 0) return 1;
    say_complete(out);
    return 0;
}

int run_convdat(std::FILE* out, std::FILE* err) {
    std::FILE* old_file = pc::dos_fopen(kOldFileName, "r+b");
    if (old_file == nullptr) {
        std::fprintf(err, "Cannot open \"DORMEK.OLD\" (%s); DORMEK.DAT was not touched.\n", std::strerror(errno));
        return 1;
    }
    OldMenuFileHeader old_header{};
    if (read_old_header(old_file, old_header, out, err) != 0) {
        std::fclose(old_file);
        return 1;
    }
    // The new file holds the menus' passwords, so a file created here is
    // readable by its owner only; an existing one keeps its permissions.
    std::FILE* new_file = pc::dos_fopen(kNewFileName, "w+b", pc::FileAccess::OwnerOnly);
    if (new_file == nullptr) {
        flush_before_note(out);
        std::fprintf(err, "Cannot create \"DORMEK.DAT\" (%s).\n", std::strerror(errno));
        std::fclose(old_file);
        return 1;
    }
    const int written = write_new_file(old_file, old_header, new_file, out, err);
    std::fclose(old_file);
    // Closing flushes nothing new (every write was flushed) but can still
    // report that the data did not reach the disk.
    if (std::fclose(new_file) != 0 || written != 0) return 1;
    say_complete(out);
    return 0;
}
