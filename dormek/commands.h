// The four commands of dormek, each on the streams and host steps it is
// given (tests pass their own), each returning the exit status: 0 done (for
// check: nothing wrong, warnings aside), 1 a problem was found or a file could not be read
// or written, in which case DAT is as it was. dormek_main.cpp reads the
// command line; the work is menu_binary.h's, menu_text_*.h's and
// host_file_io.h's.
//
// Messages: the problems of a text as "FILE:LINE:COLUMN: ..." and those of a
// menu file as "DAT: menu 2, ...", one a line; everything else starts
// "dormek: ". Check lists its findings on `out`; the others say what went
// wrong on `err`, and import and edit what they wrote.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "pc/host_files.h"

struct CommandStreams {
    std::FILE* in = stdin;  // import's "-", edit's answers
    std::FILE* out = stdout;
    std::FILE* err = stderr;
};

// DAT as text, on `out` when `output` is empty or "-", else into that file.
int export_command(const std::string& dat, const std::string& output, const CommandStreams& streams,
                   ReplacementSteps& steps);
// The text in `text_file` ("-": `in`) checked whole, then DAT written from it.
int import_command(const std::string& text_file, const std::string& dat, const CommandStreams& streams,
                   ReplacementSteps& steps);
// What is wrong with DAT, and its warnings; a line saying so when nothing
// is wrong, which counts the warnings when there are any.
int check_command(const std::string& dat, const CommandStreams& streams);

// What import and edit say once DAT is written, and only then: "wrote 3
// menus to DAT".
std::string wrote_menus(std::size_t menus, const std::string& dat);
