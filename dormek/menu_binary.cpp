// Reading and checking DORMEK.DAT's bytes; see menu_binary.h. Offsets are
// bytes from the start of the file: the header at 0, menu n at 87 + n x 3352.
#include "dormek/menu_binary.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dormek/menu_checks.h"
#include "dormek/menu_fields.h"
#include "dormek/restricted_menu_checks.h"
#include "menu/data/menu_file_content.h"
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

Location locate(const std::string& name, const Place& place) {
    if (place.menu < 0) {
        if (place.key == nullptr) return {name, 0};
        const RecordField* spec = find_field(settings_fields(), place.key);
        const std::size_t at = spec != nullptr ? spec->offset : 0;
        return {name + ": settings, " + place.key + byte_note(at), at};
    }
    const std::size_t record = record_offset(place.menu);
    std::string where = name + ": menu " + std::to_string(place.menu);
    if (place.selection < 0) {
        const RecordField* spec = place.key != nullptr ? find_field(menu_fields(), place.key) : nullptr;
        const std::size_t at = record + (spec != nullptr ? spec->offset : 0);
        if (place.key != nullptr) where += std::string(", ") + place.key;
        return {where + byte_note(at), at};
    }
    where += ", selection " + std::to_string(place.selection);
    const RecordField* spec = place.key != nullptr ? find_field(selection_fields(), place.key) : nullptr;
    // A selection as a whole sorts at its description, its first field.
    const RecordField& sort_field = spec != nullptr ? *spec : selection_fields().front();
    const std::size_t at = record + field_offset(sort_field, place.selection);
    if (place.key != nullptr) where += std::string(", ") + place.key + byte_note(at);
    return {where, at};
}

bool terminated(const std::uint8_t* base, const RecordField& spec, int selection) {
    return std::memchr(base + field_offset(spec, selection), 0, spec.size) != nullptr;
}

bool is_text(const RecordField& spec) { return spec.type == FieldType::Text || spec.type == FieldType::Password; }

std::string no_terminator(const RecordField& spec) {
    return std::string(spec.key) + " has no terminator: its " + std::to_string(spec.size) +
           " bytes are all text, and the menu program reads the first " + std::to_string(spec.size - 1);
}

// "menu 3", "menus 3 to 5": the numbers first to last.
std::string numbered(const char* noun, std::size_t first, std::size_t last) {
    if (first == last) return std::string(noun) + " " + std::to_string(first);
    return std::string(noun) + "s " + std::to_string(first) + " to " + std::to_string(last);
}

// "1 menu", "4 menus".
std::string counted(std::size_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

const char* are(std::size_t first, std::size_t last) { return first == last ? " is" : " are"; }

// The file's length against the header's two counts, as one finding for
// each way they disagree. A torn or interrupted write shows here: the
// system raises record_count before it appends the record, so an append
// cut short leaves record_count ahead of the file, and a file cut short
// leaves menus counted that are not there; an old header over newer
// records falls behind them. Where a count takes the part of a record at
// the end for a whole one, that part is told with what is missing rather
// than as a finding of its own, so that one cut leaves one message.
void check_extent(std::string_view bytes, const std::string& name, Problems& problems) {
    const MenuFileHeader header = raw_header(bytes);
    const std::size_t whole = whole_records(bytes);
    const std::size_t end_of_whole = kHeaderSize + whole * kRecordSize;
    const std::size_t rest = bytes.size() - end_of_whole;
    const std::size_t records = header.record_count;
    const int menu_count = header.menu_count;
    // What the menu program reads (make_header_safe); the rest of the
    // findings are about the menus it goes by.
    const std::size_t menus = static_cast<std::size_t>(std::clamp(menu_count, 1, 255));
    const auto at = [&](std::size_t offset, const char* key) {
        return Location{name + ": settings, " + key + byte_note(offset), offset};
    };
    const std::size_t record_count_at = offsetof(MenuFileHeader, record_count);
    const std::size_t menu_count_at = offsetof(MenuFileHeader, menu_count);
    if (menu_count < 1 || menu_count > 255)
        problems.add(at(menu_count_at, "menu_count"),
                     "menu_count is " + std::to_string(menu_count) +
                         "; it is 1 to 255 (menu 0 always exists, and menu numbers stay below 255): the menu "
                         "program reads it as " +
                         std::to_string(menus));
    const auto part = [&](const char* noun) {
        if (rest == 0) return std::string();
        return std::string(whole == 0 ? ", only " : ", then ") + std::to_string(rest) + " of the " +
               std::to_string(kRecordSize) + " bytes of " + noun + " " + std::to_string(whole);
    };
    const auto menus_held = [&] {
        return whole == 0 ? std::string("none of them whole") : "only " + numbered("menu", 0, whole - 1) + " whole";
    };
    // The menus export leaves out, as its warning counts them.
    const auto lost = static_cast<std::size_t>(missing_menus(bytes));
    const bool part_counted = rest != 0 && whole < std::max(records, menus);
    // What became of the records first to last that a count takes for
    // whole: the first of them is the part at the end, if there is one.
    const auto gone = [&](std::size_t first, std::size_t last) {
        if (rest == 0) return std::string(are(first, last)) + " missing";
        return std::string(first == last ? " is cut short" : " are cut short or missing");
    };
    if (records < menus) {
        std::string what = "the header counts " + counted(menus, "menu") + " in use (menu_count) but only " +
                           counted(records, "record") + " present (record_count): " +
                           numbered("menu", records, menus - 1) + are(records, menus - 1) +
                           " counted in use but not as present; ";
        if (whole >= menus)
            what += std::string("the file holds ") + (records == menus - 1 ? "it" : "them") +
                    " whole, so record_count is the count that is behind";
        else
            what += "the file holds " + menus_held() + part("menu") + ", so " + numbered("menu", whole, menus - 1) +
                    gone(whole, menus - 1);
        problems.add(at(menu_count_at, "menu_count"), what);
    } else if (lost > 0) {
        problems.add(at(menu_count_at, "menu_count"),
                     "the header counts " + counted(menus, "menu") + ", and the file holds " + menus_held() +
                         part("menu") + ": " + numbered("menu", menus - lost, menus - 1) +
                         gone(menus - lost, menus - 1));
    } else if (whole < records) {
        problems.add(at(record_count_at, "record_count"),
                     "the header counts " + counted(records, "record") + ", and the file holds only " +
                         std::to_string(whole) + " whole" + part("record") + ": spare " +
                         numbered("record", whole, records - 1) + gone(whole, records - 1) +
                         ", and no menu in use is lost");
    } else if (whole > records) {
        const std::size_t first = kHeaderSize + records * kRecordSize;
        problems.add(Location{name + byte_note(first), first},
                     "the file holds " + counted(whole - records, "whole record") + " past the " +
                         std::to_string(records) + " that record_count counts (" +
                         numbered("record", records, whole - 1) + "): no menu reads them, and the file may be cut to " +
                         std::to_string(first) + " bytes");
    }
    if (rest != 0 && !part_counted)
        problems.add(Location{name + byte_note(end_of_whole), end_of_whole},
                     "the file is " + std::to_string(bytes.size()) + " bytes: the header and " +
                         counted(whole, "whole record") + " of " + std::to_string(kRecordSize) + " bytes, then " +
                         std::to_string(rest) + " bytes that make no whole record: the start of record " +
                         std::to_string(whole) + ", which the header does not count, as a write cut short leaves it "
                         "(no menu is lost; the file may be cut to " +
                         std::to_string(end_of_whole) + " bytes)");
}

void check_header(std::string_view bytes, Problems& problems) {
    const MenuFileHeader header = raw_header(bytes);
    const auto* base = reinterpret_cast<const std::uint8_t*>(&header);
    for (const RecordField& spec : settings_fields())
        if (is_text(spec) && !terminated(base, spec, -1)) problems.add(Place{-1, -1, spec.key}, no_terminator(spec));
}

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
    if (number != n)
        problems.add(Place{n, -1, "number"},
                     "menu_number is " + std::to_string(number) + " in the record of menu " + std::to_string(n));
    for (const RecordField& spec : menu_fields())
        if (is_text(spec) && !terminated(base, spec, -1)) problems.add(Place{n, -1, spec.key}, no_terminator(spec));
    for (int s = 0; s < selections_in(record); ++s) {
        const std::int16_t kind = record.kind[s];
        for (const RecordField& spec : selection_fields())
            if (is_text(spec) && !terminated(base, spec, s)) problems.add(Place{n, s, spec.key}, no_terminator(spec));
        if (kind != SubMenu) continue;
        // A link is written as plain decimal; anything else opens whatever
        // its leading digits say, which the text can only show as a number.
        const RecordField& link = *find_field(selection_fields(), "menu");
        const std::int64_t target = std::get<std::int64_t>(read_field(link, base, s));
        const std::string text =
            std::get<std::string>(read_field(*find_field(selection_fields(), "file_name"), base, s));
        if (text != std::to_string(target))
            problems.add(Place{n, s, "menu"}, "the link \"" + pc::cp437_to_utf8(text) +
                                                  "\" is not a plain menu number; the menu program opens menu " +
                                                  std::to_string(target));
    }
}

struct Link {
    int menu;
    int selection;
};

// Every submenu selection of a menu in use that opens menu `target`.
std::vector<Link> links_to(const MenuDocument& document, int target) {
    std::vector<Link> links;
    for (std::size_t m = 0; m < document.menus.size(); ++m) {
        const MenuRecord& record = document.menus[m];
        for (int s = 0; s < selections_in(record); ++s)
            if (record.kind[s] == SubMenu && link_of(record, s) == target)
                links.push_back({static_cast<int>(m), s});
    }
    return links;
}

// "selection 1 of menu 2 and selection 0 of menu 3".
std::string listed(const std::vector<Link>& links) {
    std::string text;
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i > 0) text += i + 1 == links.size() ? " and " : ", ";
        text += "selection " + std::to_string(links[i].selection) + " of menu " + std::to_string(links[i].menu);
    }
    return text;
}

// What a deletion that was cut short leaves. Deleting menu N marks its
// record (deleted_mark -1), removes the selections that open it, moves the
// later menus down over it, renumbers the links to them and lowers
// menu_count, each step its own write; a deletion that got to the end
// leaves no mark on a menu in use (only, at times, on the spare record past
// them). So a marked menu in use, and a link to one, are where the deletion
// stopped, and which of them is left says how far it got. The main menu is
// never deleted: a mark on it is told once, on the menu, not at every
// return entry that leads to it.
void check_deletions(const MenuDocument& document, Problems& problems) {
    const int menus = static_cast<int>(document.menus.size());
    const auto mark_of = [&](int n) { return int{document.menus[static_cast<std::size_t>(n)].deleted_mark}; };
    for (int m = 0; m < menus; ++m) {
        const MenuRecord& record = document.menus[static_cast<std::size_t>(m)];
        for (int s = 0; s < selections_in(record); ++s) {
            if (record.kind[s] != SubMenu) continue;
            const std::int64_t target = link_of(record, s);
            if (target < 1 || target >= menus || mark_of(static_cast<int>(target)) == 0) continue;
            const std::string menu = "menu " + std::to_string(target);
            problems.add(Place{m, s, "menu"},
                         "this selection opens " + menu + ", which is marked deleted (deleted_mark " +
                             std::to_string(mark_of(static_cast<int>(target))) + "): a deletion of " + menu +
                             " was cut short before this link was removed");
        }
    }
    for (int n = 0; n < menus; ++n) {
        const int mark = mark_of(n);
        if (mark == 0) continue;
        std::string what =
            "menu " + std::to_string(n) + " is marked deleted (deleted_mark " + std::to_string(mark) + ")";
        if (n == 0) {
            problems.add(Place{n, -1, "deleted_mark"},
                         what + ", but the main menu is never deleted; set its deleted_mark to 0 with dormek edit");
            continue;
        }
        what += ", though menu_count counts it in use";
        const std::vector<Link> links = links_to(document, n);
        if (!links.empty())
            what += ", and " + listed(links) + (links.size() == 1 ? " still opens" : " still open") +
                    " it: a deletion was cut short; delete the menu again from the setup menu to finish it, or set "
                    "its deleted_mark to 0 with dormek edit to keep it";
        else
            what += std::string(", and no selection opens it any more: a deletion was cut short after its links were "
                                "removed; remove the menu with dormek edit to finish it") +
                    (n + 1 < menus ? ", numbering the later menus and the links to them one lower" : "");
        problems.add(Place{n, -1, "deleted_mark"}, what);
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
    Problems problems([name](const Place& place) { return locate(name, place); });
    if (bytes.size() < kHeaderSize) {
        problems.add(Location{name, 0}, "the file is " + std::to_string(bytes.size()) + " bytes, fewer than the " +
                                            std::to_string(kHeaderSize) + " of a menu file's header");
        return problems;
    }
    check_extent(bytes, name, problems);
    check_header(bytes, problems);
    const int menus = readable_menus(bytes);
    for (int n = 0; n < menus; ++n) check_record(bytes, name, n, problems);
    MenuDocument document;
    read_menu_file(bytes, document);
    check_fields(document, problems);
    check_structure(document, problems);
    check_deletions(document, problems);
    warn_of_ways_out(document, problems);
    return problems;
}
