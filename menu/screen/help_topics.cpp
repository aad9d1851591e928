// The help topics: the text, title and window position of every numbered
// topic that F1 (and start-up, for topic 12) can show. help_screens.cpp shows
// them; the places that set help_topic pick the number.
//
// Positions are (row, column) of a window's top-left frame corner on the
// 80 x 25 screen; the window encloses exactly its lines, so its size follows
// from the text. Lines are code page 437 bytes ("\xB3" is a vertical line),
// every line of a topic padded with blanks to the same displayed width, with
// the colour codes of help_screens.h (~1-~6, ~N, ~W) inside. The spelling of
// the texts is the program's own and stays as it is.
#include <array>
#include <cstddef>

#include "menu/screen/help_screens.h"
#include "menu/screen/video.h"

namespace {

// 0: System configuration, 24-hour clock.
constexpr const char* kTopic0[] = {
    "Enter ~6Y~2 if you want to display the clock ",
    "in 24 hour military format. By entering  ",
    "~6N~2 the clock is displayed in 12 hour am/pm",
    "format.                                  ",
    nullptr,
};

// 1: Selection editor, pause after running.
constexpr const char* kTopic1[] = {
    "Enter a ~6Y~2 for yes if you want the menu    ",
    "to pause after running a program, before  ",
    "it returns to the menu. Use this option   ",
    "to keep information visable on the screen,",
    "such as a directory or check disk info.   ",
    nullptr,
};

// 2: Selection editor, prompt for command-line parameters.
constexpr const char* kTopic2[] = {
    "Enter a ~6Y~2 for yes if you want the  ",
    "menu to prompt the user for the    ",
    "command line parameters. This would",
    "be useful with wordprocessors,     ",
    "spreadsheets, directories, etc.    ",
    nullptr,
};

// 3: Selection editor, batch or direct.
constexpr const char* kTopic3[] = {
    "~6BATCH~2 mode creates a batch file (~6@DKV.BAT~2) and ",
    "then exits from memory and runs the batch file.",
    "This method frees up all available memory for  ",
    "your application. ~6DIRECT~2 mode loads a secondary",
    "copy of ~6COMMAND.COM~2 and passes the program name",
    "to it for execution. This method leaves the    ",
    "menu program residen leaving you less memory.  ",
    "Read the documentation for more information on ",
    "the merits of both methods.                    ",
    nullptr,
};

// 4: Selection editor, password.
constexpr const char* kTopic4[] = {
    "This is an optional password the user is  ",
    "prompted for before running the selection.",
    "Use this to protect the innocent.         ",
    nullptr,
};

// 5: Selection editor, command line.
constexpr const char* kTopic5[] = {
    "Use this to pass information that would  ",
    "normally be entered after typing the     ",
    "program name such as \"DIR C:\\*.* /P\".    ",
    "Add the CARET in the first position to   ",
    "copy the string to the window title      ",
    "ONLY.                                    ",
    "Add execution times using a TILDE char-  ",
    "acter. Adding DOUBLE TILDE causes the    ",
    "Dormek to prompt for the time. See the   ",
    "documentation for more information.      ",
    nullptr,
};

// 6: Selection editor, working directory.
constexpr const char* kTopic6[] = {
    "This should contain the complete path",
    "of the directory you want to be in   ",
    "when the program is run. If you want ",
    "to stay in the current directory,    ",
    "leave this field blank.              ",
    nullptr,
};

// 7: Selection editor, program path.
constexpr const char* kTopic7[] = {
    "This should contain the complete     ",
    "path of where the program is located.",
    "If the program is located in the DOS ",
    "PATH you may leave this field blank. ",
    nullptr,
};

// 8: Selection editor, program name.
constexpr const char* kTopic8[] = {
    "This is the file name to execute. ",
    "You should use the full file name,",
    "including its extension. This is  ",
    "very inportant when running batch ",
    "files from the Dormek.            ",
    "Entering a single ~6*~2 will make the ",
    "selection display the Information ",
    "Screen.                           ",
    nullptr,
};

// 9: Selection editor, description.
constexpr const char* kTopic9[] = {
    "This is what the end user will see ",
    "when selecting a program to run.   ",
    "Make it as descriptive as possible.",
    "UPPER and lower case is allowed.   ",
    nullptr,
};

// 10: System configuration, log file.
constexpr const char* kTopic10[] = {
    "Answer ~6YES~2 if you want the Dormek",
    "to track all menu selections in a",
    "~6DORMEK.LOG~2 file. Menu selections ",
    "are logged as ~6DATE~2, ~6TIME~2, and    ",
    "~6SELECTION~2 picked.                ",
    nullptr,
};

// 11: System configuration, blank screen.
constexpr const char* kTopic11[] = {
    "Enter number of minutes of keyboard",
    "idle time before screen is blanked.",
    "Use this option to save phospher   ",
    "burn in. Enter ~61 - 99~2 minutes or   ",
    "enter a ~60~2 to disable.              ",
    nullptr,
};

// 12: Start-up without a menu file (shown without F1, before the program asks
// whether to create one).
constexpr const char* kTopic12[] = {
    "           ~6ONE OF TWO THINGS HAVE BEEN DETECTED BY THE PROGRAM~2           ",
    "           "
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
    "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"
    "           ",
    "  ~61.~2   This is the first time you have run the program.                  ",
    "  ~62.~2   You have been using the program, and something has happened to the",
    "       DORMEK.DAT file.                                                  ",
    "                                                                         ",
    "                    ~6\xCD\xCD\xCD\xCD\xCD ANSWER TO NUMBER ONE \xCD\xCD\xCD\xCD\xCD~2                     ",
    "  If the answer is 1, then make sure that you are in the directory that  ",
    "you want to run Dormek from and answer \"YES\" to the next prompt.         ",
    "  If you are not in the directory where you wish to run Dormek from then ",
    "answer \"NO\" to the next prompt, change to the correct directory and run  ",
    "the program again.                                                       ",
    "                                                                         ",
    "                    ~6\xCD\xCD\xCD\xCD\xCD ANSWER TO NUMBER TWO \xCD\xCD\xCD\xCD\xCD~2                     ",
    " If the Dormek has been installed before and you are seeing this message,",
    "then contact the individual that was responsible for the installation for",
    "further instructions.                                                    ",
    nullptr,
};

// 13: The setup menu.
constexpr const char* kTopic13[] = {
    "              \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB ~3SYSTEM SETUP HELP SCREEN~2 \xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0"
    "             ",
    "                                                                     ",
    "~6ADD A MENU SELECTION~2       Adds a new program selection to the menu  ",
    "~6BILLBOARD, CHANGE~2          Customize the BANNER at the top of screen ",
    "~6COLOR CONFIGURATION~2        Color configuration menu                  ",
    "~6DELETE A MENU SELECTION~2    Delete a program selection from menu      ",
    "~6EDIT A MENU SELECTION~2      Edit a program selection on current menu  ",
    "~6FILL STRING, SET~2           Set background filler string              ",
    "~6MOVE A MENU SELECTION~2      Swap two program selections on menu       ",
    "~6NEW SUB-MENU, CREATE~2       Create a new SUB-MENU                     ",
    "~6PASSWORD, SET MASTER~2       Sets password to SETUP menu & EXIT to DOS ",
    "~6READ-ONLY PROTECT.DAT~2      Read-Only protects the DORMEK.DAT file    ",
    "~6SYSTEM CONFIGURATION~2       Displays the customization menu           ",
    "~6TITLE, CHANGE MENU~2         Change the title on the current menu      ",
    "~6XECUTE A DOS COMMAND~2       Execute a DOS command, run a program, etc.",
    "~6ZAP CURRENT MENU~2           Deletes the Current menu                  ",
    "           ~4FOR COMPELETE INSTRUCTIONS SEE THE DORMEK.DOC FILE~2        ",
    nullptr,
};

// 15: The main menu. The keypad drawing as it shows on the screen is the
// fixture tests/menu/screen/fixtures/help_topic_15.txt.
constexpr const char* kTopic15[] = {
    "              \xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB ~3The Dormek Menu System (DKV)~2 "
    "\xDB\xDB\xB2\xB2\xB1\xB1\xB0\xB0           ",
    "                                                                       ",
    "~6TO SELECT A MENU ITEM:~2       NUMERIC KEYPAD     ~6TO CUSTOMIZE THE MENU:~2 ",
    "  Press the ~1UP~2 arrow (8)      \xDA\xC4\xC4\xBF\xDA\xC4\xBF\xDA\xC4\xBF\xDA\xC4\xBF\xDA\xC4\xBF"
    "     Press the ~1INS~2ert key",
    "  Press the ~1DOWN~2 arrow (2)    \xB3  \xB3\xB3" "7\xB3\xB3" "8\xB3\xB3" "9\xB3\xB3-\xB3"
    "     This allows you to  ",
    "  Press the ~1SPACE BAR~2         \xB3  \xB3\xC0\xC4\xD9\xC0\xC4\xD9\xC0\xC4\xD9\xC0\xC4\xD9"
    "     add/edit/delete menu",
    "  Move your mouse ~1FORWARD~2  \xDA\xC4\xC4\xD9  \xB3\xDA\xC4\xBF\xDA\xC4\xBF\xDA\xC4\xBF\xDA\xC4\xBF"
    "     selections and      ",
    "    and ~1BACKWARD~2           \xB3" "ENTER\xB3\xB3" "4\xB3\xB3" "5\xB3\xB3" "6\xB3\xB3+\xB3"
    "     customize the menu  ",
    "                           \xC0\xC4\xC4\xC4\xC4\xC4\xD9\xC0\xC4\xD9\xC0\xC4\xD9\xC0\xC4\xD9\xC0\xC4\xD9"
    "                         ",
    "~6TO RUN SELECTED ITEM:~2      \xDA\xC4\xC4\xC4\xC4\xC4\xBF\xDA\xC4\xBF\xDA\xC4\xBF\xDA\xC4\xBF\xDA\xC4\xBF"
    "  ~6SHORT-CUT SELECTION:~2   ",
    "  Press the ~1ENTER~2 key      \xB3SHIFT\xB3\xB3" "1\xB3\xB3" "2\xB3\xB3" "3\xB3\xB3R\xB3"
    "    Press the ~1HIGHLIGHTED",
    "  Press the ~1LEFT~2 mouse     \xC0\xC4\xC4\xC4\xC4\xC4\xD9\xC0\xC4\xD9\xC0\xC4\xD9\xC0\xC4\xD9\xB3" "E\xB3"
    "      letter on the menu ",
    "    button                 \xDA\xC4\xC4\xC4\xC4\xC4\xBF\xDA\xC4\xC4\xC4\xC4\xBF\xDA\xC4\xBF\xB3T\xB3"
    "                         ",
    "                           \xB3SPACE\xB3\xB3INS \xB3\xB3" "D\xB3\xB3 \xB3                         ",
    "                           \xC0\xC4\xC4\xC4\xC4\xC4\xD9\xC0\xC4\xC4\xC4\xC4\xD9\xC0\xC4\xD9\xC0\xC4\xD9"
    "                         ",
    nullptr,
};

// 16: System configuration, mouse sensitivity.
constexpr const char* kTopic16[] = {
    "This number ~60-9~2 selects how sensitive",
    "the mouse is to movement. If you do  ",
    "not have a mouse installed it will   ",
    "make no difference to your system.   ",
    "By setting the number higher (~69~2), it ",
    "will take more movement of the mouse ",
    "to select a menu item. You should do ",
    "some experimenting to find the ideal ",
    "setting for your system.             ",
    nullptr,
};

// 17: Time-of-day prompt, start time.
constexpr const char* kTopic17[] = {
    "Enter the time in 24 hour (military) format",
    "that you want you program to run at.       ",
    "~6EXAMPLE:~2 To run a program at 10:00pm enter ",
    "the time as ~322:00:00~2 and press enter.      ",
    nullptr,
};

// 18: System configuration, extended logging.
constexpr const char* kTopic18[] = {
    "This option enables the ~6EXTENDED~2 logging  ",
    "feature of Dormek.  Items logged include: ",
    "Changing menus, System Setup, exit to DOS,",
    "Deleting menus, editing menus, etc...     ",
    nullptr,
};

// 19: System configuration, text editor.
constexpr const char* kTopic19[] = {
    "Enter your favorite text editor file name here.",
    "The default editor is ~6EDLIN~2.  When editing a   ",
    "menu selection that is a batch file, you can   ",
    "press the ~6F9~2 key and Dormek will load the batch",
    "file into your editor.  When you exit, you will",
    "be returned back to Dormeks ~6ADD/EDIT~2 window.   ",
    nullptr,
};

// 20: System configuration, time/date display.
constexpr const char* kTopic20[] = {
    "Normally Dormek places the time and date in separate",
    "small windows in the lower corners of the screen.   ",
    "Since many users have requested longer descriptions ",
    "and more menu selections, these windows have gotten ",
    "in the way.  By answering ~6YES~2 to this prompt, Dormek",
    "will place the date and time on the bottom line of  ",
    "the ~6BANNER~2.  This change is global, in other words, ",
    "it effects all menus.                               ",
    nullptr,
};

constexpr std::array<HelpTopic, kHelpTopicCount> kTopics = {{
    {kTopic0, " Time ", 15, 36},
    {kTopic1, " Pause ", 17, 34},
    {kTopic2, " Prompt For Command ", 17, 24},
    {kTopic3, " Batch/Direct ", 13, 24},
    {kTopic4, " Password ", 15, 24},
    {kTopic5, " Command Line ", 10, 24},
    {kTopic6, " Working Directory ", 11, 24},
    {kTopic7, " Program Path ", 9, 24},
    {kTopic8, " Program Name ", 7, 24},
    {kTopic9, " Menu Description ", 5, 24},
    {kTopic10, " Create Log File ", 14, 42},
    {kTopic11, " Blank Screen ", 13, 42},
    {kTopic12, " Something Maybe Wrong ", 3, 3},
    {kTopic13, " System Operators Help ", 5, 5},
    {nullptr, nullptr, 0, 0},  // 14: no topic
    {kTopic15, " Menu Help ", 3, 4},
    {kTopic16, " Mouse Help ", 10, 35},
    {kTopic17, " Time Execution ", 12, 21},
    {kTopic18, " Extended Logging ", 15, 34},
    {kTopic19, " Text Editor ", 15, 30},
    {kTopic20, " Time/Date Display ", 13, 25},
}};
static_assert(kTopics.size() == 21, "topic numbers 0 to 20");

constexpr std::size_t length(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

// Every line as wide as the first, so the window has no ragged edge.
constexpr bool lines_even(const HelpTopic& topic) {
    if (topic.lines == nullptr) return true;
    for (int i = 0; topic.lines[i] != nullptr; ++i)
        if (code_width(topic.lines[i]) != code_width(topic.lines[0])) return false;
    return true;
}

// The window, its shadow two columns to the left and its saved area (two
// columns either side, three rows below) must fit: the frame on the screen,
// the saved area in a window's 2000-cell buffer, and the title inside the
// frame so that it is never cut.
constexpr bool window_fits(const HelpTopic& topic) {
    if (topic.lines == nullptr) return topic.title == nullptr;
    int count = 0;
    while (topic.lines[count] != nullptr) ++count;
    const int width = code_width(topic.lines[0]);
    const int top = topic.top_row, left = topic.left_column;
    const int bottom = top + count + 1, right = left + width + 1;
    const bool on_screen = top >= 0 && left >= 2 && bottom < kScreenRows && right < kScreenColumns;
    const bool saved_area_fits = (bottom - top + 4) * (right - left + 5) <= kWindowBufferBytes / 2;
    const bool title_fits = length(topic.title) <= static_cast<std::size_t>(right - left);
    return on_screen && saved_area_fits && title_fits;
}

constexpr bool all_topics(bool (*check)(const HelpTopic&)) {
    for (const HelpTopic& topic : kTopics)
        if (!check(topic)) return false;
    return true;
}
static_assert(all_topics(lines_even), "every line of a topic has the same displayed width");
static_assert(all_topics(window_fits), "every help window fits the screen and its save buffer");

}  // namespace

const std::array<HelpTopic, kHelpTopicCount> HELP_TOPICS = kTopics;
