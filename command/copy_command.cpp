// COPY [/A|/B] source [/A|/B] [+ source [/A|/B] [+ ...]] [destination
// [/A|/B]] [/V] [/Y|/-Y], as DOS copies: one file or each file of a
// wildcard or a directory, into a file, a directory, a wildcard name or a
// device; or several sources joined into one (with '+', or a wildcard into
// one file), where each source is text up to its first Ctrl-Z and the
// destination ends in one. See file_commands.h.
//
// A file is never written in place: the copy goes to a hidden file beside
// the destination, which takes the destination's name only once every byte
// was written and closed, so a full disk leaves the old file as it was, is
// told, and stops the command. The new file keeps the old one's permission
// bits; other hard links to the old file keep the old bytes. What a COPY
// killed halfway leaves is removed by a later one (pc::remove_abandoned).
//
// The console: CON as a source is the processor's standard input (the
// keyboard while it is the terminal; a file or a pipe otherwise, so that
// COPY CON can be fed), read up to a Ctrl-Z, with its line ends made DOS's
// CR LF. At a terminal, Ctrl-Z then Enter ends it as in DOS (the terminal's
// suspend key is off while it reads), and so does the end of the input.
// CON as a destination is the standard output. The other devices are what
// open_redirection makes of them.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "command/console_input.h"
#include "command/file_command_support.h"
#include "command/file_commands.h"
#include "command/file_patterns.h"
#include "command/standard_streams.h"
#include "pc/dos_environment.h"
#include "pc/dos_filesystem.h"
#include "pc/locked_file.h"

namespace command {
namespace {

// The hidden name a copy is written under beside its destination.
constexpr std::string_view kTemporaryPrefix = ".copy-";

constexpr char kCtrlZ = 0x1A;

bool is_console(std::string_view name) {
    std::string base(name.substr(pattern_directory(name).size()));
    base = base.substr(0, base.find('.'));
    return dos_name(base) == "CON";
}

// ---- the command line ------------------------------------------------------------

// How a file is read or written: Ascii stops reading at the first Ctrl-Z and
// writes one at the end; Binary takes every byte. Unset takes the default:
// Ascii when sources are joined, else Binary.
enum class Mode : std::uint8_t { Unset, Ascii, Binary };

struct Operand {
    std::string name;  // quotes removed
    Mode mode = Mode::Unset;
};

struct CopyRequest {
    std::vector<Operand> sources;
    std::optional<Operand> destination;
    bool joined = false;           // a '+' joined sources
    std::optional<bool> confirm;   // /-Y or /Y
    Mode last_mode = Mode::Unset;  // the last /A or /B: a destination not named is written so
};

// The words of the tail: blanks and '+' (outside quotes) part them, and
// each '+' is a word of its own. Quotes stay in the words.
std::vector<std::string> copy_words(std::string_view rest) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    const auto end_word = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (const char c : rest) {
        if (c == '"') quoted = !quoted;
        if (!quoted && (c == ' ' || c == '\t' || c == '+')) {
            end_word();
            if (c == '+') words.emplace_back("+");
            continue;
        }
        word += c;
    }
    end_word();
    return words;
}

// A switch /A or /B after a name is that name's and the following ones';
// before any name, every name's until another says otherwise.
std::variant<CopyRequest, std::string> parse_copy(std::string_view rest) {
    CopyRequest request;
    Mode mode = Mode::Unset;
    // The name just before, which a /A or /B also sets: a source's index,
    // or the destination (kDestination); kNone after a '+'.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    constexpr std::size_t kDestination = kNone - 1;
    std::size_t last = kNone;
    bool plus_pending = false;
    for (const std::string& word : copy_words(rest)) {
        if (word == "+") {
            plus_pending = true;
            request.joined = true;
            last = kNone;
            continue;
        }
        // "COPY /B NAME+,," is DOS's way to give a file the time of now:
        // the commas stand for no source, and NAME is appended to itself.
        if (word.find_first_not_of(',') == std::string::npos) continue;
        if (word.front() == '/') {
            for (const std::string& s : switches_of(word)) {
                if (s == "A" || s == "B") {
                    mode = s == "A" ? Mode::Ascii : Mode::Binary;
                    if (last != kNone)
                        (last == kDestination ? *request.destination : request.sources[last]).mode = mode;
                } else if (s == "Y" || s == "-Y") {
                    request.confirm = s == "-Y";
                } else if (s != "V") {  // /V: the host checks its writes
                    return "Invalid switch - /" + s;
                }
            }
            continue;
        }
        Operand operand{pc::unquoted(word), mode};
        if (request.sources.empty() || plus_pending) {
            request.sources.push_back(std::move(operand));
            last = request.sources.size() - 1;
        } else if (!request.destination) {
            request.destination = std::move(operand);
            last = kDestination;
        } else {
            return "Too many parameters - " + operand.name;
        }
        plus_pending = false;
    }
    if (request.sources.empty()) return std::string("Required parameter missing");
    request.last_mode = mode;
    return request;
}

// Whether COPY asks before it replaces a file: at the prompt it does, in a
// batch file not; COPYCMD's /Y or /-Y changes that, and the command's own
// switch wins over both.
bool asks_before_overwriting(const Processor& p, const CommandCall& call, const CopyRequest& request) {
    if (request.confirm) return *request.confirm;
    bool confirm = call.origin == LineOrigin::Typed && p.batches.empty();
    if (const auto copycmd = pc::dos_getenv("COPYCMD")) {
        for (const std::string& s : split_command_words(*copycmd).switches) {
            if (s == "Y") confirm = false;
            if (s == "-Y") confirm = true;
        }
    }
    return confirm;
}

// ---- what is read -----------------------------------------------------------------

struct Piece {
    std::string shown;      // as listed
    std::string host;       // empty for a device
    std::string host_name;  // the host's spelling, or the device's name
    bool device = false;
    Mode mode = Mode::Unset;
};

struct Expansion {
    std::vector<Piece> pieces;
    bool from_pattern = false;  // a wildcard or a directory: each name is listed
};

// The pieces an operand stands for; a name that stands for nothing is
// reported ("File not found - X") and adds none.
Expansion expand(const Operand& operand, bool& failed) {
    Expansion e;
    if (is_dos_device(operand.name)) {
        e.pieces.push_back(Piece{dos_name(operand.name), "", dos_name(operand.name), true, operand.mode});
        return e;
    }
    const std::string pattern =
        !has_wildcards(operand.name) && names_directory(operand.name) ? all_files_in(operand.name) : operand.name;
    e.from_pattern = has_wildcards(pattern);
    for (const FoundFile& f : find_files(pattern).files)
        e.pieces.push_back(Piece{f.shown, f.host, f.host_name, false, operand.mode});
    if (e.pieces.empty()) {
        write_error("File not found - " + operand.name + "\n");
        failed = true;
    }
    return e;
}

// ---- where it goes ---------------------------------------------------------------

enum class DestinationKind : std::uint8_t { Directory, Pattern, File, Device };

struct Destination {
    DestinationKind kind = DestinationKind::Directory;
    std::string name;  // Directory: the directory as typed with a separator ("" is the current one)
    Mode mode = Mode::Unset;
};

std::variant<Destination, std::string> classify_destination(const std::optional<Operand>& operand, Mode last_mode) {
    if (!operand) return Destination{DestinationKind::Directory, "", last_mode};
    const std::string& name = operand->name;
    if (is_dos_device(name)) return Destination{DestinationKind::Device, name, operand->mode};
    const pc::ResolvedPath resolved = pc::resolve_dos_path(name);
    if (auto problem = drive_problem(resolved)) return *problem;
    const bool drive_only = name.size() == 2 && name[1] == ':';
    if (drive_only || names_directory(name)) {
        std::string directory = name;
        if (!drive_only && !directory.ends_with('\\') && !directory.ends_with('/')) directory += '\\';
        return Destination{DestinationKind::Directory, directory, operand->mode};
    }
    // A directory that is not there. DOS's message for it here is not sure
    // to be this one; it is the one CD gives (chosen).
    constexpr std::string_view kInvalidDirectory = "Invalid directory";
    const std::string_view directory = pattern_directory(name);
    if (directory.size() == name.size() || (!directory.empty() && !names_directory(std::string(directory) + ".")))
        return std::string(kInvalidDirectory);
    return Destination{has_wildcards(name) ? DestinationKind::Pattern : DestinationKind::File, name, operand->mode};
}

struct Target {
    std::string dos;  // full, as the DOS view resolved it
    std::string host;
    bool found = false;
    bool device = false;
    std::string device_name;
};

Target target_for(const Destination& d, const Piece& piece) {
    std::string name;
    switch (d.kind) {
        case DestinationKind::Directory:
            name = d.name + piece.host_name;
            break;
        case DestinationKind::Pattern:
            name = std::string(pattern_directory(d.name)) +
                   wildcard_name(std::string_view(d.name).substr(pattern_directory(d.name).size()), piece.host_name);
            break;
        case DestinationKind::File:
        case DestinationKind::Device:
            name = d.name;
            break;
    }
    Target t;
    if (is_dos_device(name)) {
        t.device = true;
        t.device_name = name;
        t.dos = dos_name(name);
        return t;
    }
    const pc::ResolvedPath resolved = pc::resolve_dos_path(name);
    t.dos = resolved.dos;
    t.host = resolved.host;
    t.found = resolved.found;
    return t;
}

// ---- reading and writing --------------------------------------------------------

std::string drive_of(const Target& t) { return t.dos.empty() ? "" : t.dos.substr(0, 1); }

// A failed write, as DOS tells it.
std::string write_failure(int error, const Target& t) {
    if (error == ENOSPC || error == EDQUOT || error == EFBIG) return "Insufficient disk space";
    if (error == EACCES || error == EPERM || error == EROFS) return "Access denied";
    if (t.device) return "Write fault error writing device " + t.dos;
    return "Write fault error writing drive " + drive_of(t);
}

// Where the bytes go: the hidden file that becomes the destination, or a
// device's descriptor.
class Sink {
public:
    // The message when it cannot be opened.
    std::optional<std::string> open(const Target& t) {
        target_ = t;
        if (t.device) {
            if (is_console(t.device_name)) {
                fd_ = STDOUT_FILENO;
                return std::nullopt;
            }
            auto opened = open_redirection(t.device_name, RedirectKind::Output);
            if (auto* message = std::get_if<std::string>(&opened)) return *message;
            owned_ = std::move(std::get<UniqueFd>(opened));
            fd_ = owned_.get();
            return std::nullopt;
        }
        // An existing destination that is a link: the file it points to is
        // the one replaced, and the link stays.
        final_host_ = t.host;
        if (t.found) {
            if (char* real = ::realpath(t.host.c_str(), nullptr)) {
                final_host_ = real;
                std::free(real);
            }
        }
        // The copy is written under a lock, so that a COPY killed halfway
        // leaves a file that the next COPY into this directory knows for
        // abandoned and removes.
        const std::string directory = host_directory_of(final_host_);
        pc::remove_abandoned(directory, kTemporaryPrefix);
        temp_ = directory + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
        const int fd = ::mkostemp(temp_.data(), O_CLOEXEC);
        if (fd < 0) {
            temp_.clear();
            return errno == ENOSPC || errno == EDQUOT ? "Insufficient disk space" : "File creation error";
        }
        pc::mark_in_use(fd);
        owned_ = UniqueFd(fd);
        fd_ = fd;
        struct stat st {};
        mode_t mode = 0;
        if (t.found && ::stat(final_host_.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd, mode);
        return std::nullopt;
    }

    ~Sink() {
        if (!temp_.empty()) ::unlink(temp_.c_str());
    }

    bool is_device() const { return target_.device; }

    std::optional<std::string> write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return write_failure(n < 0 ? errno : ENOSPC, target_);
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return std::nullopt;
    }

    // Gives the destination its bytes: the times of `times_from` when one is
    // given (DOS keeps a copied file's date and time), then the name.
    std::optional<std::string> finish(const std::string* times_from) {
        if (target_.device) return std::nullopt;
        struct stat st {};
        if (times_from != nullptr && ::stat(times_from->c_str(), &st) == 0) {
            const std::array<timespec, 2> times = {st.st_atim, st.st_mtim};
            ::futimens(fd_, times.data());
        }
        const int fd = owned_.release();
        if (::close(fd) != 0) return write_failure(errno, target_);
        if (::rename(temp_.c_str(), final_host_.c_str()) != 0) return write_failure(errno, target_);
        temp_.clear();
        return std::nullopt;
    }

private:
    Target target_;
    UniqueFd owned_;
    int fd_ = -1;
    std::string temp_;
    std::string final_host_;
};

// The terminal's suspend key off while COPY CON reads from it, so that
// Ctrl-Z arrives as the byte that ends the text.
void suspend_key_off(termios& t) { t.c_cc[VSUSP] = _POSIX_VDISABLE; }

// The console's text up to its Ctrl-Z or the end of the input, one byte at
// a time so that nothing after it is taken from what the processor reads
// next.
std::optional<std::string> copy_console(Sink& sink) {
    const TerminalModeScope mode(STDIN_FILENO, suspend_key_off);
    std::string text;
    char c = 0;
    char previous = 0;
    while (true) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == kCtrlZ) break;
        if (c == '\n' && previous != '\r') text += '\r';
        text += c;
        previous = c;
    }
    return sink.write(text);
}

// Copies a file or a device (other than the console) into the sink: all
// of it, or up to its first Ctrl-Z. A device is always read as text.
std::optional<std::string> copy_piece(const Piece& piece, bool ascii, Sink& sink) {
    if (piece.device && is_console(piece.host_name)) return copy_console(sink);
    UniqueFd in;
    if (piece.device) {
        auto opened = open_redirection(piece.host_name, RedirectKind::Input);
        if (auto* message = std::get_if<std::string>(&opened)) return *message;
        in = std::move(std::get<UniqueFd>(opened));
        ascii = true;
    } else {
        in = UniqueFd(::open(piece.host.c_str(), O_RDONLY | O_CLOEXEC));
        if (!in) return "File not found - " + piece.shown;
    }
    std::array<char, 65536> buffer;
    while (true) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "Read fault error reading " + piece.shown;
        if (n == 0) return std::nullopt;
        std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
        const std::size_t end = ascii ? bytes.find(kCtrlZ) : std::string_view::npos;
        if (auto failure = sink.write(bytes.substr(0, end))) return failure;
        if (end != std::string_view::npos) return std::nullopt;
    }
}

Mode resolved(Mode mode, bool joined) {
    if (mode != Mode::Unset) return mode;
    return joined ? Mode::Ascii : Mode::Binary;
}

// ---- the command --------------------------------------------------------------

struct CopyRun {
    bool confirm = true;
    int copied = 0;
    bool failed = false;
    bool stopped = false;  // a write failed: nothing more is tried
};

// The question before a file is replaced; false when it is to stay.
bool may_replace(CopyRun& run, const Target& target) {
    if (!run.confirm || target.device || !target.found) return true;
    const Answer a = ask_key("Overwrite " + dos_name(target.dos) + " (Yes/No/All)?", true);
    if (a == Answer::All) run.confirm = false;
    return a != Answer::No;
}

bool refuse(CopyRun& run, std::string_view message, bool stop = false) {
    write_error(std::string(message) + "\n");
    run.failed = true;
    run.stopped = run.stopped || stop;
    return false;
}

// Writes the pieces, in order, into the target. `times_from`: the source
// whose date and time the copy keeps.
bool write_target(CopyRun& run, const Target& target, const std::vector<const Piece*>& pieces, bool joined,
                  Mode destination_mode, const std::string* times_from) {
    if (target.found && is_read_only(target.host)) return refuse(run, "Access denied");
    Sink sink;
    if (auto problem = sink.open(target)) return refuse(run, *problem, true);
    for (const Piece* piece : pieces) {
        if (auto problem = copy_piece(*piece, resolved(piece->mode, joined) == Mode::Ascii, sink))
            return refuse(run, *problem, true);
    }
    if (resolved(destination_mode, joined) == Mode::Ascii && !sink.is_device()) {
        if (auto problem = sink.write(std::string(1, kCtrlZ))) return refuse(run, *problem, true);
    }
    if (auto problem = sink.finish(times_from)) return refuse(run, *problem, true);
    ++run.copied;
    return true;
}

// One source, each of its files copied on its own.
void copy_each(CopyRun& run, const Expansion& source, const Destination& destination) {
    for (const Piece& piece : source.pieces) {
        if (run.stopped) return;
        if (source.from_pattern) write_output(piece.shown + "\n");
        const Target target = target_for(destination, piece);
        if (!piece.device && target.found && same_file(piece.host, target.host)) {
            refuse(run, "File cannot be copied onto itself");
            continue;
        }
        if (!may_replace(run, target)) continue;
        write_target(run, target, {&piece}, false, destination.mode, piece.device ? nullptr : &piece.host);
    }
}

// Every file of every source into one destination: the first file's name
// when none is given, which then is appended to. A later source that is the
// destination would be read after it was emptied, so, as DOS says, its
// content is lost.
void copy_joined(CopyRun& run, const std::vector<Expansion>& sources, const Destination& destination) {
    std::vector<const Piece*> pieces;
    for (const Expansion& e : sources)
        for (const Piece& p : e.pieces) pieces.push_back(&p);
    if (pieces.empty()) return;
    const Target target = target_for(destination, *pieces.front());
    const bool appending =
        !target.device && !pieces.front()->device && target.found && same_file(pieces.front()->host, target.host);
    if (!appending && !may_replace(run, target)) return;
    std::vector<const Piece*> kept;
    for (const Piece* piece : pieces) {
        write_output(piece->shown + "\n");
        if (piece != pieces.front() && !piece->device && target.found && same_file(piece->host, target.host)) {
            write_error("Content of destination lost before copy\n");
            continue;
        }
        kept.push_back(piece);
    }
    write_target(run, target, kept, true, destination.mode, nullptr);
}

}  // namespace

int copy_command(Processor& p, const CommandCall& call) {
    auto parsed = parse_copy(call.rest);
    if (auto* message = std::get_if<std::string>(&parsed)) return report_failure(*message);
    const CopyRequest& request = std::get<CopyRequest>(parsed);
    for (const Operand& source : request.sources)
        if (auto problem = drive_problem(pc::resolve_dos_path(source.name))) return report_failure(*problem);
    auto classified = classify_destination(request.destination, request.last_mode);
    if (auto* message = std::get_if<std::string>(&classified)) return report_failure(*message);
    const Destination& destination = std::get<Destination>(classified);

    CopyRun run;
    run.confirm = asks_before_overwriting(p, call, request);
    std::vector<Expansion> sources;
    for (const Operand& source : request.sources) sources.push_back(expand(source, run.failed));
    // A wildcard into one file joins the files, as DOS does.
    const bool joined = request.joined || (sources.front().from_pattern && destination.kind == DestinationKind::File);
    if (joined)
        copy_joined(run, sources, destination);
    else
        copy_each(run, sources.front(), destination);
    char count[48];
    std::snprintf(count, sizeof count, "%9d file(s) copied\n", run.copied);
    write_output(count);
    return run.failed ? kStatusFailed : kStatusOk;
}

}  // namespace command
