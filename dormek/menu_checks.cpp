// The shared rules of a menu file; see menu_checks.h. The menu tree is the
// one the setup menu builds: menu 0 is the main menu, every other menu is a
// sub-menu whose selection 0, its return entry, is a submenu selection that
// leads back to a menu which opens it. The menu program itself only follows
// links, but the setup actions rely on the return entry being selection 0
// (zapping a menu looks for sub-menus from selection 1 on), and a return
// entry that leads somewhere else than back is a link the user did not
// mean; both are reported rather than guessed at.
#include "dormek/menu_checks.h"

#include <algorithm>
#include <string>

#include "dormek/menu_fields.h"

namespace {

const std::uint8_t* bytes_of(const MenuRecord& record) { return reinterpret_cast<const std::uint8_t*>(&record); }

const RecordField& link_field() {
    static const RecordField& spec = *find_field(selection_fields(), "menu");
    return spec;
}

std::int16_t kind_of(const MenuRecord& record, int selection) { return record.kind[selection]; }

// Whether menu `from` has a selection other than its own return entry that
// opens menu `to`. The main menu has no return entry.
bool opens(const MenuDocument& document, int from, int to) {
    const MenuRecord& record = document.menus[static_cast<std::size_t>(from)];
    for (int s = from == 0 ? 0 : 1; s < selections_in(record); ++s)
        if (kind_of(record, s) == SubMenu && link_of(record, s) == to) return true;
    return false;
}

bool is_menu(const MenuDocument& document, std::int64_t n) {
    return n >= 0 && n < static_cast<std::int64_t>(document.menus.size());
}

std::string menu_range(const MenuDocument& document) {
    return document.menus.size() == 1 ? "the only menu is 0"
                                      : "the menus are 0 to " + std::to_string(document.menus.size() - 1);
}

void check_selection(const MenuDocument& document, int m, int s, Problems& problems) {
    const MenuRecord& record = document.menus[static_cast<std::size_t>(m)];
    const std::int16_t kind = kind_of(record, s);
    // What the selection editor refuses to save: an empty description (the
    // menu would list an empty line) and a program without a file name.
    if (record.description[s][0] == '\0')
        problems.add(Place{m, s, "description"}, "the description is empty; it is what the menu lists");
    if ((kind == Direct || kind == Batch) && record.file_name[s][0] == '\0')
        problems.add(Place{m, s, "file_name"}, "the file_name is empty; it names the program that runs");
    if (kind == SubMenu) {
        const std::int64_t target = link_of(record, s);
        // A number outside 0 to 254 is already a field's problem.
        if (target >= 0 && target <= 254 && !is_menu(document, target))
            problems.add(Place{m, s, "menu"},
                         "there is no menu " + std::to_string(target) + " to open (" + menu_range(document) + ")");
    }
}

void check_return_entry(const MenuDocument& document, int n, Problems& problems) {
    const MenuRecord& record = document.menus[static_cast<std::size_t>(n)];
    const int count = selections_in(record);
    const std::string menu = "menu " + std::to_string(n);
    if (count == 0 || kind_of(record, 0) != SubMenu) {
        std::string what = menu +
                           " is a sub-menu without its return entry: its selection 0 must be a submenu selection "
                           "that leads back to the menu that opens it";
        for (int s = 1; s < count; ++s) {
            const std::int64_t back = link_of(record, s);
            if (kind_of(record, s) == SubMenu && is_menu(document, back) &&
                opens(document, static_cast<int>(back), n)) {
                what += " (selection " + std::to_string(s) + " leads back: make it the first)";
                break;
            }
        }
        problems.add(count == 0 ? Place{n} : Place{n, 0, "kind"}, what);
        return;
    }
    const std::int64_t back = link_of(record, 0);
    if (is_menu(document, back) && !opens(document, static_cast<int>(back), n))
        problems.add(Place{n, 0, "menu"}, "the return entry of " + menu + " leads to menu " + std::to_string(back) +
                                              ", which has no selection that opens " + menu);
}

}  // namespace

int selections_in(const MenuRecord& record) { return std::clamp<int>(record.selection_count, 0, kMaxSelections); }

std::int64_t link_of(const MenuRecord& record, int selection) {
    return std::get<std::int64_t>(read_field(link_field(), bytes_of(record), selection));
}

void check_fields(const MenuDocument& document, Problems& problems) {
    const auto* header = reinterpret_cast<const std::uint8_t*>(&document.header);
    for (const RecordField& spec : settings_fields()) {
        const std::string problem = field_problem(spec, read_field(spec, header, -1));
        if (!problem.empty()) problems.add(Place{-1, -1, spec.key}, problem);
    }
    for (std::size_t m = 0; m < document.menus.size(); ++m) {
        const MenuRecord& record = document.menus[m];
        const int n = static_cast<int>(m);
        for (const RecordField& spec : menu_fields()) {
            const std::string problem = field_problem(spec, read_field(spec, bytes_of(record), -1));
            if (!problem.empty()) problems.add(Place{n, -1, spec.key}, problem);
        }
        for (int s = 0; s < selections_in(record); ++s)
            for (const RecordField& spec : selection_fields()) {
                if (!field_applies(spec, kind_of(record, s))) continue;
                const std::string problem = field_problem(spec, read_field(spec, bytes_of(record), s));
                if (!problem.empty()) problems.add(Place{n, s, spec.key}, problem);
            }
    }
}

void check_structure(const MenuDocument& document, Problems& problems) {
    for (std::size_t m = 0; m < document.menus.size(); ++m) {
        const int n = static_cast<int>(m);
        for (int s = 0; s < selections_in(document.menus[m]); ++s) check_selection(document, n, s, problems);
        if (n != 0) check_return_entry(document, n, problems);
    }
}
