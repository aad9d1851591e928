// The internal commands about the machine rather than files: BREAK and
// VERIFY (DOS's flags, kept by pc/int21_dos.cpp), CTTY (which device is
// the processor's console), and LH / LOADHIGH (a program loaded "high",
// which here is simply run). internal_commands.cpp's table names them.
#pragma once

#include "command/command_processor.h"
#include "command/internal_commands.h"

namespace command {

int break_command(Processor& p, const CommandCall& call);
int verify_command(Processor& p, const CommandCall& call);
int ctty_command(Processor& p, const CommandCall& call);
int loadhigh_command(Processor& p, const CommandCall& call);

// CTTY NUL puts NUL in place of the standard streams (input, output and
// messages: the processor's and those of what it runs); CTTY CON gives each
// back that is still NUL. A stream something else holds by then (a
// redirection that a batch file's CTTY NUL ran inside, and which has put
// its own stream back since) stays taken until it is NUL again.
//
// A processor that is left on NUL could never read a line again: DOS's
// would hang the PC, and ours would read the end of its input and end. So
// the prompt takes the console back before it asks for a line (the typed
// line and the batch files it started have run by then), and a secondary
// processor gives its parent's console back when it ends: a CTTY NUL lasts
// at most until the prompt asks again. This releases every stream still
// taken, giving back those that are NUL and leaving the others as they are.
void release_console(Processor& p);

}  // namespace command
