// libFuzzer target over the converter's input: any bytes as DORMEK.OLD,
// converted into memory. Besides the sanitizers' own checks (no crash, no
// access outside a buffer), every conversion is held to what the converter
// promises, so a wrong result stops the run as a crash would:
//   - fewer bytes than an old header: status 1 and nothing written;
//   - else status 0, the new header and one record per whole old record,
//     at most the 255 that a new header can count;
//   - every record's texts terminated, its selection count 0 to 10, the old
//     header's colour low bytes in bytes 22 to 31, an empty fill string;
//   - new-header bytes 67 to 86 zero.
// The menu file reader's target is menu_file_fuzz.cpp.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "convert/converter.h"

namespace {

std::FILE* g_sink = nullptr;  // the converter's messages: nobody reads them

// A broken promise ends the run as a crash does, with the input saved.
#define REQUIRE(condition)                                                                 \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "converter_fuzz: %s failed, line %d\n", #condition, __LINE__); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

template <std::size_t N>
bool terminated(const char (&text)[N]) {
    return std::memchr(text, '\0', N) != nullptr;
}

void check_record(const OldMenuFileHeader& old_header, const MenuRecord& r) {
    REQUIRE(terminated(r.title));
    REQUIRE(r.selection_count >= 0 && r.selection_count <= kOldMaxSelections);
    for (int i = 0; i < kMaxSelections; ++i) {
        REQUIRE(terminated(r.description[i]));
        REQUIRE(terminated(r.file_name[i]));
        REQUIRE(terminated(r.program_path[i]));
        REQUIRE(terminated(r.working_directory[i]));
        REQUIRE(terminated(r.command_line[i]));
        REQUIRE(terminated(r.password[i]));
    }
    REQUIRE(r.fill_string[0] == '\0');
    REQUIRE(r.shadow_flag == old_header.shadow_flag);
    REQUIRE(r.background_char == old_header.background_char);
    REQUIRE(r.title_colour == (old_header.title_colour & 0xFF));
    REQUIRE(r.text_colour == (old_header.text_colour & 0xFF));
    REQUIRE(r.highlight_colour == (old_header.highlight_colour & 0xFF));
    REQUIRE(r.frame_colour == (old_header.frame_colour & 0xFF));
    REQUIRE(r.input_colour == (old_header.input_colour & 0xFF));
    REQUIRE(r.prompt_colour == (old_header.prompt_colour & 0xFF));
    REQUIRE(r.background_colour == (old_header.background_colour & 0xFF));
    REQUIRE(r.screen_border_colour == (old_header.screen_border_colour & 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_sink = std::fopen("/dev/null", "w");
    return g_sink != nullptr ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A heap copy of exactly the input: reading past it is an ASan report.
    std::vector<char> bytes(data, data + size);
    std::FILE* old_file = fmemopen(bytes.data(), bytes.size(), "rb");
    REQUIRE(old_file != nullptr);
    char* written = nullptr;
    std::size_t written_size = 0;
    std::FILE* new_file = open_memstream(&written, &written_size);
    REQUIRE(new_file != nullptr);

    const int status = convert_menu_streams(old_file, new_file, g_sink, g_sink);
    std::fclose(old_file);
    std::fclose(new_file);

    if (size < sizeof(OldMenuFileHeader)) {
        REQUIRE(status == 1);
        REQUIRE(written_size == 0);
    } else {
        REQUIRE(status == 0);
        const std::size_t records = std::min<std::size_t>((size - sizeof(OldMenuFileHeader)) / sizeof(OldMenuRecord),
                                                          kMaxNewRecords);
        REQUIRE(written_size == sizeof(MenuFileHeader) + records * sizeof(MenuRecord));
        OldMenuFileHeader old_header{};
        std::memcpy(&old_header, data, sizeof old_header);
        for (std::size_t at = 67; at < sizeof(MenuFileHeader); ++at) REQUIRE(written[at] == 0);
        MenuFileHeader header{};
        std::memcpy(&header, written, sizeof header);
        REQUIRE(terminated(header.billboard) && terminated(header.master_password));
        for (std::size_t n = 0; n < records; ++n) {
            MenuRecord record{};
            std::memcpy(&record, written + sizeof(MenuFileHeader) + n * sizeof(MenuRecord), sizeof record);
            check_record(old_header, record);
        }
    }
    std::free(written);
    return 0;
}
