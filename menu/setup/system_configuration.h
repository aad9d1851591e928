// The system configuration form: the seven settings every menu shares
// (mouse sensitivity, screen blanking, the log switch, the clock form,
// extended logging, the text editor, date and time on the banner), edited
// live in the working settings; Ctrl-Enter saves them to the header, Esc
// puts every one back as the file has it. The form's fields and navigation
// are menu/screen/form.h's.
#pragma once

// Returns 0.
int system_configuration();
