// DATE and TIME, as DOS 6.22 shows them with the US country settings, and
// DOS's date and time as the prompt's $D and $T read them. The clock itself
// is pc/int21_dos.cpp's (INT 21h 2Ah-2Dh); the answers to the questions are
// read by console_input.cpp's read_console_line.
#pragma once

#include <string>
#include <string_view>

#include "command/command_processor.h"
#include "command/internal_commands.h"

namespace command {

int date_command(Processor& p, const CommandCall& call);
int time_command(Processor& p, const CommandCall& call);

struct DosDate {
    unsigned year = 0, month = 0, day = 0;
    unsigned weekday = 0;  // 0 = Sunday
};
struct DosTime {
    unsigned hour = 0, minute = 0, second = 0, hundredths = 0;
};
DosDate read_dos_date();  // INT 21h function 2Ah
DosTime read_dos_time();  // INT 21h function 2Ch

// "Tue 03-05-2024": the weekday and mm-dd-yyyy, as DATE and $D show it.
std::string dos_date_text(const DosDate& date);

// What DATE and TIME take as a new value (blanks around it removed): a
// date as mm-dd-yy or mm-dd-yyyy with "-", "/" or "." between the parts (a
// two-digit year 80-99 is 19xx, 00-79 20xx), a day of 1980-2099; a time as
// hh[:mm[:ss[.cc]]] in 24 hours, or 1-12 with "a"/"p" ("am"/"pm") after it.
bool is_dos_date_text(std::string_view text);
bool is_dos_time_text(std::string_view text);

}  // namespace command
