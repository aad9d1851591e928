// Our programs' --help and --version; see host_options.h.
#include "pc/host_options.h"

#include <getopt.h>

#include <cstdio>
#include <cstring>

namespace pc {
namespace {

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// How many words, argv[0] included, are the options' to read.
int option_words(int argc, char** argv, bool numbers_end_options) {
    int n = 1;
    while (n < argc) {
        const char* w = argv[n];
        if (w[0] != '-' || w[1] == '\0' || (numbers_end_options && w[1] >= '0' && w[1] <= '9')) break;
        ++n;
        if (std::strcmp(w, "--") == 0) break;
    }
    return n;
}

// Every option that exists ends the program, so the one refused is in the
// first word: a long one by its name, a short one by its letter.
int refuse(const OptionTexts& texts, const char* word, int letter) {
    if (std::strncmp(word, "--", 2) == 0)
        std::fprintf(stderr, "%s: there is no option %s\n", texts.program, word);
    else
        std::fprintf(stderr, "%s: there is no option -%c\n", texts.program, letter);
    std::fprintf(stderr, "Try '%s --help' for more.\n", texts.program);
    return texts.refused_status;
}

}  // namespace

OptionsRead read_host_options(int argc, char** argv, const OptionTexts& texts) {
    opterr = 0;
    optind = 1;
    const int words = option_words(argc, argv, texts.numbers_end_options);
    for (int c; (c = getopt_long(words, argv, "+hV", kOptions, nullptr)) != -1;) {
        switch (c) {
            case 'h': std::fputs(texts.usage, stdout); return {true, 0};
            case 'V': std::printf("%s %s\n", texts.program, texts.version); return {true, 0};
            default: return {true, refuse(texts, argv[1], optopt)};
        }
    }
    return {false, 0, optind};
}

std::vector<char*> arguments_after_options(int argc, char** argv, const OptionsRead& read) {
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + read.first_argument, argv + argc);
    arguments.push_back(nullptr);
    return arguments;
}

}  // namespace pc
