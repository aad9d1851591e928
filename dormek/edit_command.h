// dormek edit: DAT as text in a private temporary file, the user's editor
// on it, and the text checked and imported when the editor ends, as crontab
// -e and visudo do. On a problem the messages are shown and the user is
// asked whether to edit again (on the same text) or give up; DAT is written
// only from a clean text, and the temporary file is removed in every case,
// also when a signal ends the command.
//
// The editor is $VISUAL, else $EDITOR, else vi, run by /bin/sh with the
// file as its one argument (so "emacs -nw" works as an EDITOR, as it does
// for crontab and git). While it runs, Ctrl-C and Ctrl-\ are the editor's.
#pragma once

#include <string>

#include "dormek/commands.h"

int edit_command(const std::string& dat, const CommandStreams& streams, ReplacementSteps& steps);
