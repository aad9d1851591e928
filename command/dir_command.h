// DIR and VOL, the internal commands that show a directory's entries and a
// drive's volume, as DOS 6.22's command processor shows them. The entries
// themselves are file_patterns.cpp's (list_directory), the drives and paths
// pc/dos_filesystem.cpp's, the volume's free space and serial number
// pc/int21_disk.cpp's; internal_commands.cpp's table names the handlers.
#pragma once

#include "command/internal_commands.h"

namespace command {

// DIR [drive:][path][name] [/P] [/W] [/A[[:]attributes]] [/O[[:]order]] [/S]
// [/B] [/L], with the switches of the DIRCMD variable taken first.
int dir_command(Processor& p, const CommandCall& call);

// VOL [drive:]
int vol_command(Processor& p, const CommandCall& call);

}  // namespace command
