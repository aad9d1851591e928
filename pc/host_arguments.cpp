// What a started program receives as argv[1..]; see host_arguments.h. The
// rules for which programs are ours and which words are DOS paths live here;
// the path itself is resolved by dos_filesystem.cpp.
#include "pc/host_arguments.h"

#include <array>
#include <cstdlib>

#include "pc/dos_filesystem.h"

namespace pc {
namespace {

// Our own programs are known by their file names, the names the build gives
// them and DOS finds them by. A marker inside the file would cost reading
// every program before it starts, and a host program has no reason to be
// called by one of these names. Compared ignoring case, as the DOS view
// compares names: DKV and dkv are one program to it.
constexpr std::array<std::string_view, 4> kOwnPrograms = {"dkv", "dormek.ovl", "convdat", "command.com"};
static_assert(kOwnPrograms.size() == 4, "the launcher, the menu program, the converter, the command processor");

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Only a path that names its drive and starts at its root is translated.
// Without the letter, "/c" or "/usr/bin" could be an option or a host path
// as well as a DOS path; with the letter but no root ("C:docs") it hangs on
// a DOS current directory that the host program knows nothing of. A path
// inside a longer word ("--out=C:\x") is the program's own syntax and is not
// guessed at. A word holding a NUL is left whole for dos_exec to refuse:
// resolving would cut it there.
bool is_absolute_dos_path(std::string_view word) {
    return word.size() >= 3 && is_letter(word[0]) && word[1] == ':' && is_separator(word[2]) &&
           word.find('\0') == std::string_view::npos;
}

// The file's own name: a link is taken for the program it points at, so an
// alias of dkv is still dkv and a link called dkv to something else is not.
std::string real_name(std::string_view host_program) {
    const std::string given(host_program);
    std::string path = given;
    if (char* real = ::realpath(given.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    return path.substr(path.rfind('/') + 1);
}

}  // namespace

bool is_own_program(std::string_view host_program) {
    const std::string name = real_name(host_program);
    for (std::string_view own : kOwnPrograms)
        if (same_ignoring_case(name, own)) return true;
    return false;
}

std::string host_argument(std::string_view argument) {
    if (!is_absolute_dos_path(argument)) return std::string(argument);
    const ResolvedPath r = resolve_dos_path(argument);
    switch (r.status) {
        // A drive that is mapped but not ready still names a host path:
        // the program is told of the missing directory by the host, rather
        // than making a file under the DOS name where it stands.
        case PathStatus::Ok:
        case PathStatus::NotReady: break;
        // An unmapped letter names nothing on the host, and a path too
        // long to resolve is no path the host would take either.
        case PathStatus::InvalidDrive:
        case PathStatus::BadPath: return std::string(argument);
    }
    std::string host = r.host;
    // "C:\dir\" stays a directory with its separator: host programs (cp,
    // rsync) give a trailing slash a meaning of its own.
    if (is_separator(argument.back()) && host.back() != '/') host += '/';
    return host;
}

std::vector<std::string> program_arguments(std::string_view host_program, std::span<const std::string> arguments) {
    if (is_own_program(host_program)) return {arguments.begin(), arguments.end()};
    std::vector<std::string> out;
    out.reserve(arguments.size());
    for (const std::string& a : arguments) out.push_back(host_argument(a));
    return out;
}

}  // namespace pc
