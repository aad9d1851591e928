// Interpreting batch files: reading them line by line as DOS does (open,
// read on from the last line's end, close), %0-%9 and %NAME% expansion, the
// echo of each line, CALL's return, a plain batch name replacing the
// running batch file, and the labels that GOTO looks for. Running each line
// is command_processor.cpp's; GOTO itself is batch_commands.cpp's.
//
// Lines end at CR LF, LF or CR. A Ctrl-Z byte (1Ah) ends the file: what
// follows it is never read. The last line of a file, the one that only the
// end of the file (or the Ctrl-Z) follows, ends the batch file before it
// runs, as in DOS: that is how a batch file's last line can start a program
// that rewrites the file (the menu writes the next Batch selection's file
// while the launcher started from the last line runs) without the old one
// reading on into the new.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "command/command_processor.h"
#include "command/console_input.h"
#include "command/prompt.h"
#include "command/standard_streams.h"
#include "pc/dos_environment.h"
#include "pc/dos_filesystem.h"

namespace command {
namespace {

constexpr int kEndOfFileMark = 0x1A;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct BatchLine {
    enum class Kind { Line, End, Missing, TooLong } kind = Kind::End;
    std::string text;
    bool last = false;  // nothing but the end of the file follows
};

// Reads the line that starts where the stream stands, and leaves the stream
// right after it (a Ctrl-Z stays unread, so every later read ends there too).
BatchLine next_line(std::FILE* f) {
    BatchLine line;
    bool terminated = false;
    bool too_long = false;
    int c = 0;
    while ((c = std::getc(f)) != EOF && c != kEndOfFileMark) {
        if (c == '\n') {
            terminated = true;
            break;
        }
        if (c == '\r') {
            const int next = std::getc(f);
            if (next != '\n' && next != EOF) std::ungetc(next, f);
            terminated = true;
            break;
        }
        if (line.text.size() < kMaxLineLength)
            line.text += static_cast<char>(c);
        else
            too_long = true;
    }
    if (c == kEndOfFileMark) std::ungetc(c, f);
    if (!terminated && line.text.empty() && !too_long) return line;  // End
    line.last = !terminated;
    if (terminated) {
        const int next = std::getc(f);
        line.last = next == EOF || next == kEndOfFileMark;
        if (next != EOF) std::ungetc(next, f);
    }
    line.kind = too_long ? BatchLine::Kind::TooLong : BatchLine::Kind::Line;
    return line;
}

std::uint64_t position(std::FILE* f) {
    const off_t at = ::ftello(f);
    return at < 0 ? UINT64_MAX : static_cast<std::uint64_t>(at);
}

bool seek_to(std::FILE* f, std::uint64_t offset) {
    return offset <= static_cast<std::uint64_t>(INT64_MAX) && ::fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

BatchLine read_batch_line(BatchFile& b) {
    File f(pc::dos_fopen(b.dos_path, "rb"));
    if (!f) {
        BatchLine missing;
        missing.kind = BatchLine::Kind::Missing;
        return missing;
    }
    if (!seek_to(f.get(), b.offset)) return BatchLine{};  // End
    BatchLine line = next_line(f.get());
    if (line.kind != BatchLine::Kind::End) b.offset = position(f.get());
    return line;
}

// A label's name: its first word (up to a blank or one of DOS's other
// separators), of which DOS heeds 8 characters, in any case.
std::string label_key(std::string_view text) {
    std::string key;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == ',' || c == ';' || c == '=' || key.size() == 8) break;
        key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return key;
}

// The name a line labels: a colon first (after blanks), then the name,
// blanks allowed between; none for any other line.
std::optional<std::string> labelled(std::string_view line) {
    const std::size_t colon = line.find_first_not_of(" \t");
    if (colon == std::string_view::npos || line[colon] != ':') return std::nullopt;
    line.remove_prefix(colon + 1);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    return label_key(line);
}

// A variable as %NAME% names it: the name as written, else in capitals,
// since SET stores names in capitals as DOS does.
std::string variable(const std::string& name) {
    if (auto v = pc::dos_getenv(name)) return *v;
    std::string upper = name;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (auto v = pc::dos_getenv(upper)) return *v;
    return {};
}

// %0-%9 are the batch file's parameters (missing ones are empty), %% is one
// percent sign, %NAME% the variable (empty when not set). A percent sign
// that opens none of these (the last one of a line, or one that no second
// one follows) is dropped, as DOS drops it: "50%" is "50". Returns false
// when the result would be longer than kMaxLineLength.
bool expand_batch_line(std::string_view text, const BatchFile& b, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '%') {
            out += c;
        } else if (i + 1 == text.size()) {
            // dropped
        } else if (text[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (text[i + 1] >= '0' && text[i + 1] <= '9') {
            const std::size_t n = static_cast<std::size_t>(text[i + 1] - '0');
            if (n < b.parameters.size()) out += b.parameters[n];
            ++i;
        } else {
            const std::size_t close = text.find('%', i + 1);
            if (close != std::string_view::npos) {
                out += variable(std::string(text.substr(i + 1, close - i - 1)));
                i = close;
            }
        }
        if (out.size() > kMaxLineLength) return false;
    }
    return true;
}

// A batch file started with none running begins with echo on; one that
// takes over from the last line of another keeps that one's echo.
void push_batch(Processor& p, BatchFile file, bool keep_echo = false) {
    if (p.batches.empty() && !keep_echo) p.batch_echo = true;
    p.batches.push_back(std::move(file));
}

}  // namespace

// DOS shows an echoed line as it shows a prompt: after a blank line.
std::string echoed_line(std::string_view line) { return "\n" + current_prompt() + std::string(line) + "\n"; }

bool shows_in_echo(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return false;
    return line[first] != '@' && line[first] != ':';
}

// The file is read from its start each time, as DOS searches it: a batch
// file that a program rewrote has its new labels.
std::optional<std::uint64_t> find_label(const BatchFile& file, std::string_view label) {
    const std::string key = label_key(label);
    if (key.empty()) return std::nullopt;
    File f(pc::dos_fopen(file.dos_path, "rb"));
    if (!f) return std::nullopt;
    for (BatchLine line = next_line(f.get()); line.kind != BatchLine::Kind::End; line = next_line(f.get()))
        if (line.kind == BatchLine::Kind::Line && labelled(line.text) == key) return position(f.get());
    return std::nullopt;
}

int start_batch_file(Processor& p, BatchFile file, BatchStart how, LineOrigin origin, bool redirected) {
    // A plain name on a batch line hands the rest of the run to the new file,
    // unless the line's streams are redirected: then the file must end while
    // the redirection is still in force, so it runs here as CALL runs it.
    if (how == BatchStart::Chain && !redirected) {
        if (origin == LineOrigin::Batch && !p.batches.empty()) {
            p.batches.back() = std::move(file);
            ++p.batch_transfers;
            return p.status;
        }
        if (origin == LineOrigin::LastBatchLine) {
            // The batch loop that ran the last line runs this one on.
            push_batch(p, std::move(file), true);
            ++p.batch_transfers;
            return p.status;
        }
    }
    if (p.batch_loops >= kMaxBatchDepth) {
        write_error("Batch files nested too deeply\n");
        return p.status = kStatusFailed;
    }
    const std::size_t floor = p.batches.size();
    push_batch(p, std::move(file));
    run_batch_files(p, floor);
    return p.status;
}

void run_batch_files(Processor& p, std::size_t floor) {
    // A loop of its own is a batch file's own lines, where FOR may stand
    // even when a FOR's command CALLed the file.
    struct Level {
        Processor& p;
        bool in_for;
        explicit Level(Processor& processor) : p(processor), in_for(processor.in_for) {
            ++p.batch_loops;
            p.in_for = false;
        }
        ~Level() {
            --p.batch_loops;
            p.in_for = in_for;
        }
    } level(p);
    while (!p.exit_requested && p.batches.size() > floor) {
        if (take_break()) {
            // Ctrl-C between lines ends every running batch file, as DOS
            // does once its "Terminate batch job" is answered yes.
            write_output("^C\n");
            p.batches.clear();
            break;
        }
        BatchLine line = read_batch_line(p.batches.back());
        if (line.kind == BatchLine::Kind::Missing) {
            write_error("Batch file missing\n");
            p.batches.pop_back();
            continue;
        }
        if (line.kind == BatchLine::Kind::End) {
            p.batches.pop_back();
            continue;
        }
        std::string expanded;
        const bool fits = line.kind == BatchLine::Kind::Line && expand_batch_line(line.text, p.batches.back(), expanded);
        const bool echo = p.batch_echo;
        LineOrigin origin = LineOrigin::Batch;
        std::optional<BatchFile> ended;
        if (line.last) {
            ended = std::move(p.batches.back());
            p.batches.pop_back();
            origin = LineOrigin::LastBatchLine;
        }
        if (!fits) {
            write_error("Line too long\n");
            continue;
        }
        if (echo && shows_in_echo(expanded)) write_output(echoed_line(expanded));
        const BatchFile* outer_ending = p.ending_batch;
        if (ended) p.ending_batch = &*ended;
        run_line(p, expanded, origin);
        p.ending_batch = outer_ending;
    }
}

}  // namespace command
