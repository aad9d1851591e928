// The environment as DOS programs see it, and PATH between its host and DOS
// forms; see dos_environment.h. Path names themselves are resolved by
// dos_filesystem.cpp.
#include "pc/dos_environment.h"

#include <cstdlib>
#include <vector>

#include "pc/dos_filesystem.h"

namespace pc {
namespace {

bool is_path_name(std::string_view name) {
    if (name.size() != 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if ((name[i] & ~0x20) != "PATH"[i]) return false;
    return true;
}

bool valid_name(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Splits at every separator, keeping empty entries: the host gives them a
// meaning (the current directory), so each side decides what they mean.
std::vector<std::string_view> split_list(std::string_view list, char separator) {
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = list.find(separator, start);
        entries.push_back(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return entries;
}

void append_entry(std::string& list, std::string_view entry, char separator) {
    if (!list.empty()) list += separator;
    list += entry;
}

}  // namespace

std::optional<std::string> dos_getenv(std::string_view name) {
    if (!valid_name(name)) return std::nullopt;
    if (is_path_name(name)) {
        const char* host = std::getenv("PATH");
        if (host == nullptr) return std::nullopt;
        return path_list_to_dos(host);
    }
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

int dos_setenv(std::string_view name, std::string_view value) {
    if (!valid_name(name)) return -1;
    value = value.substr(0, value.find('\0'));
    const std::string key = is_path_name(name) ? std::string("PATH") : std::string(name);
    if (value.empty()) return ::unsetenv(key.c_str()) == 0 ? 0 : -1;
    const std::string stored = is_path_name(name) ? path_list_to_host(value) : std::string(value);
    return ::setenv(key.c_str(), stored.c_str(), 1) == 0 ? 0 : -1;
}

std::string path_list_to_dos(std::string_view host_list) {
    std::string out;
    if (host_list.empty()) return out;
    for (std::string_view entry : split_list(host_list, ':')) {
        if (entry.empty()) {
            append_entry(out, ".", ';');
            continue;
        }
        const std::string dos = host_to_dos_path(entry);
        if (dos.empty() || dos.find(';') != std::string::npos) continue;
        append_entry(out, dos, ';');
    }
    return out;
}

std::string path_list_to_host(std::string_view dos_list) {
    std::string out;
    for (std::string_view entry : split_list(dos_list, ';')) {
        if (entry.empty()) continue;
        std::string host;
        const bool relative = !(entry.size() >= 2 && entry[1] == ':') && entry.front() != '\\' && entry.front() != '/';
        if (relative) {
            host = entry;
            for (char& c : host)
                if (c == '\\') c = '/';
        } else {
            // A drive that is not ready still has a host directory; the entry
            // keeps it so that the host finds the programs once it is back.
            ResolvedPath r = resolve_dos_path(entry);
            if (r.status != PathStatus::Ok && r.status != PathStatus::NotReady) continue;
            host = std::move(r.host);
        }
        if (host.find(':') != std::string::npos) continue;
        append_entry(out, host, ':');
    }
    return out;
}

}  // namespace pc
