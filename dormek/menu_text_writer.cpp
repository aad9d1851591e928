// Writing the text form; see menu_text_writer.h. toml++ formats every value
// (quoting and escaping texts, choosing a literal string for a path full of
// backslashes, writing colours in hexadecimal), and this file lays out the
// tables. The layout is ours rather than toml++'s table printer because
// that printer sorts keys by name: the text lists a selection's description
// first and its flags last, as the selection editor does, and it opens with
// a few lines for whoever edits it.
#include "dormek/menu_text_writer.h"

#include <sstream>

#include <toml++/toml.h>

#include "dormek/menu_checks.h"
#include "dormek/menu_fields.h"
#include "pc/cp437.h"

namespace {

constexpr char kPreamble[] =
    "# DORMEK.DAT as text, written by dormek export; dormek import (or dormek edit)\n"
    "# takes it back, and dormek.toml(5) describes every key. Texts are in the PC's\n"
    "# characters (code page 437) and hold at most as many as their field. Colours\n"
    "# are text attributes: 0x1E is foreground 14 (bits 0-3) on background 1 (bits\n"
    "# 4-6), bit 7 blinks. A selection's kind is direct, batch, information, submenu\n"
    "# or locked; a submenu selection names the menu it opens by number, and\n"
    "# selection 0 of every sub-menu is its return entry, the way back.\n";

template <typename T>
std::string formatted(toml::value<T>&& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string text_value(const std::string& cp437) {
    return formatted(toml::value<std::string>(pc::cp437_to_utf8(cp437)));
}

std::string integer_value(std::int64_t number, bool hexadecimal) {
    toml::value<std::int64_t> value(number);
    // toml++ writes negative numbers in decimal whatever the flag says.
    if (hexadecimal && number >= 0) value.flags(toml::value_flags::format_as_hexadecimal);
    return formatted(std::move(value));
}

std::string value_text(const RecordField& spec, const FieldValue& value) {
    if (const auto* flag = std::get_if<bool>(&value)) return formatted(toml::value<bool>(*flag));
    if (const auto* text = std::get_if<std::string>(&value)) return text_value(*text);
    const std::int64_t number = std::get<std::int64_t>(value);
    // The background character as the character the screen shows, except
    // byte 0: it shows as a blank too, and only its number tells it from
    // the blank (byte 32) on the way back.
    if (spec.type == FieldType::Character && number > 0 && number <= 0xFF)
        return text_value(std::string(1, static_cast<char>(number)));
    return integer_value(number, spec.type == FieldType::HexByte);
}

bool is_zero(const FieldValue& value) {
    const auto* number = std::get_if<std::int64_t>(&value);
    return number != nullptr && *number == 0;
}

void write_fields(std::string& out, std::span<const RecordField> fields, const std::uint8_t* base, int selection,
                  std::int16_t kind) {
    for (const RecordField& spec : fields) {
        if (selection >= 0 && !field_applies(spec, kind)) continue;
        const FieldValue value = read_field(spec, base, selection);
        if (spec.only_when_set && is_zero(value)) continue;
        out += spec.key;
        out += " = ";
        out += value_text(spec, value);
        out += '\n';
    }
}

}  // namespace

std::string write_menu_text(const MenuDocument& document) {
    std::string out = kPreamble;
    out += "\n[settings]\n";
    write_fields(out, settings_fields(), reinterpret_cast<const std::uint8_t*>(&document.header), -1, 0);
    for (const MenuRecord& record : document.menus) {
        const auto* base = reinterpret_cast<const std::uint8_t*>(&record);
        out += "\n[[menu]]\n";
        write_fields(out, menu_fields(), base, -1, 0);
        for (int s = 0; s < selections_in(record); ++s) {
            out += "\n[[menu.selection]]\n";
            write_fields(out, selection_fields(), base, s, record.kind[s]);
        }
    }
    return out;
}
