// libFuzzer target over the menu file's text form (dormek/): any bytes, read
// once as a text to import and once as a DORMEK.DAT to check and export.
// Besides the sanitizers' checks, each reading is held to what dormek
// promises:
//   - a text that imports gives 1 to 255 menus and a file in which check
//     finds nothing wrong but the menus the text marks deleted (a text
//     carries deleted_mark as it is, and check tells of a marked menu in
//     use), and that file exported and imported again gives the same bytes;
//   - a file in which check finds nothing wrong exports to a text that
//     imports, and the text written again from that is the same text;
//   - any file of at least a header exports to a text that toml++ parses,
//     and that toml_guard.h lets through.
// The other targets are converter_fuzz.cpp and menu_file_fuzz.cpp.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#include <toml++/toml.h>

#include "dormek/menu_binary.h"
#include "dormek/menu_document.h"
#include "dormek/menu_text_reader.h"
#include "dormek/menu_text_writer.h"
#include "dormek/toml_guard.h"

namespace {

// A broken promise ends the run as a crash does, with the input saved.
#define REQUIRE(condition)                                                                      \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "menu_text_fuzz: %s failed, line %d\n", #condition, __LINE__); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

// The bytes of the file a text imports to, or "" when it does not import.
std::string imported(const std::string& text) {
    MenuDocument document;
    std::vector<std::string> messages;
    const int status = read_menu_text(text, "fuzz.toml", document, messages);
    REQUIRE(status == 0 || status == -1);
    REQUIRE((status == 0) == messages.empty());
    return status == 0 ? menu_file_bytes(document) : std::string();
}

std::string exported(const std::string& bytes) {
    MenuDocument document;
    REQUIRE(read_menu_file(bytes, document) == 0);
    return write_menu_text(document);
}

bool marks_a_menu(const std::string& bytes) {
    MenuDocument document;
    REQUIRE(read_menu_file(bytes, document) == 0);
    for (const MenuRecord& record : document.menus)
        if (record.deleted_mark != 0) return true;
    return false;
}

void as_text(const std::string& text) {
    const std::string bytes = imported(text);
    if (bytes.empty()) return;
    const std::size_t menus = (bytes.size() - sizeof(MenuFileHeader)) / sizeof(MenuRecord);
    REQUIRE(menus >= 1 && menus <= 255);
    REQUIRE(check_menu_file(bytes, "fuzz.dat").empty() == !marks_a_menu(bytes));
    REQUIRE(imported(exported(bytes)) == bytes);
}

void as_menu_file(const std::string& bytes) {
    const bool clean = check_menu_file(bytes, "fuzz.dat").empty();
    if (bytes.size() < sizeof(MenuFileHeader)) {
        REQUIRE(!clean);
        return;
    }
    const std::string text = exported(bytes);
    REQUIRE(!find_unsafe_character(text));
    REQUIRE(toml::parse(text, std::string_view("exported.toml")));
    if (!clean) return;
    const std::string back = imported(text);
    REQUIRE(!back.empty());
    REQUIRE(exported(back) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Heap copies of exactly the input: reading past them is an ASan report.
    const std::string input(reinterpret_cast<const char*>(data), size);
    as_text(input);
    as_menu_file(input);
    return 0;
}
