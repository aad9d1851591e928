// The start-up globals and the DKVBAT and DOS version rules; see
// startup_globals.h. Start-up's steps, which set them, are
// menu/runtime/startup.cpp's.
#include "menu/state/startup_globals.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "pc/dos_filesystem.h"

std::string batch_file_path = "_dkv.bat";
std::string bare_batch_name = "_dkv.bat";
bool new_dos = false;
const char* video_type_name = "";
bool snow_avoidance = false;
std::uint8_t* screen_save_buffer = nullptr;

namespace {

// DKVBAT's limits: the whole value at most 101 characters, each part at most
// 62 (a stem of a DOS path with room for its extension).
constexpr std::size_t kDkvbatMax = 101;
constexpr std::size_t kDkvbatPartMax = 62;

constexpr char kUnsetBatchName[] = "_dkv.bat";  // DKVBAT unset or empty
constexpr char kEmptyBatchName[] = "_DKV.BAT";  // DKVBAT set, but without a usable batch stem
constexpr char kDataFileName[] = "DORMEK.DAT";
constexpr char kLogFileName[] = "DORMEK.LOG";

// The parts of a ';'-separated value as the standard tokenizer gives them:
// empty parts are skipped.
std::vector<std::string_view> dkvbat_parts(std::string_view value) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= value.size()) {
        std::size_t end = value.find(';', start);
        if (end == std::string_view::npos) end = value.size();
        if (end > start) parts.push_back(value.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

const std::string& found_batch_file() {
    if (batch_file_path.empty()) {
        batch_file_path = pc::dos_search(bare_batch_name);
        if (batch_file_path.empty()) batch_file_path = bare_batch_name;
    }
    return batch_file_path;
}

void reset_startup_globals() {
    delete[] screen_save_buffer;
    screen_save_buffer = nullptr;
    batch_file_path = "_dkv.bat";
    bare_batch_name = "_dkv.bat";
    new_dos = false;
    video_type_name = "";
    snow_avoidance = false;
}

// A DKVBAT value longer than 101 characters is ignored as if unset, and a
// part longer than 62 characters as if it were not there (its default name
// is used): either, cut short, would name some other file, and the batch
// file is written where its name points.
DkvbatNames names_from_dkvbat(const std::optional<std::string>& value) {
    DkvbatNames names{kUnsetBatchName, kDataFileName, kLogFileName};
    if (!value || value->empty() || value->size() > kDkvbatMax) return names;
    const std::vector<std::string_view> parts = dkvbat_parts(*value);
    names.bare_batch_name = kEmptyBatchName;
    if (!parts.empty() && parts[0].size() <= kDkvbatPartMax) names.bare_batch_name = std::string(parts[0]) + ".BAT";
    if (parts.size() >= 2 && parts[1].size() <= kDkvbatPartMax) {
        names.data_file_name = std::string(parts[1]) + ".DAT";
        names.log_file_name = std::string(parts[1]) + ".LOG";
    }
    return names;
}

bool is_new_dos(int major, int minor) { return (major == 3 && minor >= 30) || major == 4; }
