// The machine: boots machine memory for a profile (interrupt vector table,
// BIOS data area, ROM model byte, video memory), owns the backend, and keeps
// the BIOS tick count in step with the backend's clock.
#pragma once

#include <memory>

#include "pc/backend.h"
#include "pc/machine_profile.h"

namespace pc {

// Maps fresh machine memory, fills it for the profile and installs the backend.
void boot(const MachineProfile& profile, std::unique_ptr<Backend> backend);
// Fills machine memory that is already mapped (the session's new file) for
// the profile and installs the backend.
void boot_mapped(const MachineProfile& profile, std::unique_ptr<Backend> backend);
// Inside a machine session: the memory is mapped and was booted by the
// session's first program; only this process's own service state (ports,
// mouse driver, keyboard polls) starts afresh, and the backend is installed.
// Nothing in machine memory is touched: the drive and directory, the arena,
// the keyboard buffer and the vectors are what the last program left.
void attach(const MachineProfile& profile, std::unique_ptr<Backend> backend);
// Hands the terminal back and unmaps machine memory.
void shutdown();
bool booted();

const MachineProfile& profile();
Backend& backend();

// Copies the backend's clock into the BIOS tick count (0040:006C), setting the
// midnight flag when the day rolled over since the last copy.
void sync_clock();

// The CPU halts until the next timer tick: the display is brought up to date
// first, then the clock advances.
void wait_for_interrupt();

// Ends the program: the display is brought up to date and the backend hands
// the terminal back. Scripted runs unwind to the test with the status.
[[noreturn]] void exit_program(int status);

}  // namespace pc
