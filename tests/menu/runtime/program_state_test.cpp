// The one reset of the menu program: each piece of state a run leaves
// behind is as before start-up once reset_menu_program has run, so that no
// test sees what the one before it left. Each case changes one piece as the
// program would and says whether the change is still there.
#include "menu/runtime/program_state.h"

#include <gtest/gtest.h>

#include <functional>

#include "menu/launch/dos_shell.h"
#include "menu/launch/drive_checks.h"
#include "menu/screen/field_editor.h"
#include "menu/screen/keyboard.h"
#include "menu/screen/video.h"
#include "menu/setup/selection_editor.h"
#include "menu/state/working_settings.h"
#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/scripted_backend.h"

namespace {

// What a command processor would have left in the INT 24h vector.
constexpr pc::FarAddress kShellsHandler{0x1234, 0x0567};

pc::FarAddress critical_vector() {
    return {pc::read_word(0, 0x24 * 4 + 2), pc::read_word(0, 0x24 * 4)};
}
void set_critical_vector(pc::FarAddress v) {
    pc::write_word(0, 0x24 * 4, v.offset);
    pc::write_word(0, 0x24 * 4 + 2, v.segment);
}

void boot() {
    pc::boot_scripted();
    reset_menu_program();
    init_video();
}

TEST(ProgramReset, PutsEveryPieceBackAsBeforeStartUp) {
    const struct {
        const char* what;
        std::function<void()> change;
        // Whether the change outlived the reset, asked on a machine booted
        // anew as the next test would boot it.
        std::function<bool()> still_changed;
    } cases[] = {
        {"the field editor's observer", [] { field_edit_observer = [](const FieldEdit&) {}; },
         [] { return field_edit_observer != nullptr; }},
        // A vector still marked as saved would keep the next install from
        // putting the handler in: the command processor's would stay.
        {"the drive checks' saved INT 24h vector", [] { trap_critical_errors(0); },
         [] {
             set_critical_vector(kShellsHandler);
             trap_critical_errors(0);
             const pc::FarAddress now = critical_vector();
             trap_critical_errors(1);
             return now.segment == kShellsHandler.segment && now.offset == kShellsHandler.offset;
         }},
        {"the DOS shell's saved cursor",
         [] {
             move_cursor(12, 34);
             save_cursor();
         },
         [] {
             move_cursor(3, 4);
             restore_cursor();
             int row = 0, column = 0;
             get_cursor(row, column);
             return row != 0 || column != 0;
         }},
        {"the help context", [] { help_context = 2; }, [] { return help_context != 0; }},
        {"the working settings", [] { settings.extended_log = -1; }, [] { return extended_logging(); }},
        {"the kept selection", [] { selection_editor.selection_buffer.description[0] = 'K'; },
         [] { return selection_editor.selection_buffer.description[0] != '\0'; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        c.change();
        reset_menu_program();
        pc::shutdown();
        boot();
        EXPECT_FALSE(c.still_changed());
        reset_menu_program();
        pc::shutdown();
    }
}

}  // namespace
