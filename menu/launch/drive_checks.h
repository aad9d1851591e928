// Drive checks before a run: check_drive asks DOS for a drive's current
// directory under the program's own critical-error handler, so a drive that
// is not ready or not formatted gives a clear message box instead of DOS's
// question. Drive numbers: 1 for A, 2 for B, ... The INT 24h path itself
// (the registers DOS hands a handler, DOS's default answer, which host
// drives fail how) is the PC layer's, pc/int24_critical.h.
#pragma once

#include "pc/int24_critical.h"

// 0 when the drive answered, -1 otherwise (after a box for the known
// critical errors).
int check_drive(int drive);
// DOS get current directory of the drive into buffer (64 bytes); the failure
// code: 0, 80h + critical-error code, the DOS error code, or 63h.
int get_drive_directory(int drive, char* buffer);
// 0: save the INT 24h vector and install critical_error_handler; any other
// mode: put the saved vector back.
void trap_critical_errors(int mode);
// Entered by DOS as the INT 24h handler while trap_critical_errors has it
// installed: a disk error fails the program's INT 21h call with carry and
// AX = 80h + the error code; any other error goes on to the previous handler.
pc::CriticalAction critical_error_handler(pc::CriticalErrorFrame& frame);
// Forgets the saved vector, as before start-up; the vector table itself is
// the machine's. For tests.
void reset_drive_checks();
