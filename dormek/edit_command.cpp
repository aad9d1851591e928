// dormek edit; see edit_command.h.
#include "dormek/edit_command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dormek/host_file_io.h"
#include "dormek/menu_binary.h"
#include "dormek/menu_text_reader.h"
#include "dormek/menu_text_writer.h"
#include "menu/data/menu_file_content.h"

namespace {

// The temporary file's name where a signal handler can reach it without
// allocating.
char g_temporary[4096];
volatile std::sig_atomic_t g_temporary_exists = 0;

// The signals that end the command. The file goes first; then the signal
// ends the command as it would have, so whoever started it sees how.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

extern "C" void remove_temporary_and_end(int signal_number) {
    if (g_temporary_exists != 0) ::unlink(g_temporary);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// The handlers above for as long as the command runs.
class EndingSignals {
public:
    EndingSignals() {
        struct sigaction action {};
        action.sa_handler = remove_temporary_and_end;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &action, &previous_[i]);
    }
    ~EndingSignals() {
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
    EndingSignals(const EndingSignals&) = delete;
    EndingSignals& operator=(const EndingSignals&) = delete;

private:
    struct sigaction previous_[std::size(kEndingSignals)]{};
};

// The text in a file of its own, readable by its owner only (it holds the
// passwords), named *.toml so that editors know what it is; removed when
// the command ends.
class TemporaryText {
public:
    TemporaryText(const std::string& text, std::string& error) {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir != nullptr && dir[0] != '\0' ? dir : "/tmp") + "/dormek-XXXXXX.toml";
        if (pattern.size() >= sizeof g_temporary) {
            error = "the name of TMPDIR is too long";
            return;
        }
        const int fd = ::mkstemps(pattern.data(), 5);
        if (fd < 0) {
            error = std::strerror(errno);
            return;
        }
        std::memcpy(g_temporary, pattern.c_str(), pattern.size() + 1);
        g_temporary_exists = 1;
        path_ = pattern;
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = std::strerror(errno);
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
        ok_ = error.empty();
    }
    ~TemporaryText() {
        if (path_.empty()) return;
        g_temporary_exists = 0;
        ::unlink(path_.c_str());
    }
    TemporaryText(const TemporaryText&) = delete;
    TemporaryText& operator=(const TemporaryText&) = delete;

    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool ok_ = false;
};

std::string editor_command() {
    for (const char* name : {"VISUAL", "EDITOR"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0') return value;
    }
    return "vi";
}

// Runs the editor on `path` and waits for it, as system(3) would: the
// command ignores Ctrl-C and Ctrl-\ meanwhile (the editor has them), and the
// editor starts with every signal as it should be. Returns the wait status,
// or -1 with errno set when it could not be started.
int run_editor(const std::string& editor, const std::string& path) {
    const std::string command = editor + " \"$1\"";
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const int s : kEndingSignals) ::signal(s, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), "sh", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = -1;
    if (pid > 0) {
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                status = -1;
                break;
            }
        }
    }
    const int saved = errno;
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    errno = saved;
    return status;
}

std::string how_it_ended(int status) {
    if (status < 0) return "could not be started (" + std::string(std::strerror(errno)) + ")";
    if (WIFSIGNALED(status)) return "was ended by signal " + std::to_string(WTERMSIG(status));
    return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// Asks on `err`, answers from `in`: yes to edit again; no, or the end of the
// input, to give up. Anything else asks again.
bool edit_again(const CommandStreams& streams) {
    for (;;) {
        std::fputs("Edit again? (y/n) ", streams.err);
        std::fflush(streams.err);
        char line[64];
        if (std::fgets(line, sizeof line, streams.in) == nullptr) {
            std::fputc('\n', streams.err);
            return false;
        }
        const char answer = line[0];
        if (answer == 'y' || answer == 'Y') return true;
        if (answer == 'n' || answer == 'N') return false;
    }
}

void say(const CommandStreams& streams, const std::string& line) {
    std::fprintf(streams.err, "dormek: %s\n", line.c_str());
}

// What DAT holds now: its bytes, or none when there is no file.
struct MenuFileNow {
    bool exists = false;
    std::string bytes;
};

bool look_at(const std::string& dat, MenuFileNow& now, const CommandStreams& streams) {
    std::string error;
    switch (read_host_file(dat, now.bytes, error)) {
        case ReadResult::Read:
            now.exists = true;
            return true;
        case ReadResult::Missing:
            now = {};
            return true;
        case ReadResult::Failed:
            say(streams, "cannot read " + dat + " (" + error + ")");
            return false;
    }
    return false;
}

}  // namespace

int edit_command(const std::string& dat, const CommandStreams& streams, ReplacementSteps& steps) {
    MenuFileNow before;
    if (!look_at(dat, before, streams)) return 1;
    MenuDocument document;
    if (!before.exists) {
        // As crontab -e does for a user without a crontab: the text starts
        // as the menus of a new menu file (with a colour display's colours,
        // since no screen is known here), and saving it creates DAT.
        document.header = default_menu_header();
        document.menus = {default_main_menu(false)};
        say(streams, "there is no " + dat + " yet; editing the menus of a new one");
    } else if (read_menu_file(before.bytes, document) != 0) {
        say(streams, dat + " is no menu file: it is " + std::to_string(before.bytes.size()) +
                         " bytes long, shorter than a menu file's header");
        return 1;
    }
    const std::string exported = write_menu_text(document);

    const EndingSignals signals;
    std::string error;
    const TemporaryText temporary(exported, error);
    if (!temporary.ok()) {
        say(streams, "cannot write the text into a temporary file (" + error + "); " + dat + " was not touched");
        return 1;
    }
    const std::string editor = editor_command();
    const std::string unchanged = dat + (before.exists ? " was left as it was" : " was not created");
    for (;;) {
        const int status = run_editor(editor, temporary.path());
        if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            say(streams, "the editor (" + editor + ") " + how_it_ended(status) + "; " + unchanged);
            return 1;
        }
        std::string text;
        // The editor may have put a new file in the old one's place, so the
        // text is read by its name.
        if (read_host_file(temporary.path(), text, error) != ReadResult::Read) {
            say(streams, "cannot read the edited text back (" + (error.empty() ? "it is gone" : error) + ")");
            if (edit_again(streams)) continue;
            say(streams, unchanged);
            return 1;
        }
        if (text == exported) {
            say(streams, "no changes were made; " + unchanged);
            return 0;
        }
        std::vector<std::string> messages;
        if (read_menu_text(text, temporary.path(), document, messages) != 0) {
            for (const std::string& m : messages) std::fprintf(streams.err, "%s\n", m.c_str());
            if (edit_again(streams)) continue;
            say(streams, "nothing was written; " + unchanged);
            return 1;
        }
        // The menu program writes DAT whenever a menu changes in its setup;
        // a change made while the text was being edited is not written over
        // without asking: the store writes only while DAT, under its lock,
        // still holds what was read. Edited again, the text is written over
        // that change.
        const ExpectedFile expected{before.exists, before.bytes};
        const MenuWrite written = write_menu_file(dat, menu_file_bytes(document), steps, error, &expected);
        if (written == MenuWrite::Changed) {
            say(streams, dat +
                             " was changed by another program while its text was being edited; writing the text "
                             "now would undo that change. Edit again to write it all the same.");
            if (!look_at(dat, before, streams)) return 1;
            if (edit_again(streams)) continue;
            say(streams, "nothing was written");
            return 1;
        }
        if (written == MenuWrite::Failed) {
            say(streams, error);
            if (edit_again(streams)) continue;
            return 1;
        }
        say(streams, wrote_menus(document.menus.size(), dat));
        return 0;
    }
}
