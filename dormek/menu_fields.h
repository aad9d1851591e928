// The fields of DORMEK.DAT as the text form names them: one table for the
// header's settings, one for a menu record's own fields and one for a
// selection's, each in the order the text lists them. An entry says where
// the field's bytes are, how the text writes its value and what the menu
// program accepts there; export, import and check all walk these tables, so
// each field is described once. The byte layout itself is
// menu/data/menu_file_format.h's; texts here are code page 437 bytes (the
// text form's Unicode is text_encoding.h's business).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

enum class FieldType {
    Text,       // code page 437 text of at most `max` characters
    Password,   // a Text that the password prompt can match
    Flag,       // a yes/no byte; yes is written 0xFF
    WordFlag,   // a yes/no 16-bit word; yes is written 0xFFFF
    Number,     // an integer of `size` bytes from `min` to `max`
    HexByte,    // a byte shown in hexadecimal: a text attribute, the shadow switch
    Character,  // one code page 437 character (background_char)
    ClockMode,  // "12-hour", "24-hour" or "none"
    Kind,       // a SelectionKind as a word
    Link,       // the number of the menu a submenu selection opens, kept as decimal text
};

// The selections a selection field belongs to: file_name and menu share the
// same bytes, and which one the text shows depends on the kind.
enum class ForKinds { All, SubMenuOnly, OtherKinds };

// One field of the header or a record as the text names it. (The menu
// program's forms have their own FieldSpec, of a field on the screen; both
// link into dormek, so the names differ.)
struct RecordField {
    const char* key;  // the name in the text
    FieldType type;
    std::size_t offset;  // in the header or record; for a selection field, of element 0
    std::size_t size;    // bytes; for a selection field, of one element
    std::int64_t min = 0;
    std::int64_t max = 0;    // for a text, the most characters it holds
    bool is_signed = false;  // a Number read with its sign, as the menu program reads it
    ForKinds kinds = ForKinds::All;
    // Numbers the menu program only carries along (the header's reserved
    // word, a live menu's deleted_mark): written into the text only when
    // they hold something other than the 0 that the system itself writes.
    bool only_when_set = false;
};

// A field's value: yes/no, a number, or a text (code page 437 bytes; for
// ClockMode and Kind, the word). A Kind the table does not name, and a
// Character, are numbers.
using FieldValue = std::variant<bool, std::int64_t, std::string>;

std::span<const RecordField> settings_fields();
std::span<const RecordField> menu_fields();
std::span<const RecordField> selection_fields();
// The entry of `key` in `fields`, or nullptr.
const RecordField* find_field(std::span<const RecordField> fields, std::string_view key);

// Where the field is in its header or record: for a selection field, of
// selection `selection` (0 to 14); the others take -1.
std::size_t field_offset(const RecordField& spec, int selection);

// The value as the menu program reads it from `base` (the header's or the
// record's bytes): a text up to its NUL, or to the field's last byte when it
// has none; any non-zero flag is yes.
FieldValue read_field(const RecordField& spec, const std::uint8_t* base, int selection);
// Writes a value that field_problem finds nothing wrong with, as the system
// writes it: a text with its NUL, yes as 0xFF (0xFFFF), a kind or clock
// word as its number, a link as decimal text.
void write_field(const RecordField& spec, const FieldValue& value, std::uint8_t* base, int selection);

// What is wrong with a value of the right type, in words that name the
// field and its limit; empty when the menu program takes it.
std::string field_problem(const RecordField& spec, const FieldValue& value);

// Whether a selection field belongs to a selection of `kind` (its 16-bit value).
bool field_applies(const RecordField& spec, std::int16_t kind);

// The kind words, in the order messages list them ("direct, batch, ...").
std::string kind_words();
// The words a ClockMode or Kind field takes, as messages list them; empty
// for the other types.
std::string field_words(const RecordField& spec);
// The word for a kind; nullptr for a value the table does not name.
const char* kind_word(std::int16_t kind);
