// A curses screen for a named terminfo entry that draws into /dev/null, for
// tests of the terminal backend's lookups that need ncurses started (key
// codes of a terminal, colour pairs) but no real terminal.
#pragma once

#define NCURSES_WIDECHAR 1
#define NCURSES_NOMACROS
#include <curses.h>

#include <cstdio>

namespace pc::testing {

class TerminfoScreen {
public:
    explicit TerminfoScreen(const char* terminal)
        : out_(std::fopen("/dev/null", "w")), in_(std::fopen("/dev/null", "r")) {
        if (out_ != nullptr && in_ != nullptr) screen_ = newterm(terminal, out_, in_);
        // As the backend has it: keypad mode is when ncurses numbers the
        // terminal's extended keys.
        if (screen_ != nullptr) keypad(stdscr, TRUE);
    }
    ~TerminfoScreen() {
        if (screen_ != nullptr) {
            endwin();
            delscreen(screen_);
        }
        if (out_ != nullptr) std::fclose(out_);
        if (in_ != nullptr) std::fclose(in_);
    }
    TerminfoScreen(const TerminfoScreen&) = delete;
    TerminfoScreen& operator=(const TerminfoScreen&) = delete;

    bool started() const { return screen_ != nullptr; }

private:
    std::FILE* out_;
    std::FILE* in_;
    SCREEN* screen_ = nullptr;
};

}  // namespace pc::testing
