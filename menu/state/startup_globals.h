// The start-up globals: what start-up (menu/runtime/startup.h) finds out once
// and the rest of the program reads by these names, with the two pure rules
// it finds them by (the file names DKVBAT gives, which DOS versions count as
// new). They sit on the bottom floor so that running a selection, the DOS
// shell, the status screen and the setup menu read them without reaching up
// to start-up. The menu file path is menu/data/menu_file.h's and the log file
// path activity_log.h's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "menu/state/screen_size.h"

// The batch file of Batch selections: the bare batch name found in the
// current directory or along PATH, else the bare name itself. Start-up
// leaves it empty and found_batch_file() searches the first time a Batch
// selection needs it: a search along PATH reads whole directories (a name
// DOS may spell in any case), and most runs never write a batch file.
extern std::string batch_file_path;
// batch_file_path, searched for now when it is still empty.
const std::string& found_batch_file();
// What is typed into the keyboard buffer to run the batch file.
extern std::string bare_batch_name;
// DOS 3.30 to 4.x: the batch file may CALL another one.
extern bool new_dos;
// "VGA", "EGA", "HERC", "MONO", "CGA", "COMPAQ" or "OTHER", for the status
// screen; empty before start-up.
extern const char* video_type_name;
// On for a CGA: video memory is touched only in a retrace.
extern bool snow_avoidance;
// One 80 x 25 screen of character and attribute pairs (4000 bytes) for the
// whole run; the selection list, the setup menu and the DOS shell take turns
// with it. Null before start-up.
inline constexpr int kScreenSaveBytes = 2 * kScreenCells;
extern std::uint8_t* screen_save_buffer;

// Back to the values before start-up, the buffer freed. For tests, through
// reset_startup (menu/runtime/startup.h).
void reset_startup_globals();

// The three file names DKVBAT gives (bare, not yet searched for).
struct DkvbatNames {
    std::string bare_batch_name;
    std::string data_file_name;
    std::string log_file_name;
};
// `value` is DKVBAT's value, none when it is not set.
DkvbatNames names_from_dkvbat(const std::optional<std::string>& value);

// DOS 3.30 to 3.99, or any 4.x.
bool is_new_dos(int major, int minor);
