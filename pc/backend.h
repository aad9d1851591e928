// The interface between the emulated PC and the world: the terminal backend
// (terminal_backend.cpp) for real use, the scripted backend
// (scripted_backend.cpp) for tests. The machine (machine.cpp) owns exactly one.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

class Backend {
public:
    virtual ~Backend() = default;

    // Bring what the user sees up to date with video memory and the cursor.
    // Called at every keyboard poll, before every wait, before a child process
    // starts and at exit; a call that finds nothing changed must be cheap.
    virtual void present() = 0;

    // A keyboard poll found the BIOS buffer empty: wait until the next timer
    // tick or until input arrives (terminal), or take the next script step.
    // may_wait is false for the first empty polls after one that found a key
    // (the end of a loop draining type-ahead, a flush of the keys): the
    // program has not been seen waiting yet, so a real backend only looks for
    // input and returns, and the screen drawn next is not held back by a tick.
    virtual void keyboard_idle(bool may_wait) = 0;

    // The same, when the program has nothing to do until the tick count
    // reaches `until_tick` (0 .. 1573039, past midnight when smaller than
    // now), or with none until input comes: it is blocked in INT 16h
    // function 00h, or it said so of its idle work (keyboard_idle_until in
    // services.h). A real backend sleeps until then or until input arrives,
    // never less than to the next tick, so that no answer can make it spin.
    // The default is keyboard_idle(true): one tick, or one script step.
    virtual void keyboard_wait(std::optional<std::uint32_t> until_tick) {
        static_cast<void>(until_tick);
        keyboard_idle(true);
    }

    // The CPU waits for the next timer tick (a wait on the tick count).
    virtual void halt() = 0;

    // Move host input that is already waiting into the machine; never blocks.
    virtual void poll_input() = 0;

    // Timer ticks since midnight, 0 .. 1573039.
    virtual std::uint32_t ticks_since_midnight() = 0;

    // The speaker: a tone of the given frequency, or silence for 0.
    virtual void speaker(std::uint32_t frequency_hz) = 0;

    // A child process is about to use the terminal: show what is drawn, then
    // leave the terminal as the shell left it (the terminal backend's cooked
    // modes, mouse tracking off, cursor shown). Called only by dos_exec.
    virtual void release_terminal() = 0;
    // The child has ended: take the terminal again and, since the child drew
    // whatever it liked, repaint it whole. A call without a release before
    // it does nothing.
    virtual void reclaim_terminal() = 0;
    // A full-screen child has ended by a signal (dos_exec.h's
    // give_back_full_screen): what it turned on and could not turn off is
    // turned off (the alternate screen, a hidden cursor, mouse reports,
    // bracketed paste, modified key reports), so that what this program
    // writes next is read on the screen the child found. A backend that
    // repaints the whole screen itself after a child needs nothing more.
    virtual void give_back_full_screen() {}

    // End the program with an exit status (0..255) after handing the terminal back.
    [[noreturn]] virtual void exit_program(int status) = 0;
};

}  // namespace pc
