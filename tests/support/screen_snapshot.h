// What the in-process tests read of the screen: a snapshot of the visible
// page as the display shows it (pc::read_visible_page: every cell's
// character and attribute, row by row) with the cursor, the characters of
// a row from a column on, and the recognisable screen that a test of
// something drawn and taken away again starts from. Positions are (row,
// column), 0-based, on the 80 x 25 screen of the scripted machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "menu/runtime/program_state.h"
#include "menu/screen/video.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/scripted_backend.h"
#include "pc/screen_view.h"

namespace test_support {

// Every cell, characters and attributes (cells[2 * (row * columns +
// column)] and the byte after it), and the cell of the shown cursor.
struct ScreenSnapshot {
    std::vector<std::uint8_t> cells;
    int cursor_row = 0;
    int cursor_column = 0;
    bool operator==(const ScreenSnapshot&) const = default;
};

inline ScreenSnapshot snapshot_screen() {
    pc::ScreenBytes page{};
    const int filled = pc::read_visible_page(page);
    ScreenSnapshot s;
    s.cells.assign(page.begin(), page.begin() + filled);
    const pc::ShownCursor cursor = pc::shown_cursor();
    s.cursor_row = cursor.row;
    s.cursor_column = cursor.column;
    return s;
}

// The cells that differ between two snapshots, the first few of them as
// "(row,column) char/attribute -> char/attribute"; empty when none do.
inline std::string cells_changed(const ScreenSnapshot& before, const ScreenSnapshot& after) {
    std::string changes;
    int count = 0;
    for (std::size_t i = 0; i + 1 < before.cells.size() && i + 1 < after.cells.size(); i += 2) {
        if (before.cells[i] == after.cells[i] && before.cells[i + 1] == after.cells[i + 1]) continue;
        if (++count > 5) continue;
        char text[64];
        std::snprintf(text, sizeof text, "(%zu,%zu) %02X/%02X -> %02X/%02X; ", i / 2 / 80, i / 2 % 80, before.cells[i],
                      before.cells[i + 1], after.cells[i], after.cells[i + 1]);
        changes += text;
    }
    if (count > 5) changes += std::to_string(count) + " cells in all";
    return changes;
}
inline std::string cells_changed(const ScreenSnapshot& before) { return cells_changed(before, snapshot_screen()); }

// Characters of a row from a column on, as code page 437 bytes or as UTF-8.
inline std::string bytes_at(int row, int column, int count) {
    return pc::screen_row_bytes(row).substr(static_cast<std::size_t>(column), static_cast<std::size_t>(count));
}
inline std::string text_at(int row, int column, int count) { return pc::cp437_to_utf8(bytes_at(row, column, count)); }

// The recognisable screen: every cell differs from its neighbours (letters
// a-z by position, attributes 10h-6Fh by row and column), so that a window
// that leaves anything behind, or draws where it should not, shows in a
// comparison of the whole screen.
inline void fill_recognisable_screen() {
    for (int r = 0; r < pc::kScreenRows; ++r)
        for (int c = 0; c < 80; ++c) {
            const auto offset = static_cast<std::uint16_t>((r * 80 + c) * 2);
            pc::write_byte(pc::video_segment(), offset, static_cast<std::uint8_t>('a' + (r * 7 + c) % 26));
            pc::write_byte(pc::video_segment(), static_cast<std::uint16_t>(offset + 1),
                           static_cast<std::uint8_t>(0x10 + (r * 3 + c) % 0x60));
        }
}

// A fresh scripted machine, the menu program as before start-up, the video
// toolkit initialised, and the recognisable screen on it.
inline pc::ScriptedBackend& boot_recognisable_screen(const pc::MachineProfile& profile = pc::MachineProfile{}) {
    pc::ScriptedBackend& backend = pc::boot_scripted(profile);
    reset_menu_program();
    init_video();
    fill_recognisable_screen();
    return backend;
}

}  // namespace test_support
