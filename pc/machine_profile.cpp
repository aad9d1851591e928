// Machine profiles: adapter names, the per-adapter defaults and the DOS
// version setting's text.
#include "pc/machine_profile.h"

#include <array>
#include <strings.h>

namespace pc {
namespace {
struct AdapterName {
    VideoAdapter adapter;
    const char* name;
};
constexpr std::array<AdapterName, 5> kAdapterNames{{
    {VideoAdapter::Vga, "vga"},
    {VideoAdapter::Ega, "ega"},
    {VideoAdapter::Cga, "cga"},
    {VideoAdapter::Mda, "mda"},
    {VideoAdapter::Hercules, "hercules"},
}};
}  // namespace

bool is_monochrome_adapter(VideoAdapter adapter) {
    return adapter == VideoAdapter::Mda || adapter == VideoAdapter::Hercules;
}

std::optional<VideoAdapter> adapter_from_name(std::string_view name) {
    for (const auto& entry : kAdapterNames) {
        std::string_view candidate{entry.name};
        if (candidate.size() == name.size() && strncasecmp(candidate.data(), name.data(), name.size()) == 0)
            return entry.adapter;
    }
    return std::nullopt;
}

const char* adapter_name(VideoAdapter adapter) {
    for (const auto& entry : kAdapterNames)
        if (entry.adapter == adapter) return entry.name;
    return "vga";
}

MachineProfile profile_for(VideoAdapter adapter) {
    MachineProfile profile;
    profile.adapter = adapter;
    return profile;
}

// A version as VER shows it, "M.mm", or as people write it: "5" is 5.00 and
// "3.3" is 3.30 (a decimal fraction, so "4.1" is 4.10, not 4.01). The major
// version is one digit from 2 to 9, the range a session's profile holds;
// anything else (blanks, a sign, a third decimal) is no version, and the
// default stays, as with an unknown PC_PROFILE: the program still runs.
bool set_dos_version(MachineProfile& profile, const char* text) {
    if (text == nullptr) return false;
    const std::string_view v(text);
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (v.empty() || v.size() > 4 || !digit(v[0]) || v[0] < '2') return false;
    if (v.size() > 1 && (v[1] != '.' || v.size() == 2)) return false;
    for (std::size_t i = 2; i < v.size(); ++i)
        if (!digit(v[i])) return false;
    const int tenths = v.size() > 2 ? v[2] - '0' : 0;
    const int hundredths = v.size() > 3 ? v[3] - '0' : 0;
    profile.dos_major = static_cast<std::uint8_t>(v[0] - '0');
    profile.dos_minor = static_cast<std::uint8_t>(tenths * 10 + hundredths);
    return true;
}

}  // namespace pc
