// The session's command processor; see session_commands.h. One Processor
// for the whole session, so ECHO and EXIT carry from line to line as at a
// DOS prompt; running a line is command_processor.cpp's.
#include "command/session_commands.h"

#include "command/command_processor.h"

namespace command {

int run_session_commands(int first_status) {
    Processor processor;
    // The first command was a program: its status is ERRORLEVEL too.
    processor.status = first_status;
    processor.errorlevel = first_status;
    return run_keyboard_lines(processor);
}

}  // namespace command
