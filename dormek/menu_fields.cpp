// The field tables of the text form and the moves of one value between a
// field's bytes and the text's terms; see menu_fields.h. The limits are the
// ones the menu program's own forms keep to, so that a file imported from
// text never holds what the system itself could not have written there.
#include "dormek/menu_fields.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "menu/data/menu_file_format.h"
#include "pc/ascii.h"
#include "pc/cp437.h"

namespace {

// Expands to two initialisers, the offset and the whole member's size, so it fills the offset and
// size members of a RecordField, which must stay next to each other and in that order.
#define HEADER_FIELD(name) offsetof(MenuFileHeader, name), sizeof(MenuFileHeader::name)
#define RECORD_FIELD(name) offsetof(MenuRecord, name), sizeof(MenuRecord::name)
// The offset is that of the array, the size that of one element, because field_offset steps from
// selection to selection by this size. With the size of the whole array, selection 1 would land
// past the array's end.
#define SELECTION_FIELD(name) offsetof(MenuRecord, name), sizeof(MenuRecord::name[0])

// The configuration form's limits: the mouse sensitivity is one digit, the
// blanking time two, the editor name 12 characters (its field has room for
// 13); the frame styles are 0 to 8.
constexpr RecordField kSettings[] = {
    {"billboard", FieldType::Text, HEADER_FIELD(billboard), 0, 50},
    {"log_enabled", FieldType::Flag, HEADER_FIELD(log_enabled)},
    {"master_password", FieldType::Password, HEADER_FIELD(master_password), 0, 8},
    {"blank_minutes", FieldType::Number, HEADER_FIELD(blank_minutes), 0, 99, true},
    {"clock_mode", FieldType::ClockMode, HEADER_FIELD(clock_mode)},
    {"mouse_sensitivity", FieldType::Number, HEADER_FIELD(mouse_sensitivity), 0, 9},
    {"extended_log", FieldType::WordFlag, HEADER_FIELD(extended_log)},
    {"editor_name", FieldType::Text, HEADER_FIELD(editor_name), 0, 12},
    {"time_on_banner", FieldType::Flag, HEADER_FIELD(time_on_banner)},
    {"frame_style", FieldType::Number, HEADER_FIELD(frame_style), 0, 8, true},
    {"reserved", FieldType::Number, HEADER_FIELD(reserved), 0, 0xFFFF, false, ForKinds::All, true},
};

// Menu numbers stay below 255: the header counts at most 255 records, and
// the launcher's exit status 255 means the end. The screen border is one of
// the 16 colours.
constexpr RecordField kMenu[] = {
    {"number", FieldType::Number, RECORD_FIELD(menu_number), 0, 254, true},
    {"title", FieldType::Text, RECORD_FIELD(title), 0, 15},
    {"deleted_mark", FieldType::Number, RECORD_FIELD(deleted_mark), -32768, 32767, true, ForKinds::All, true},
    {"fill_string", FieldType::Text, RECORD_FIELD(fill_string), 0, 19},
    {"shadow_flag", FieldType::HexByte, RECORD_FIELD(shadow_flag), 0, 0xFF},
    {"background_char", FieldType::Character, RECORD_FIELD(background_char), 0, 0xFF},
    {"title_colour", FieldType::HexByte, RECORD_FIELD(title_colour), 0, 0xFF},
    {"text_colour", FieldType::HexByte, RECORD_FIELD(text_colour), 0, 0xFF},
    {"highlight_colour", FieldType::HexByte, RECORD_FIELD(highlight_colour), 0, 0xFF},
    {"frame_colour", FieldType::HexByte, RECORD_FIELD(frame_colour), 0, 0xFF},
    {"input_colour", FieldType::HexByte, RECORD_FIELD(input_colour), 0, 0xFF},
    {"prompt_colour", FieldType::HexByte, RECORD_FIELD(prompt_colour), 0, 0xFF},
    {"background_colour", FieldType::HexByte, RECORD_FIELD(background_colour), 0, 0xFF},
    {"screen_border_colour", FieldType::Number, RECORD_FIELD(screen_border_colour), 0, 15},
};

// file_name and menu name the same bytes of the record. Their ForKinds values exclude each other,
// so for a given kind field_applies lets through exactly one of the two.
constexpr RecordField kSelection[] = {
    {"description", FieldType::Text, SELECTION_FIELD(description), 0, 40},
    {"kind", FieldType::Kind, SELECTION_FIELD(kind)},
    {"file_name", FieldType::Text, SELECTION_FIELD(file_name), 0, 12, false, ForKinds::OtherKinds},
    {"menu", FieldType::Link, SELECTION_FIELD(file_name), 0, 254, false, ForKinds::SubMenuOnly},
    {"program_path", FieldType::Text, SELECTION_FIELD(program_path), 0, 50},
    {"working_directory", FieldType::Text, SELECTION_FIELD(working_directory), 0, 50},
    {"command_line", FieldType::Text, SELECTION_FIELD(command_line), 0, 50},
    {"password", FieldType::Password, SELECTION_FIELD(password), 0, 8},
    {"prompt_command_line", FieldType::Flag, SELECTION_FIELD(prompt_command_line)},
    {"pause_on_return", FieldType::Flag, SELECTION_FIELD(pause_on_return)},
};

#undef HEADER_FIELD
#undef RECORD_FIELD
#undef SELECTION_FIELD

// A word of the text and the number the file holds for it. The value is signed, so a table can
// name -1, as the clock modes do.
struct Word {
    const char* word;
    std::int16_t value;
};

// The order here is the order in which kind_words lists the words in messages; the lookups go by
// value or by word and do not depend on it.
constexpr std::array<Word, 5> kKinds{{
    {"direct", Direct},
    {"batch", Batch},
    {"locked", Locked},
    {"information", Information},
    {"submenu", SubMenu},
}};

// The three clock forms of the configuration form. Any other value also
// gives the 24-hour clock, so that is the word it reads as.
constexpr std::array<Word, 3> kClockModes{{
    {"12-hour", 0},
    {"24-hour", -1},
    {"none", 1},
}};
// Reading such a value and writing it back normalises it: a field holding 5 reads as "24-hour",
// and write_field then stores -1.
constexpr const char* kOtherClockMode = "24-hour";

// Compares as 64-bit numbers, so a wide value is not cut down to a match by accident. The pointer
// leads into a table that lasts as long as the program; nullptr means that no word has the value.
template <std::size_t N>
const Word* word_of(const std::array<Word, N>& words, std::int64_t value) {
    for (const Word& w : words)
        if (w.value == value) return &w;
    return nullptr;
}

// The opposite direction of word_of. The match is exact, capitals included: "submenu" is found,
// "SubMenu" is not.
template <std::size_t N>
const Word* value_of(const std::array<Word, N>& words, const std::string& word) {
    for (const Word& w : words)
        if (word == w.word) return &w;
    return nullptr;
}

// Puts `quote` on both sides of a word and a comma between words. The clock modes with a quotation
// mark give "12-hour", "24-hour", "none"; the kinds with an empty one give direct, batch and so
// on.
template <std::size_t N>
std::string word_list(const std::array<Word, N>& words, const char* quote) {
    std::string list;
    for (const Word& w : words) list += (list.empty() ? "" : ", ") + std::string(quote) + w.word + quote;
    return list;
}

// Puts the number together from its low byte upwards, so neither the host's byte order nor the
// alignment of `at` matters. The size must be 1 to 8. The bytes FE FF give 65534 unsigned and -2
// signed.
std::int64_t read_integer(const std::uint8_t* at, std::size_t size, bool is_signed) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint64_t{at[i]} << (8 * i);
    const unsigned bits = static_cast<unsigned>(8 * size);
    // Fills the bits above the field with ones when its top bit is set: 0xFFFE of two bytes
    // becomes 0xFFFFFFFFFFFFFFFE, which is -2. An eight-byte field has no bits above it, and a
    // shift by 64 would be undefined, hence the test of `bits`.
    if (is_signed && bits < 64 && (value >> (bits - 1)) != 0) value |= ~std::uint64_t{0} << bits;
    return static_cast<std::int64_t>(value);
}

// Keeps the low `size` bytes and drops the rest without a word, so 256 into one byte stores 0;
// field_problem's range check has to come first. A negative value keeps its two's complement form:
// -1 is FF in one byte and FF FF in two.
void write_integer(std::uint8_t* at, std::size_t size, std::int64_t value) {
    const auto bits = static_cast<std::uint64_t>(value);
    for (std::size_t i = 0; i < size; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The text as the menu program reads it: up to the NUL, or to the last byte
// of a field that has none.
std::string read_text(const std::uint8_t* at, std::size_t size) {
    // The search is bounded by the field's size, so a text without a NUL does not run into the
    // next field. A 13-byte field with no NUL gives its first 12 bytes; the last is the place
    // write_field keeps for the NUL.
    const void* nul = std::memchr(at, 0, size);
    const std::size_t length =
        nul != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - at) : size - 1;
    return std::string(reinterpret_cast<const char*>(at), length);
}

// Messages are UTF-8 while values are code page 437 bytes, so a value has to be converted before
// it goes into a message.
std::string quoted(const std::string& cp437) { return "\"" + pc::cp437_to_utf8(cp437) + "\""; }

// Gives the first problem found, in the order untypeable character, small letters, blank at the
// end. "Abc " is therefore reported for its small letters, and for its blank only once it reads
// "ABC ". An empty password passes.
std::string password_problem(const RecordField& spec, const std::string& text) {
    // What the password prompt can give back: the characters its mask
    // takes (32 to 126), letters made capitals as they are typed, and the
    // blanks at the end dropped. A stored password outside that could never
    // be matched, and its menu or program never opened again.
    for (const char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 32 || byte > 126)
            return std::string(spec.key) + " has " + quoted(std::string(1, c)) +
                   ", which cannot be typed at the password prompt (it takes the characters 32 to 126 of ASCII)";
    }
    // The loop above has let through nothing but characters 32 to 126, so the letters a to z are
    // the only ones left that capitals can change.
    if (std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
        std::string upper = text;
        for (char& c : upper) c = pc::ascii_upper(c);
        return std::string(spec.key) + " " + quoted(text) +
               " has small letters, which the password prompt turns into capitals as they are typed: write " +
               quoted(upper);
    }
    if (!text.empty() && text.back() == ' ')
        return std::string(spec.key) +
               " ends in a blank, which the password prompt drops from what is typed, so it could never be matched";
    return "";
}

// Both limits belong to the range. The value is still 64 bits wide here, so a number too large for
// its field is reported before write_integer could cut it down to one that looks valid.
std::string range_problem(const RecordField& spec, std::int64_t value) {
    if (value >= spec.min && value <= spec.max) return "";
    return std::string(spec.key) + " is " + std::to_string(value) + "; it is " + std::to_string(spec.min) + " to " +
           std::to_string(spec.max);
}

}  // namespace

// The three spans show constant tables of static storage, so pointers to their entries stay valid
// and can be compared to tell whether two lookups found the same field.
std::span<const RecordField> settings_fields() { return kSettings; }
std::span<const RecordField> menu_fields() { return kMenu; }
std::span<const RecordField> selection_fields() { return kSelection; }

// The key must match exactly. The pointer leads into the caller's `fields`, not to a copy.
const RecordField* find_field(std::span<const RecordField> fields, std::string_view key) {
    for (const RecordField& f : fields)
        if (key == f.key) return &f;
    return nullptr;
}

// For an element size of 13, selection 2 lies 26 bytes after element 0. Both 0 and -1 give
// spec.offset itself. The upper end is the caller's to keep: a selection beyond the record's array
// gives an offset beyond it too.
std::size_t field_offset(const RecordField& spec, int selection) {
    return spec.offset + (selection > 0 ? static_cast<std::size_t>(selection) * spec.size : 0);
}

// A kind number that no word names counts as one of the other kinds, so such a selection has a
// file_name and no menu. Header and menu fields keep the default, ForKinds::All, and apply
// whatever the kind.
bool field_applies(const RecordField& spec, std::int16_t kind) {
    switch (spec.kinds) {
        case ForKinds::All:
            return true;
        case ForKinds::SubMenuOnly:
            return kind == SubMenu;
        case ForKinds::OtherKinds:
            return kind != SubMenu;
    }
    return true;
}

std::string kind_words() { return word_list(kKinds, ""); }

// The clock modes come in quotation marks, the kinds bare. Callers test for the empty result to
// leave the list of words out of a message.
std::string field_words(const RecordField& spec) {
    switch (spec.type) {
        case FieldType::ClockMode:
            return word_list(kClockModes, "\"");
        case FieldType::Kind:
            return kind_words();
        default:
            return "";
    }
}

const char* kind_word(std::int16_t kind) {
    const Word* w = word_of(kKinds, kind);
    return w != nullptr ? w->word : nullptr;
}

// The type of the field decides which alternative of FieldValue comes back, and write_field
// expects the same one. A Kind has two: its word, or its number when no word names it.
FieldValue read_field(const RecordField& spec, const std::uint8_t* base, int selection) {
    const std::uint8_t* at = base + field_offset(spec, selection);
    switch (spec.type) {
        case FieldType::Text:
        case FieldType::Password:
            return read_text(at, spec.size);
        case FieldType::Flag:
        case FieldType::WordFlag:
            // Any set bit is a yes, but write_field stores all ones, so a flag byte of 1 comes
            // back as FF after reading and writing.
            return read_integer(at, spec.size, false) != 0;
        case FieldType::Number:
        case FieldType::HexByte:
        case FieldType::Character:
            // Hexadecimal bytes and characters leave is_signed at false, so the byte B0 reads as
            // 176 and not as -80, which would fall outside their range from 0.
            return read_integer(at, spec.size, spec.is_signed);
        case FieldType::ClockMode: {
            const Word* w = word_of(kClockModes, read_integer(at, spec.size, true));
            return std::string(w != nullptr ? w->word : kOtherClockMode);
        }
        case FieldType::Kind: {
            const std::int64_t kind = read_integer(at, spec.size, true);
            if (const Word* w = word_of(kKinds, kind)) return std::string(w->word);
            return kind;
        }
        case FieldType::Link: {
            // As the menu loop follows a link: the leading decimal number of
            // the text, 0 when it has none.
            const std::string text = read_text(at, spec.size);
            // strtoll skips leading blanks and stops at the first character that is not a digit:
            // "12.X" gives 12, while "X12" and an empty text give 0, the main menu.
            const long long target = std::strtoll(text.c_str(), nullptr, 10);
            return static_cast<std::int64_t>(target);
        }
    }
    return std::int64_t{0};
}

// A value of the wrong alternative, or a word its table lacks, leaves the field's bytes as they
// were and gives no sign of it. Callers that need to know must ask field_problem first.
void write_field(const RecordField& spec, const FieldValue& value, std::uint8_t* base, int selection) {
    std::uint8_t* at = base + field_offset(spec, selection);
    const auto* flag = std::get_if<bool>(&value);
    const auto* number = std::get_if<std::int64_t>(&value);
    const auto* text = std::get_if<std::string>(&value);
    switch (spec.type) {
        case FieldType::Text:
        case FieldType::Password:
            if (text != nullptr) {
                // Cut at the field's last byte should a caller pass a text
                // field_problem refused: the NUL is always written.
                const std::size_t n = std::min(text->size(), spec.size - 1);
                // Bytes after the NUL keep what they held: "AB" written over "WXYZ" leaves A, B,
                // NUL, Z. read_text stops at the NUL and does not see them.
                std::memcpy(at, text->data(), n);
                at[n] = 0;
            }
            break;
        case FieldType::Flag:
        case FieldType::WordFlag:
            // The same -1 serves both flag types, since write_integer takes as many of its bytes
            // as the field has.
            if (flag != nullptr) write_integer(at, spec.size, *flag ? -1 : 0);
            break;
        case FieldType::Number:
        case FieldType::HexByte:
        case FieldType::Character:
            if (number != nullptr) write_integer(at, spec.size, *number);
            break;
        case FieldType::ClockMode:
            if (const Word* w = text != nullptr ? value_of(kClockModes, *text) : nullptr)
                write_integer(at, spec.size, w->value);
            break;
        case FieldType::Kind:
            // Besides a word, a number is taken here, so an unnamed kind from read_field can be
            // written back unchanged.
            if (const Word* w = text != nullptr ? value_of(kKinds, *text) : nullptr)
                write_integer(at, spec.size, w->value);
            else if (number != nullptr)
                write_integer(at, spec.size, *number);
            break;
        case FieldType::Link:
            if (number != nullptr) {
                // The longest 64-bit number has 20 characters with its sign, so it fits with its
                // NUL; a link within the range of 0 to 254 needs at most three digits.
                char digits[32];
                std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(*number));
                const std::size_t n = std::min(std::strlen(digits), spec.size - 1);
                std::memcpy(at, digits, n);
                at[n] = 0;
            }
            break;
    }
}

// A `break` in this switch means that the value holds the wrong alternative and leads to the
// message at the end; the other paths return their own answer, empty when the value is good.
std::string field_problem(const RecordField& spec, const FieldValue& value) {
    const auto* number = std::get_if<std::int64_t>(&value);
    const auto* text = std::get_if<std::string>(&value);
    switch (spec.type) {
        case FieldType::Text:
        case FieldType::Password: {
            if (text == nullptr) break;
            // Code page 437 has one byte for each character, so the size in bytes is the number of
            // characters. A text still in UTF-8 would be counted too long.
            const auto length = static_cast<std::int64_t>(text->size());
            if (length > spec.max)
                return std::string(spec.key) + " is " + std::to_string(length) + " characters long; it holds at most " +
                       std::to_string(spec.max);
            // The length is judged before the characters, so password_problem sees only passwords
            // that fit.
            return spec.type == FieldType::Password ? password_problem(spec, *text) : "";
        }
        case FieldType::Flag:
        case FieldType::WordFlag:
            return std::holds_alternative<bool>(value) ? "" : std::string(spec.key) + " is yes or no";
        case FieldType::Number:
        case FieldType::HexByte:
        case FieldType::Character:
        case FieldType::Link:
            if (number == nullptr) break;
            return range_problem(spec, *number);
        case FieldType::ClockMode:
            if (text != nullptr && value_of(kClockModes, *text) != nullptr) return "";
            return std::string(spec.key) + (text != nullptr ? " " + quoted(*text) : std::string()) + " is none of " +
                   field_words(spec);
        case FieldType::Kind:
            if (text != nullptr && value_of(kKinds, *text) != nullptr) return "";
            // A number is refused even when a word stands for it, because the text form wants the
            // word. The number is put in the message so that the value can be found.
            return std::string(spec.key) + " " +
                   (text != nullptr     ? quoted(*text)
                    : number != nullptr ? std::to_string(*number)
                                        : std::string()) +
                   " is none of " + field_words(spec);
    }
    return std::string(spec.key) + " has a value of the wrong kind";
}
