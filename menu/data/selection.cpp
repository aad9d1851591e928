// Selections as values; see selection.h.
#include "menu/data/selection.h"

#include <cstring>

namespace {

template <std::size_t N>
void copy_bytes(char (&to)[N], const char (&from)[N]) {
    std::memcpy(to, from, N);
}

}  // namespace

Selection selection_at(const MenuRecord& record, int i) {
    Selection s;
    copy_bytes(s.description, record.description[i]);
    copy_bytes(s.file_name, record.file_name[i]);
    copy_bytes(s.program_path, record.program_path[i]);
    copy_bytes(s.working_directory, record.working_directory[i]);
    copy_bytes(s.command_line, record.command_line[i]);
    copy_bytes(s.password, record.password[i]);
    s.prompt_command_line = record.prompt_command_line[i];
    s.pause_on_return = record.pause_on_return[i];
    s.kind = record.kind[i];
    return s;
}

void put_selection(MenuRecord& record, int i, const Selection& s) {
    copy_bytes(record.description[i], s.description);
    copy_bytes(record.file_name[i], s.file_name);
    copy_bytes(record.program_path[i], s.program_path);
    copy_bytes(record.working_directory[i], s.working_directory);
    copy_bytes(record.command_line[i], s.command_line);
    copy_bytes(record.password[i], s.password);
    record.prompt_command_line[i] = s.prompt_command_line;
    record.pause_on_return[i] = s.pause_on_return;
    record.kind[i] = s.kind;
}

void swap_selections(MenuRecord& record, int i, int j) {
    const Selection a = selection_at(record, i);
    put_selection(record, i, selection_at(record, j));
    put_selection(record, j, a);
}
