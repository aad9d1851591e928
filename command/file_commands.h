// The internal commands that work on files and directories: COPY (its own
// file, copy_command.cpp), DEL and ERASE, REN and RENAME, MD and MKDIR, RD
// and RMDIR, as DOS has them, over the DOS view. Their table entries are
// internal_commands.cpp's; what they share is file_command_support.h's.
#pragma once

#include "command/internal_commands.h"

namespace command {

int copy_command(Processor& p, const CommandCall& call);
int del_command(Processor& p, const CommandCall& call);
int ren_command(Processor& p, const CommandCall& call);
int md_command(Processor& p, const CommandCall& call);
int rd_command(Processor& p, const CommandCall& call);

}  // namespace command
