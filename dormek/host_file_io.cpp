// The dormek command's host files; see host_file_io.h.
#include "dormek/host_file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Finds, reads and replaces the files that the dormek commands work on, turning each failure into
// a sentence the commands can print. Reading goes through a descriptor that is checked before and
// after it is opened, then through the same bounded loop that serves standard input. Writing has
// two routes: exported text replaces its target directly, while menu bytes go through the menu
// store, which can also report a conflict or a busy lock. Nothing is kept between calls; results
// come back as a status plus the caller's strings.
constexpr char kMenuFileName[] = "DORMEK.DAT";

// Folds ASCII letters only, so the locale has no say: 'D' (68) becomes 68 - 65 + 97 = 100, 'd'.
// The sizes are compared first because std::equal takes its length from `a` alone and would run
// past a shorter `b`.
bool same_name_in_any_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string file_name(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

std::string default_menu_file_path() {
    std::error_code ec;
    if (std::filesystem::exists(kMenuFileName, ec)) return kMenuFileName;
    // Of several names that differ in case only, the first in sorted order,
    // so the choice is the same on every run.
    std::vector<std::string> matches;
    // The error_code overloads keep an unreadable directory from throwing; the loop just ends, and
    // the names found so far decide.
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (same_name_in_any_case(name, kMenuFileName)) matches.push_back(name);
    }
    if (matches.empty()) return kMenuFileName;
    // Capitals sort before small letters, so "Dormek.dat" wins over "dormek.dat".
    return *std::min_element(matches.begin(), matches.end());
}

// On false, `bytes` may still hold the chunks read before the failure, so callers must go by the
// result.
bool read_stream(std::FILE* stream, std::string& bytes, std::string& error) {
    bytes.clear();
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
        // Tested before appending, so `bytes` never grows past the limit; a stream of exactly 16
        // MiB still passes.
        if (bytes.size() + got > kMaxReadBytes) {
            error = "it holds more than " + std::to_string(kMaxReadBytes >> 20) + " MiB";
            return false;
        }
        bytes.append(buffer, got);
    }
    // fread returns 0 at the end and on an error alike; only ferror tells a cut-off read from a
    // complete one.
    if (std::ferror(stream) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

ReadResult read_host_file(const std::string& path, std::string& bytes, std::string& error) {
    bytes.clear();
    if (const char* kind = non_file_kind(path)) {
        error = std::string("it is ") + kind + ", not a file";
        return ReadResult::Failed;
    }
    // O_NONBLOCK: should the name have become a pipe since it was looked
    // at, opening it does not wait for a writer; what was opened is looked
    // at again below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // `error` is not set for Missing; the callers supply their own words for it.
        if (errno == ENOENT) return ReadResult::Missing;
        error = std::strerror(errno);
        return ReadResult::Failed;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        // Taken before close, which may change errno.
        error = std::strerror(errno);
        ::close(fd);
        return ReadResult::Failed;
    }
    bool ok = true;
    if (const char* kind = non_file_kind(file)) {
        error = std::string("it is ") + kind + ", not a file";
        ok = false;
    } else {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        ok = read_stream(file, bytes, error);
    }
    // The stream owns the descriptor since fdopen, so this closes both.
    std::fclose(file);
    return ok ? ReadResult::Read : ReadResult::Failed;
}

int write_host_file(const std::string& path, std::string_view bytes, ReplacementSteps& steps, std::string& error) {
    const std::string name = file_name(path);
    ReplacementTarget target;
    const char* kind = nullptr;
    if (find_replacement_target(path, target, &kind) != 0) {
        error = "cannot write " + path + " (" +
                (kind != nullptr ? std::string("it is ") + kind + ", not a file" : std::string(std::strerror(errno))) +
                ")";
        return -1;
    }
    // None matches no row of the table below, which leaves the general "writing NAME failed".
    ReplacementFailure failure = ReplacementFailure::None;
    if (replace_file_whole(target, bytes, steps, &failure) == 0) return 0;
    // Read at once, before the string building below can disturb errno.
    const char* why = std::strerror(errno);
    // What failed, around the file's name.
    static constexpr struct {
        ReplacementFailure failure;
        const char* before;
        const char* after;
    } kWhat[] = {
        {ReplacementFailure::Create, "cannot create a new file beside ", ""},
        {ReplacementFailure::Write, "writing the new ", " failed"},
        {ReplacementFailure::Rename, "putting the new ", " in place failed"},
    };
    std::string what = "writing " + name + " failed";
    for (const auto& w : kWhat)
        if (w.failure == failure) what = w.before + name + w.after;
    error = what + " (" + why + "); " + (target.exists ? path + " was left as it was" : "no " + path + " was written");
    return -1;
}

MenuWrite write_menu_file(const std::string& path, std::string_view bytes, ReplacementSteps& steps,
                          std::string& error, const ExpectedFile* expected) {
    const std::string name = file_name(path);
    // What is there, in the words every other command uses for it: a
    // directory or a pipe is refused before anything is opened.
    if (const char* kind = non_file_kind(path)) {
        error = "cannot write " + path + " (it is " + kind + ", not a file)";
        return MenuWrite::Failed;
    }
    // Noted before the store runs, so that the message describes what stood there beforehand.
    const bool existed = pc::file_identity(path).exists;
    const StoreOutcome out = replace_menu_file(path, bytes, steps, expected);
    const std::string left = existed ? path + " was left as it was" : "no " + path + " was written";
    switch (out.status) {
        case StoreStatus::Ok: return MenuWrite::Written;
        // `error` stays unset here; edit_command words this case itself and asks again.
        case StoreStatus::Conflict: return MenuWrite::Changed;
        case StoreStatus::Busy:
            error = path + " is being changed by another program, which held it for " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(pc::kLockWait).count()) +
                    " seconds; " + left;
            return MenuWrite::Failed;
        case StoreStatus::Missing:
        case StoreStatus::Short:
        case StoreStatus::Unopenable:
            error = "cannot write " + path + " (" + std::strerror(out.error) + ")";
            return MenuWrite::Failed;
        // Leaves the switch for the step-by-step wording below.
        case StoreStatus::WriteFailed: break;
    }
    const char* why = std::strerror(out.error);
    static constexpr struct {
        pc::CommitStep step;
        const char* before;
        const char* after;
    } kWhat[] = {
        {pc::CommitStep::Create, "cannot create a new file beside ", ""},
        {pc::CommitStep::Write, "writing the new ", " failed"},
        {pc::CommitStep::Rename, "putting the new ", " in place failed"},
        {pc::CommitStep::InPlace, "writing ", " in place failed"},
    };
    std::string what = "writing " + name + " failed";
    for (const auto& w : kWhat)
        if (w.step == out.step) what = w.before + name + w.after;
    // A failure while writing in place can come after some bytes have landed, so `left` would
    // promise too much for that step.
    error = what + " (" + why + "); " +
            (out.step == pc::CommitStep::InPlace ? path + " may now be partly written" : left);
    return MenuWrite::Failed;
}
