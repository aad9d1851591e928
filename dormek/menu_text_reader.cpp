// Reading the text form; see menu_text_reader.h. toml++ is used without
// exceptions (TOML_EXCEPTIONS=0, set where it is built), so a syntax error
// comes back as a result like every other problem, told in our words where
// toml_syntax_errors.h knows it; toml_guard.h looks at the text first, for
// what this version of toml++ cannot be given. Positions are toml++'s:
// lines and columns counted from 1; a value's problem points at the value,
// a missing key at the table that lacks it.
#include "dormek/menu_text_reader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

#include <toml++/toml.h>

#include "dormek/menu_checks.h"
#include "dormek/menu_fields.h"
#include "dormek/text_encoding.h"
#include "dormek/toml_guard.h"
#include "dormek/toml_syntax_errors.h"
#include "menu/data/menu_file_content.h"

namespace {

// With menus numbered from 0 the highest is 254, which is also the limit of the number field in
// menu_fields.cpp; the two have to change together.
constexpr int kMaxMenus = 255;  // record_count is one byte

using Position = toml::source_position;

// `also` is added after the last key as it stands, for what a table may hold besides its fields,
// such as a menu's selections.
std::string key_list(std::span<const RecordField> fields, const char* also = nullptr) {
    std::string list;
    for (const RecordField& f : fields) list += (list.empty() ? "" : ", ") + std::string(f.key);
    if (also != nullptr) list += std::string(", ") + also;
    return list;
}

// What a text leaves out: a new file's settings, and a record of zeros with
// the colours of a new file's main menu (on a colour display).
MenuFileHeader header_template() { return default_menu_header(); }

// The record starts as zeros, so whatever the text does not set is 0 or an empty text, apart from
// the block copied from the main menu.
MenuRecord record_template() {
    const MenuRecord main_menu = default_main_menu(false);
    MenuRecord record{};
    // Copies everything from shadow_flag up to, but not including, description in one go. This
    // relies on the order of the members in MenuRecord: one moved out of that stretch would stay
    // 0, and one moved into it would take the main menu's value.
    std::memcpy(&record.shadow_flag, &main_menu.shadow_flag,
                offsetof(MenuRecord, description) - offsetof(MenuRecord, shadow_flag));
    return record;
}

// A menu as the text has it, before its number is known to be usable.
struct TextMenu {
    Position at;  // its [[menu]] line
    // Empty when the key is missing or its value was refused; number_menus then stops the file
    // from being put together.
    std::optional<int> number;
    // Starting from the template means that a key left out of the text, or refused, keeps its
    // default.
    MenuRecord record = record_template();
    // Where its selections and fields are: (selection or -1, key or "").
    std::map<std::pair<int, std::string>, Position> places;
};

// Reads one text. The tables are walked once, problems gather in problems_ and positions in
// places_, and the menus are placed in the document after their numbers have been checked as a
// whole. An object serves for one call of read, which does not empty places_ or problems_
// beforehand.
class TextReader {
public:
    // problems_ keeps a function that holds `this`, so the reader must stay where it was made: in
    // a copy, that function would still look up places in the first object.
    explicit TextReader(std::string name)
        : name_(std::move(name)), problems_([this](const Place& place) { return locate(place); }) {}

    // Gives 0 when there are no problems and -1 otherwise. The document is reset first and may be
    // partly filled after a failure, with some settings taken and the menus missing, so it is to
    // be used only after a 0.
    int read(std::string_view text, MenuDocument& document, std::vector<std::string>& messages) {
        document = MenuDocument{};
        document.header = header_template();
        // The three steps exclude one another: a text with an unsafe character is not handed to
        // toml::parse, and one with a syntax error has no table to walk, so either case ends with
        // a single problem.
        if (const auto unsafe = find_unsafe_character(text)) {
            problems_.add(location(Position{unsafe->line, unsafe->column}), unsafe->what);
        } else if (toml::parse_result parsed = toml::parse(text, std::string_view(name_)); !parsed) {
            const Position at = parsed.error().source().begin;
            // The position reported is the one describe_syntax_error gives back; the parser's own
            // is merely passed in.
            const SyntaxProblem syntax = describe_syntax_error(text, parsed.error().description(), at.line, at.column);
            problems_.add(location(Position{syntax.line, syntax.column}), syntax.what);
        } else {
            read_root(parsed.table(), document);
        }
        messages = problems_.messages();
        return problems_.empty() ? 0 : -1;
    }

private:
    Location location(const Position& p) const {
        return {name_ + ":" + std::to_string(p.line) + ":" + std::to_string(p.column),
                (std::uint64_t{p.line} << 32) | p.column};
    }

    void problem(const toml::node& node, const std::string& what) {
        problems_.add(location(node.source().begin), what);
    }

    // The place of a rule of menu_checks.h: the field, else its selection,
    // else its menu, else the start of the text.
    Location locate(const Place& place) const {
        // A rule about a whole selection or menu has no key, and the empty string is the key under
        // which their own positions are stored.
        const std::string key = place.key != nullptr ? place.key : "";
        for (const auto& wanted :
             {std::tuple{place.menu, place.selection, key}, std::tuple{place.menu, place.selection, std::string()},
              std::tuple{place.menu, -1, std::string()}})
            if (const auto it = places_.find(wanted); it != places_.end()) return location(it->second);
        return location(Position{1, 1});
    }

    // Goes on after a problem, so that one run reports as many as it can. Menus are collected
    // first and placed after the loop, because a menu's place depends on its number and not on
    // where it stands in the text.
    void read_root(const toml::table& root, MenuDocument& document) {
        std::vector<TextMenu> menus;
        for (const auto& [key, node] : root) {
            if (key == "settings") {
                if (const toml::table* settings = node.as_table())
                    read_settings(*settings, document.header);
                else
                    problem(node, "settings is a table: write [settings] on a line of its own above its keys");
            } else if (key == "menu") {
                const toml::array* list = node.as_array();
                // An empty list is let through here because is_array_of_tables is false for it;
                // number_menus then says that there are no menus. A list that passes holds nothing
                // but tables, so as_table below does not give a null pointer.
                if (list != nullptr && (list->empty() || list->is_array_of_tables())) {
                    for (const toml::node& menu : *list) menus.push_back(read_menu(*menu.as_table()));
                } else {
                    problem(node, "the menus are tables written [[menu]], one for each menu");
                }
            } else {
                problems_.add(location(key.source().begin), "there is no key \"" + std::string(key.str()) +
                                                                "\" here; the text has [settings] and [[menu]] tables");
            }
        }
        // place_menus uses the numbers as indices without looking at them again, so it must not
        // run unless number_menus has accepted them.
        if (number_menus(menus, root)) place_menus(menus, document);
    }

    // A value of the field's type, in the menu file's terms; none after
    // saying what is wrong with it.
    std::optional<FieldValue> value_of(const RecordField& spec, const toml::node& node) {
        std::optional<FieldValue> value = typed_value(spec, node);
        // typed_value has already reported the problem, so adding another here would tell it
        // twice.
        if (!value) return std::nullopt;
        const std::string what = field_problem(spec, *value);
        if (!what.empty()) {
            problem(node, what);
            return std::nullopt;
        }
        return value;
    }

    // Settles only the type and the character set; limits and words are left to field_problem,
    // which value_of calls next. Returning nothing means that a problem has been added.
    std::optional<FieldValue> typed_value(const RecordField& spec, const toml::node& node) {
        const std::string key = spec.key;
        switch (spec.type) {
            case FieldType::Text:
            case FieldType::Password: {
                const auto* text = node.as_string();
                if (text == nullptr) break;
                std::string bytes;
                UnmappedCharacter unmapped;
                // The conversion comes before the length check, so the limit counts characters of
                // the PC's set: "é" takes two bytes in UTF-8 but one here.
                if (!utf8_to_cp437(text->get(), bytes, &unmapped)) {
                    // The position in `unmapped` counts from 0, the message from 1.
                    problem(node, key + " has " + describe_character(unmapped) + " as character " +
                                      std::to_string(unmapped.position + 1) +
                                      ", which code page 437, the PC's character set, does not have");
                    return std::nullopt;
                }
                return bytes;
            }
            case FieldType::Flag:
            case FieldType::WordFlag:
                if (const auto* flag = node.as_boolean()) return flag->get();
                problem(node, key + " is true or false");
                return std::nullopt;
            case FieldType::Number:
            case FieldType::HexByte:
            case FieldType::Link:
                if (const auto* number = node.as_integer()) return number->get();
                problem(node, key + " is a whole number");
                return std::nullopt;
            case FieldType::Character: {
                // A number is taken as it is; field_problem refuses one outside 0 to 255.
                if (const auto* number = node.as_integer()) return number->get();
                std::string byte;
                const auto* text = node.as_string();
                // The text must come to exactly one byte after conversion, so "" and "ab" are
                // refused. The byte is made unsigned before it is widened: "░" is B0 and must
                // become 176, where a signed char would give -80 and fail the range check.
                if (text != nullptr && utf8_to_cp437(text->get(), byte, nullptr) && byte.size() == 1)
                    return std::int64_t{static_cast<std::uint8_t>(byte[0])};
                problem(node, key + " is one character of code page 437 in quotes, or its number from 0 to 255");
                return std::nullopt;
            }
            case FieldType::ClockMode:
            case FieldType::Kind:
                if (const auto* word = node.as_string()) return std::string(word->get());
                // A kind that export found and no word names comes back as
                // its number, which field_problem reports.
                if (const auto* number = node.as_integer(); number != nullptr && spec.type == FieldType::Kind)
                    return number->get();
                break;
        }
        // Texts, clock modes and kinds are quoted.
        const std::string words = field_words(spec);
        // field_words is empty for texts and passwords, so the list of words appears only for
        // clock modes and kinds.
        problem(node, key + " is a text in quotes" + (words.empty() ? "" : ": one of " + words));
        return std::nullopt;
    }

    // Writes straight into the header's bytes, at the offsets the field table gives. A setting
    // that is missing or refused keeps the default that read put there.
    void read_settings(const toml::table& settings, MenuFileHeader& header) {
        auto* base = reinterpret_cast<std::uint8_t*>(&header);
        for (const auto& [key, node] : settings) {
            const RecordField* spec = find_field(settings_fields(), key.str());
            if (spec == nullptr) {
                problems_.add(location(key.source().begin), "there is no setting \"" + std::string(key.str()) +
                                                                "\"; the settings are " + key_list(settings_fields()));
                continue;
            }
            // The position is stored before the value is judged, under -1 for both menu and
            // selection, which is how settings are told from the fields of a menu.
            places_[{-1, -1, spec->key}] = node.source().begin;
            if (const auto value = value_of(*spec, node)) write_field(*spec, *value, base, -1);
        }
    }

    // Builds one menu by itself, with its positions in menu.places: its number may be missing or
    // taken twice, so nothing goes into places_ yet.
    TextMenu read_menu(const toml::table& table) {
        TextMenu menu;
        menu.at = table.source().begin;
        menu.places[{-1, ""}] = menu.at;
        auto* base = reinterpret_cast<std::uint8_t*>(&menu.record);
        const toml::array* selections = nullptr;
        for (const auto& [key, node] : table) {
            if (key == "selection") {
                selections = node.as_array();
                // The null test has to come first, since a selection that is not an array at all
                // gives a null pointer. Clearing the pointer makes the part below treat the menu
                // as one without selections.
                if (selections == nullptr || !(selections->empty() || selections->is_array_of_tables())) {
                    problem(node, "the selections are tables written [[menu.selection]] below their menu");
                    selections = nullptr;
                }
                continue;
            }
            const RecordField* spec = find_field(menu_fields(), key.str());
            if (spec == nullptr) {
                problems_.add(location(key.source().begin),
                              "there is no key \"" + std::string(key.str()) + "\" in a menu; its keys are " +
                                  key_list(menu_fields(), "and its [[menu.selection]] tables"));
                continue;
            }
            menu.places[{-1, spec->key}] = node.source().begin;
            const auto value = value_of(*spec, node);
            if (!value) continue;
            write_field(*spec, *value, base, -1);
            // The number is also kept apart from the record, where a menu without one could not be
            // told from menu 0. The cast loses nothing, as value_of has held the value to 0 to
            // 254.
            if (spec->type == FieldType::Number && std::strcmp(spec->key, "number") == 0)
                menu.number = static_cast<int>(std::get<std::int64_t>(*value));
        }
        // Asks whether the key is there and not whether menu.number is set, so that a number
        // refused above is not reported a second time as missing.
        if (table.get("number") == nullptr) problem(table, "the menu has no number (number = 0 is the main menu)");
        int count = 0;
        if (selections != nullptr) {
            for (const toml::node& node : *selections) {
                // Tested before the selection is read, because `count` becomes the index into the
                // record's arrays. Leaving the loop here gives one message however many selections
                // are too many.
                if (count == kMaxSelections) {
                    problem(node, "a menu holds at most " + std::to_string(kMaxSelections) +
                                      " selections, and this is one more");
                    break;
                }
                read_selection(*node.as_table(), menu, count++);
            }
        }
        // The count comes from the tables read and is no key of the text. A selection with a
        // problem counts too, which does not matter, since the whole read then fails.
        menu.record.selection_count = static_cast<std::int16_t>(count);
        return menu;
    }

    // `s` is the selection's index from 0 and must be below kMaxSelections, which read_menu sees
    // to. Values go into element `s` of the record's arrays through write_field.
    void read_selection(const toml::table& table, TextMenu& menu, int s) {
        menu.places[{s, ""}] = table.source().begin;
        auto* base = reinterpret_cast<std::uint8_t*>(&menu.record);
        // The kind decides which of file_name and menu the selection has,
        // so it is read first; without a usable one, that is not judged.
        const RecordField& kind_spec = *find_field(selection_fields(), "kind");
        // Stays empty when the kind is missing or was refused; the tests below then leave alone
        // whatever depends on it.
        std::optional<std::int16_t> kind;
        if (const toml::node* node = table.get("kind")) {
            if (const auto value = value_of(kind_spec, *node)) {
                write_field(kind_spec, *value, base, s);
                // Read back from the record, where write_field has just turned the word into its
                // number, so no second lookup is needed.
                kind = menu.record.kind[s];
            }
        } else {
            problem(table, "the selection has no kind; it is one of " + kind_words());
        }
        for (const auto& [key, node] : table) {
            const RecordField* spec = find_field(selection_fields(), key.str());
            if (spec == nullptr) {
                problems_.add(location(key.source().begin), "there is no key \"" + std::string(key.str()) +
                                                                "\" in a selection; its keys are " +
                                                                key_list(selection_fields()));
                continue;
            }
            menu.places[{s, spec->key}] = node.source().begin;
            // Both pointers come from the same static table, so equal addresses mean the same
            // field. The kind was dealt with above, and a second pass would report a bad one
            // twice; its position has been stored by now.
            if (spec == &kind_spec) continue;
            // Without a usable kind, file_name and menu are both let through and write to the same
            // bytes. That has no effect on the result, because the problem with the kind already
            // makes the read fail.
            if (kind && !field_applies(*spec, *kind)) {
                problem(node, spec->kinds == ForKinds::SubMenuOnly
                                  ? std::string("only a submenu selection has a menu, the number of the menu it opens")
                                  : std::string("a submenu selection has no file_name: menu = NUMBER names the menu "
                                                "it opens"));
                continue;
            }
            if (const auto value = value_of(*spec, node)) write_field(*spec, *value, base, s);
        }
        // Without this test the file_name bytes would stay zero and read_field would take the link
        // as 0, the main menu. An empty `kind` compares unequal to SubMenu, so a selection without
        // one is not reported here.
        if (kind == SubMenu && table.get("menu") == nullptr)
            problem(table, "the submenu selection does not say which menu it opens: menu = NUMBER");
    }

    // Menu n is record n of the file, so the numbers are 0 to N - 1, each
    // once; a gap is not closed by renumbering behind the user's back,
    // since every link and every batch file's "DKV n" names menus by number.
    bool number_menus(const std::vector<TextMenu>& menus, const toml::table& root) {
        // Turns false instead of returning at once, so that repeated numbers further down are
        // still reported.
        bool usable = true;
        std::map<int, Position> taken;
        for (std::size_t i = 0; i < menus.size(); ++i) {
            const TextMenu& menu = menus[i];
            // Equality and not "at least", so that a text with far too many menus gets one
            // message, at the first menu beyond the limit.
            if (static_cast<int>(i) == kMaxMenus) {
                problems_.add(location(menu.at), "a menu file holds at most " + std::to_string(kMaxMenus) +
                                                     " menus, and this is one more");
                usable = false;
            }
            // No message here: read_menu has reported the missing or refused number.
            if (!menu.number) {
                usable = false;
                continue;
            }
            // emplace keeps the first menu with a number, so `it` leads to the earlier one, whose
            // line the message names. The place of the later one's number is there to look up,
            // since read_menu stores it before it sets menu.number.
            const auto [it, added] = taken.emplace(*menu.number, menu.at);
            if (!added) {
                problems_.add(location(menu.places.at({-1, "number"})),
                              "there is a menu " + std::to_string(*menu.number) + " already, at line " +
                                  std::to_string(it->second.line));
                usable = false;
            }
        }
        if (menus.empty()) {
            problems_.add(location(root.source().begin),
                          "the text has no menus; it needs at least the main menu, [[menu]] with number = 0");
            return false;
        }
        // Gaps are not looked for while a number is missing or repeated, as the gap might be no
        // more than the menu already reported.
        if (!usable) return false;
        int expected = 0;
        // The map goes through the numbers in rising order, so they must match a plain count. With
        // 0, 1 and 3, the count is at 2 when 3 comes, and menu 2 is reported missing; later gaps
        // wait until this one is closed.
        for (const auto& [number, at] : taken) {
            if (number != expected) {
                problems_.add(location(at), "there is no menu " + std::to_string(expected) + " before menu " +
                                                std::to_string(number) +
                                                ": the menus are numbered from 0, the main menu, without gaps "
                                                "(menu n is record n of the file)");
                return false;
            }
            ++expected;
        }
        return true;
    }

    // Needs the numbers to be 0 to N - 1, each once, as number_menus has made sure: then every
    // element is filled and no index is out of range, whatever the order in the text.
    void place_menus(std::vector<TextMenu>& menus, MenuDocument& document) {
        document.menus.resize(menus.size());
        for (TextMenu& menu : menus) {
            const int n = *menu.number;
            menu.record.menu_number = static_cast<std::int16_t>(n);
            document.menus[static_cast<std::size_t>(n)] = menu.record;
            // The positions get the menu's number in front of their key. This has to be done
            // before check_structure, whose problems are given by menu number and find their line
            // through locate.
            for (const auto& [where, at] : menu.places) places_[{n, where.first, where.second}] = at;
        }
        // Only once the fields are right do their relations say anything.
        if (problems_.empty()) check_structure(document, problems_);
    }

    std::string name_;
    Problems problems_;
    // The key is menu, selection and field name, with -1 for no menu or no selection and an empty
    // name for the table itself.
    std::map<std::tuple<int, int, std::string>, Position> places_;
};

}  // namespace

// Makes a new reader for each call, so no problems or positions carry over from one text to the
// next. `name` is what messages put before the line and column.
int read_menu_text(std::string_view text, const std::string& name, MenuDocument& document,
                   std::vector<std::string>& messages) {
    return TextReader(name).read(text, document, messages);
}
