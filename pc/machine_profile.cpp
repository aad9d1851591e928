// Machine profiles: names and the per-adapter defaults.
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

}  // namespace pc
