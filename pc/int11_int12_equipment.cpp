// INT 11h (equipment list) and INT 12h (conventional memory size): both read
// the BIOS data area words the machine filled at boot.
#include "pc/bios_data_area.h"
#include "pc/machine_memory.h"
#include "pc/services.h"

namespace pc {

void int11_equipment(Registers& regs) { regs.ax = read_word(bda::kSegment, bda::kEquipment); }

void int12_memory_size(Registers& regs) { regs.ax = read_word(bda::kSegment, bda::kMemorySizeKb); }

}  // namespace pc
