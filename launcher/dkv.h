// dkv, the launcher, as a program: its options, the machine session and the
// launcher's loop (dkv.cpp). Its main is programs/programs_main.cpp's, which
// runs it when the program is started by any name but those of the other
// programs that share its file.
#pragma once

// Ends the process, with the launcher's exit status; returns only for
// --help, --version or a wrong option, with the status to end with.
int dkv_main(int argc, char** argv);
