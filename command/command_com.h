// command.com, the command processor, as a program: /C and a line, or the
// interactive prompt (command_main.cpp). Its main is
// programs/programs_main.cpp's, which runs it when the program is started by
// the name command.com.
#pragma once

// The status to end with (a line's program may also have taken this
// process's place).
int command_com_main(int argc, char** argv);
