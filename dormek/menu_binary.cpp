// Reading and checking DORMEK.DAT's bytes; see menu_binary.h. Offsets are
// bytes from the start of the file: the header at 0, menu n at 87 + n x 3352.
#include "dormek/menu_binary.h"

#include <algorithm>
#include <cstring>

#include "dormek/menu_checks.h"
#include "dormek/menu_fields.h"
#include "menu/data/menu_file.h"
#include "pc/cp437.h"

namespace {

// Both sizes come from the structs, which must therefore match the file byte for byte; every
// offset below is built on them.
constexpr std::size_t kHeaderSize = sizeof(MenuFileHeader);
constexpr std::size_t kRecordSize = sizeof(MenuRecord);

// A file of 6891 bytes has 6804 after the header, which makes 2 whole records. The size test comes
// first because the unsigned subtraction would wrap to a huge number.
std::size_t whole_records(std::string_view bytes) {
    return bytes.size() < kHeaderSize ? 0 : (bytes.size() - kHeaderSize) / kRecordSize;
}

// Menu 2 starts at 87 + 2 x 3352 = 6791. n must not be negative, or the cast makes it huge.
std::size_t record_offset(int n) { return kHeaderSize + static_cast<std::size_t>(n) * kRecordSize; }

// Copies the bytes because a string's data need not be aligned for the struct. The caller must
// have made sure that a whole header is there. Nothing is repaired, so the checks see the values
// as stored.
MenuFileHeader raw_header(std::string_view bytes) {
    MenuFileHeader header{};
    std::memcpy(&header, bytes.data(), kHeaderSize);
    return header;
}

// n must be below whole_records(bytes); the copy itself checks no bounds.
MenuRecord raw_record(std::string_view bytes, int n) {
    MenuRecord record{};
    std::memcpy(&record, bytes.data() + record_offset(n), kRecordSize);
    return record;
}

// The menus the menu program can read: those its header counts, once made
// safe, that the file holds whole.
int readable_menus(std::string_view bytes) {
    MenuFileHeader header = raw_header(bytes);
    // Must come before the cast below, where a negative count would become huge and no longer
    // limit the result. With a count of 5 and 3 whole records, the result is 3.
    make_header_safe(header);
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(header.menu_count), whole_records(bytes)));
}

std::string byte_note(std::size_t offset) { return " (byte " + std::to_string(offset) + ")"; }

// Turns a Place into the name a message starts with and the byte offset it sorts by. Menu 2 starts
// at byte 6791 and the kind of its selection 3 lies 70 bytes further on, which gives order 6861.
Location locate(const std::string& name, const Place& place) {
    if (place.menu < 0) {
        // The settings as a whole are named by the file alone and sort at byte 0, ahead of later
        // offsets.
        if (place.key == nullptr) return {name, 0};
        const FieldSpec* spec = find_field(settings_fields(), place.key);
        const std::size_t at = spec != nullptr ? spec->offset : 0;
        return {name + ": settings, " + place.key + byte_note(at), at};
    }
    const std::size_t record = record_offset(place.menu);
    std::string where = name + ": menu " + std::to_string(place.menu);
    if (place.selection < 0) {
        const FieldSpec* spec = place.key != nullptr ? find_field(menu_fields(), place.key) : nullptr;
        const std::size_t at = record + (spec != nullptr ? spec->offset : 0);
        if (place.key != nullptr) where += std::string(", ") + place.key;
        return {where + byte_note(at), at};
    }
    where += ", selection " + std::to_string(place.selection);
    const FieldSpec* spec = place.key != nullptr ? find_field(selection_fields(), place.key) : nullptr;
    // A selection as a whole sorts at its description, its first field.
    const FieldSpec& sort_field = spec != nullptr ? *spec : selection_fields().front();
    // The selection goes into the offset because a record keeps each field as an array over its
    // selections, as in record.kind[s].
    const std::size_t at = record + field_offset(sort_field, place.selection);
    if (place.key != nullptr) where += std::string(", ") + place.key + byte_note(at);
    return {where, at};
}

// Looks no further than the field's own bytes, so a zero in the next field does not count.
// Settings and menu fields pass -1 as the selection.
bool terminated(const std::uint8_t* base, const FieldSpec& spec, int selection) {
    return std::memchr(base + field_offset(spec, selection), 0, spec.size) != nullptr;
}

// Number fields are left out of the terminator checks, since a zero byte means nothing special in
// them.
bool is_text(const FieldSpec& spec) { return spec.type == FieldType::Text || spec.type == FieldType::Password; }

std::string no_terminator(const FieldSpec& spec) {
    return std::string(spec.key) + " has no terminator: its " + std::to_string(spec.size) +
           " bytes are all text, and the menu program reads the first " + std::to_string(spec.size - 1);
}

// Needs at least a whole header, or the subtraction wraps. For 6891 bytes the rest is 100,
// reported at byte 6791, where the third record would start.
void check_length(std::string_view bytes, const std::string& name, Problems& problems) {
    const std::size_t records = whole_records(bytes);
    const std::size_t rest = bytes.size() - kHeaderSize - records * kRecordSize;
    if (rest != 0)
        problems.add(Location{name + byte_note(record_offset(static_cast<int>(records))),
                              record_offset(static_cast<int>(records))},
                     "the file is " + std::to_string(bytes.size()) + " bytes: the header and " +
                         std::to_string(records) + " whole records of " + std::to_string(kRecordSize) +
                         " bytes, then " + std::to_string(rest) + " bytes that make no whole record");
}

// Works on the header as stored, because the safe copy may no longer show what is wrong.
void check_header(std::string_view bytes, const std::string& name, Problems& problems) {
    const MenuFileHeader header = raw_header(bytes);
    const std::size_t records = whole_records(bytes);
    const int record_count = header.record_count;
    const int menu_count = header.menu_count;
    const auto at = [&](std::size_t offset, const char* key) {
        return Location{name + ": settings, " + key + byte_note(offset), offset};
    };
    const std::size_t record_count_at = offsetof(MenuFileHeader, record_count);
    const std::size_t menu_count_at = offsetof(MenuFileHeader, menu_count);
    if (static_cast<std::size_t>(record_count) != records)
        problems.add(at(record_count_at, "record_count"), "the header counts " + std::to_string(record_count) +
                                                              " records; the file holds " + std::to_string(records));
    // An out of range count gets this message alone; the comparison with record_count is made only
    // for a count that is possible in itself.
    if (menu_count < 1 || menu_count > 255) {
        problems.add(at(menu_count_at, "menu_count"),
                     "menu_count is " + std::to_string(menu_count) +
                         "; it is 1 to 255 (menu 0 always exists, and menu numbers stay below 255)");
    } else if (menu_count > record_count) {
        problems.add(at(menu_count_at, "menu_count"), "menu_count is " + std::to_string(menu_count) +
                                                          ", more than the record_count of " +
                                                          std::to_string(record_count));
    }
    const int readable = readable_menus(bytes);
    // Keeps the message about missing menus sensible for a damaged count: 0 is taken as 1 and 300
    // as 255. A file with a header and no whole record then gives readable 0, the "none of them
    // whole" case.
    const int counted = std::clamp(menu_count, 1, 255);
    if (readable < counted)
        problems.add(at(menu_count_at, "menu_count"),
                     "the header counts " + std::to_string(counted) + " menus, and the file holds " +
                         (readable == 0 ? std::string("none of them whole")
                                        : "only menus 0 to " + std::to_string(readable - 1) + " whole"));
    const auto* base = reinterpret_cast<const std::uint8_t*>(&header);
    for (const FieldSpec& spec : settings_fields())
        if (is_text(spec) && !terminated(base, spec, -1)) problems.add(Place{-1, -1, spec.key}, no_terminator(spec));
}

// Checks the record as stored, before make_record_safe; n must be one of the readable menus.
void check_record(std::string_view bytes, const std::string& name, int n, Problems& problems) {
    const MenuRecord record = raw_record(bytes, n);
    const auto* base = reinterpret_cast<const std::uint8_t*>(&record);
    const int count = record.selection_count;
    if (count < 0 || count > kMaxSelections) {
        // Not a field of the text, which counts its selections itself.
        const std::size_t at = record_offset(n) + offsetof(MenuRecord, selection_count);
        problems.add(Location{name + ": menu " + std::to_string(n) + ", selection_count" + byte_note(at), at},
                     "selection_count is " + std::to_string(count) + "; it is 0 to " + std::to_string(kMaxSelections));
    }
    const int number = record.menu_number;
    // A record's place in the file decides which menu it is, so the stored number must agree with
    // its index.
    if (number != n)
        problems.add(Place{n, -1, "number"},
                     "menu_number is " + std::to_string(number) + " in the record of menu " + std::to_string(n));
    for (const FieldSpec& spec : menu_fields())
        if (is_text(spec) && !terminated(base, spec, -1)) problems.add(Place{n, -1, spec.key}, no_terminator(spec));
    // selections_in clamps the count, so a stored 40 still walks only kMaxSelections entries and a
    // negative one none; the arrays are never indexed beyond their end.
    for (int s = 0; s < selections_in(record); ++s) {
        const std::int16_t kind = record.kind[s];
        for (const FieldSpec& spec : selection_fields())
            if (is_text(spec) && !terminated(base, spec, s)) problems.add(Place{n, s, spec.key}, no_terminator(spec));
        // Only a submenu selection holds a link; for the other kinds file_name is not compared
        // with a number.
        if (kind != SubMenu) continue;
        // A link is written as plain decimal; anything else opens whatever
        // its leading digits say, which the text can only show as a number.
        const FieldSpec& link = *find_field(selection_fields(), "menu");
        // The same link is read twice, as the number the "menu" field gives and as the text stored
        // in file_name, so the two can be compared.
        const std::int64_t target = std::get<std::int64_t>(read_field(link, base, s));
        const std::string text =
            std::get<std::string>(read_field(*find_field(selection_fields(), "file_name"), base, s));
        // Writing the number back must give the same text: "2" passes, while "02" reads as 2 and
        // is reported.
        if (text != std::to_string(target))
            problems.add(Place{n, s, "menu"}, "the link \"" + pc::cp437_to_utf8(text) +
                                                  "\" is not a plain menu number; the menu program opens menu " +
                                                  std::to_string(target));
    }
}

}  // namespace

// Starts by emptying the document, so after -1 it holds no menus from an earlier read.
int read_menu_file(std::string_view bytes, MenuDocument& document) {
    document = MenuDocument{};
    if (bytes.size() < kHeaderSize) return -1;
    document.header = raw_header(bytes);
    make_header_safe(document.header);
    const int menus = readable_menus(bytes);
    for (int n = 0; n < menus; ++n) {
        MenuRecord record = raw_record(bytes, n);
        // Given n so that the record can be made to fit its place; the menu number is then also
        // its index in document.menus.
        make_record_safe(record, static_cast<std::int16_t>(n));
        document.menus.push_back(record);
    }
    return 0;
}

// With a header that counts 5 menus and a file that holds 3 whole, the result is 2. Bytes too
// short for a header give 0, so a caller learns of that case from read_menu_file's -1 instead.
int missing_menus(std::string_view bytes) {
    if (bytes.size() < kHeaderSize) return 0;
    MenuFileHeader header = raw_header(bytes);
    make_header_safe(header);
    return std::max(0, header.menu_count - readable_menus(bytes));
}

Problems check_menu_file(std::string_view bytes, const std::string& name) {
    // The name is captured by value because the returned Problems keeps this function after the
    // caller's string may be gone.
    Problems problems([name](const Place& place) { return locate(name, place); });
    // Nothing below may run on fewer bytes, as each step copies or subtracts a whole header.
    if (bytes.size() < kHeaderSize) {
        problems.add(Location{name, 0}, "the file is " + std::to_string(bytes.size()) + " bytes, fewer than the " +
                                            std::to_string(kHeaderSize) + " of a menu file's header");
        return problems;
    }
    check_length(bytes, name, problems);
    check_header(bytes, name, problems);
    const int menus = readable_menus(bytes);
    // Records beyond the menus in use are not looked at; what they hold is no problem.
    for (int n = 0; n < menus; ++n) check_record(bytes, name, n, problems);
    MenuDocument document;
    // The second pass runs on the repaired document, with the rules that a text must meet too. The
    // stored bytes had to be checked separately above, since a repair can hide their faults. The
    // order of the passes matters only among problems at the same byte, because messages() sorts
    // by offset.
    read_menu_file(bytes, document);
    check_fields(document, problems);
    check_structure(document, problems);
    return problems;
}
