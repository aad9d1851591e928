// The command processor's standard streams: its own output and messages,
// redirection of standard input and output to DOS files and devices for one
// command, and the temporary files that carry a pipe. Redirection is done on
// the host descriptors 0 and 1 themselves, as DOS changes the handles of the
// process, so internal commands, batch files and started programs all see it
// alike. Which files a line names is command_line.cpp's.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace command {

// Writes all of the text to descriptor 1 (output) or 2 (messages). A reader
// that went away loses the rest; that is the reader's choice. Lines end in
// "\n"; while the output is a file that a redirection opened, write_output
// ends them in CR LF, as DOS text files have them. The processor's own
// streams, the terminal and pipes keep the host's line end: a terminal
// or a host program reading a pipe wants no CR.
void write_output(std::string_view text);
void write_error(std::string_view text);

// True when the name is one of DOS's reserved device names (NUL, CON, PRN,
// ...), in any directory and with any extension, as DOS finds them.
bool is_dos_device(std::string_view dos_name);
// Which device such a name is ("NUL", "CON", "COM1", ...); empty when none.
std::string_view dos_device_name(std::string_view dos_name);

// A host descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

enum class RedirectKind { Input, Output, Append };

// Opens what a redirection names: a DOS file (through the DOS view of the
// host), or one of DOS's devices by its reserved name in any directory and
// with any extension (NUL, CON; the printer and serial devices carry no
// data on this PC and fail with DOS's "Write fault error writing device
// PRN" or "Read fault error reading device AUX"). `>>` onto a file that ends in a Ctrl-Z
// byte drops that byte first, as DOS does, so that what is added is not
// hidden behind the end mark. The error is the message to show.
std::variant<UniqueFd, std::string> open_redirection(std::string_view dos_name, RedirectKind kind);

// A temporary file for one pipe: unlinked at once, gone when closed.
UniqueFd make_pipe_file();

// Puts in_fd and out_fd (each -1 to leave the stream as it is) onto
// descriptors 0 and 1 for its lifetime, and the previous ones back after.
// named_output: out_fd is what a redirection named (not a pipe), so a
// regular file there receives DOS text from write_output.
class ScopedRedirection {
public:
    ScopedRedirection(int in_fd, int out_fd, bool named_output = false);
    ~ScopedRedirection();
    ScopedRedirection(const ScopedRedirection&) = delete;
    ScopedRedirection& operator=(const ScopedRedirection&) = delete;

private:
    struct Saved {
        bool active = false;
        int saved = -1;  // -1 when the descriptor was closed before
    };
    static Saved swap_in(int target, int fd);
    static void put_back(int target, const Saved& s);
    Saved in_{};
    Saved out_{};
    bool saved_dos_text_ = false;
};

}  // namespace command
