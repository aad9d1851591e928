// The host's command-line conventions, shared by our programs: --help (-h)
// and --version (-V) answer and end the program before anything starts,
// any other option is refused with a line that names it. Nothing else is an
// option: the words the programs give a meaning (a menu number such as -1,
// DOS switches, a text to log) are theirs.
#pragma once

#include <vector>

namespace pc {

struct OptionTexts {
    const char* program;  // as the messages name it
    const char* usage;    // what --help writes to standard output
    const char* version;  // the version text after the program's name
    int refused_status;   // the exit status for an option that does not exist
    // Options stop at the first word that is not one, at "--" and, when this
    // is set, at a negative number (a menu number): the words after them are
    // arguments however they look.
    bool numbers_end_options = false;
};

struct OptionsRead {
    bool end_now = false;    // the usage or the version was shown, or an option was refused
    int status = 0;          // then: the program's exit status
    int first_argument = 1;  // otherwise: argv's first word after the options
};

// Reads the options in front of the arguments and answers them.
OptionsRead read_host_options(int argc, char** argv, const OptionTexts& texts);

// argv[0] and the arguments after the options, ended by a null pointer: the
// argv of a main that never sees the options (its argc is size() - 1).
std::vector<char*> arguments_after_options(int argc, char** argv, const OptionsRead& read);

}  // namespace pc
