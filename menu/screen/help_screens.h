// Help screens: the numbered help topics compiled into the program and the
// window that shows one of them until a key is pressed. The texts themselves
// are in help_topics.cpp; windows come from text_windows.cpp and the wait from
// wait_key_box (message_boxes.cpp).
//
// Positions are (row, column) on the 80 x 25 screen; a topic gives the row of
// its window's top frame line and the column of its left frame line, and the
// window encloses exactly its lines. Help lines carry colour codes: a tilde
// and the character after it are not shown but choose the colour of what
// follows (~1 title, ~2 text, ~3 highlight, ~4 frame, ~5 input, ~6 prompt
// slot; ~N grey and ~W white on the text background).
#pragma once

#include <array>
#include <cstdint>

struct HelpTopic {
    const char* const* lines;  // ended by a null entry; null for a number without a topic
    const char* title;         // with a blank on each side, as shown
    std::int16_t top_row;
    std::int16_t left_column;
};

// Indexed by topic number: 0 to 13 and 15 to 20. Number 14 has no topic.
inline constexpr int kHelpTopicCount = 21;
extern const std::array<HelpTopic, kHelpTopicCount> HELP_TOPICS;

// Shows the topic and waits for one key or mouse button; the screen and the
// cursor are as they were afterwards. A number without a topic shows nothing
// and does not wait.
void show_help(int topic);

// Number of lines and the widest line's displayed width (codes not counted).
void measure_help(const char* const* lines, int& count, int& width);
// Displayed width of one line: its characters less the two of every code.
// It walks the line as print_coded_line writes it, so the two always agree:
// the character after a code is always shown (even a tilde), and a tilde or a
// code at the very end shows nothing. The texts never do either, and for them
// this is simply the length less two per tilde.
constexpr int code_width(const char* line) {
    int width = 0;
    if (line == nullptr) return 0;
    for (int i = 0; line[i] != '\0'; ++i, ++width) {
        if (line[i] != '~') continue;
        if (line[i + 1] == '\0' || line[i + 2] == '\0') break;
        i += 2;
    }
    return width;
}
// Line i at (row + i, column).
void print_help_lines(int row, int column, const char* const* lines);
// Writes the line from the cursor with put_cell, applying the colour codes;
// the line starts in text_colour.
void print_coded_line(const char* line);
