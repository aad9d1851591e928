// The prompt: PROMPT's $-codes, and the version text that $V and VER show.
// The interactive loop that shows the prompt is in prompt.cpp too; its entry
// points are declared in command_processor.h.
#pragma once

#include <string>
#include <string_view>

namespace command {

// PROMPT when it is not set: the current drive and directory, then ">".
inline constexpr std::string_view kDefaultPrompt = "$P$G";

// Expands PROMPT's codes, in either case: $P drive and directory, $G >, $L <,
// $B |, $Q =, $$ $, $_ a new line, $N the drive letter, $T the time, $D the
// date, $V the version, $E the escape character, $H takes back the character
// before it. A $ followed by anything else, or at the end, shows nothing, as
// in DOS; other characters show as they are.
std::string expand_prompt(std::string_view prompt);

// "MS-DOS Version 6.22", from INT 21h function 30h (the machine profile):
// what VER shows and $V, as DOS 6.22 shows both.
std::string version_text();

}  // namespace command
