// Finding programs by DOS rules and starting host programs; see
// program_lookup.h.
#include "command/program_lookup.h"

#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <vector>

#include "command/command_processor.h"
#include "command/standard_streams.h"
#include "command/dos_text.h"
#include "pc/dos_environment.h"
#include "pc/dos_exec.h"
#include "pc/dos_filesystem.h"

namespace command {
namespace {

// The name as given comes first: host programs carry no extension (dkv,
// dormek.ovl), and a name typed with its extension is found under it.
constexpr std::array<std::string_view, 4> kSuffixes = {"", ".COM", ".EXE", ".BAT"};
static_assert(kSuffixes.size() == 4, "as given, then the three DOS program kinds in DOS's order");


bool ends_with_bat(std::string_view path) {
    constexpr std::string_view kBat = ".BAT";
    if (path.size() < kBat.size()) return false;
    const std::string_view tail = path.substr(path.size() - kBat.size());
    for (std::size_t i = 0; i < kBat.size(); ++i)
        if (ascii_upper(tail[i]) != kBat[i]) return false;
    return true;
}

// DOS names hold no wildcards, no NUL and no quote; such a name finds nothing.
bool plausible_name(std::string_view name) {
    return !name.empty() && name.find_first_of(std::string_view("*?\"\0", 4)) == std::string_view::npos;
}

std::optional<FoundProgram> try_candidate(const std::string& candidate) {
    if (!pc::dos_file_exists(candidate)) return std::nullopt;
    const pc::ResolvedPath r = pc::resolve_dos_path(candidate);
    if (r.status != pc::PathStatus::Ok || !r.found) return std::nullopt;
    const bool batch = ends_with_bat(r.dos);
    if (!batch && ::access(r.host.c_str(), X_OK) != 0) return std::nullopt;
    return FoundProgram{r.dos, batch};
}

}  // namespace

std::optional<FoundProgram> find_program(std::string_view name) {
    if (!plausible_name(name) || name.size() > pc::kMaxDosPathLength) return std::nullopt;
    for (const std::string& dir : pc::dos_search_directories(name)) {
        for (std::string_view suffix : kSuffixes) {
            std::string candidate = dir;
            candidate += name;
            candidate += suffix;
            if (auto found = try_candidate(candidate)) return found;
        }
    }
    return std::nullopt;
}

namespace {

void report_not_started(std::string_view name_as_typed, int error) {
    std::string message = "Cannot execute ";
    message += name_as_typed;
    message += ": ";
    message += std::strerror(error);
    message += '\n';
    write_error(message);
}

}  // namespace

std::optional<int> start_host_program(const FoundProgram& program, std::string_view name_as_typed,
                                      std::string_view arguments) {
    const std::vector<std::string> args = pc::command_tail_arguments(arguments);
    const pc::ExecResult r = pc::dos_exec(program.dos_path, args);
    if (r.started()) {
        // The terminal showed "^C" where the program stopped; the next
        // prompt goes on a line of its own.
        if (r.signal == SIGINT && ::isatty(STDOUT_FILENO) == 1) write_output("\n");
        return r.status;
    }
    report_not_started(name_as_typed, r.error);
    return std::nullopt;
}

int replace_with_host_program(const FoundProgram& program, std::string_view name_as_typed,
                              std::string_view arguments, void (*just_before)()) {
    const std::vector<std::string> args = pc::command_tail_arguments(arguments);
    report_not_started(name_as_typed, pc::dos_exec_in_place(program.dos_path, args, just_before));
    return kStatusCannotStart;
}

}  // namespace command
