// Selections as values; see selection.h.
#include "menu/data/selection.h"

#include "menu/data/text_fields.h"

// Index i is not checked here, so the caller must keep it in range. copy_field takes one size for
// both arrays, so a Selection field whose length differs from the record's does not compile.
Selection selection_at(const MenuRecord& record, int i) {
    Selection s;
    copy_field(s.description, record.description[i]);
    copy_field(s.file_name, record.file_name[i]);
    copy_field(s.program_path, record.program_path[i]);
    copy_field(s.working_directory, record.working_directory[i]);
    copy_field(s.command_line, record.command_line[i]);
    copy_field(s.password, record.password[i]);
    s.prompt_command_line = record.prompt_command_line[i];
    s.pause_on_return = record.pause_on_return[i];
    s.kind = record.kind[i];
    return s;
}

// Bytes behind each NUL travel too, so a selection read by selection_at and put back leaves the
// record unchanged.
void put_selection(MenuRecord& record, int i, const Selection& s) {
    copy_field(record.description[i], s.description);
    copy_field(record.file_name[i], s.file_name);
    copy_field(record.program_path[i], s.program_path);
    copy_field(record.working_directory[i], s.working_directory);
    copy_field(record.command_line[i], s.command_line);
    copy_field(record.password[i], s.password);
    record.prompt_command_line[i] = s.prompt_command_line;
    record.pause_on_return[i] = s.pause_on_return;
    record.kind[i] = s.kind;
}

void store_selection(MenuRecord& record, int i, const Selection& s) {
    // Storing "NEW" over "OLDNAME" leaves "AME" behind the new NUL.
    store_text(record.description[i], s.description);
    store_text(record.file_name[i], s.file_name);
    store_text(record.program_path[i], s.program_path);
    store_text(record.working_directory[i], s.working_directory);
    store_text(record.command_line[i], s.command_line);
    // With store_text, "AB" over "SECRET" would leave "RET" readable in the record.
    set_field(record.password[i], s.password);
    record.prompt_command_line[i] = s.prompt_command_line;
    record.pause_on_return[i] = s.pause_on_return;
    record.kind[i] = s.kind;
}

void swap_selections(MenuRecord& record, int i, int j) {
    // The copy must be taken before index i is overwritten; with i equal to j the record stays as
    // it was.
    const Selection a = selection_at(record, i);
    put_selection(record, i, selection_at(record, j));
    put_selection(record, j, a);
}
