// The machine profile: what kind of PC the layer pretends to be. Tests choose
// one; programs started in a terminal take the default (VGA colour), or the
// monochrome adapter when the terminal has no colours, or the one named by the
// PC_PROFILE environment variable (vga, ega, cga, mda, hercules); the DOS
// version is 6.22 unless PC_DOS names another ("3.30", "4.01", "5.00").
// Reading the variables is the terminal backend's; the names are read here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pc {

enum class VideoAdapter : std::uint8_t { Vga, Ega, Cga, Mda, Hercules };

// What the flags and shift probes find (processor_probe.h); an 8088 behaves
// as an 8086 and an 80188 as an 80186 there.
enum class Processor : std::uint8_t { I8086, I80186, I80286, I80386, I80486 };

struct MachineProfile {
    VideoAdapter adapter = VideoAdapter::Vga;
    std::uint8_t dos_major = 6;
    std::uint8_t dos_minor = 22;
    std::uint16_t conventional_kb = 640;
    std::uint16_t extended_kb = 15360;  // INT 15h function 88h
    bool ems_present = false;
    std::uint16_t ems_total_pages = 0;  // 16 KiB pages
    std::uint16_t ems_free_pages = 0;
    std::uint16_t ems_page_frame = 0xE000;
    Processor processor = Processor::I80386;
    std::uint8_t model_byte = 0xFC;  // AT class
    std::uint8_t printers = 1;
    std::uint8_t printer_status = 0x90;  // INT 17h function 02h of every installed port: not busy, selected
    std::uint8_t serial_ports = 2;
    std::uint8_t floppy_drives = 1;
    bool game_port = false;
    bool mouse_present = true;
};

bool is_monochrome_adapter(VideoAdapter adapter);
std::optional<VideoAdapter> adapter_from_name(std::string_view name);
const char* adapter_name(VideoAdapter adapter);

MachineProfile profile_for(VideoAdapter adapter);

// Sets the DOS version from a setting's text; false, and the profile as it
// was, when the text is no version or none is given (nullptr).
bool set_dos_version(MachineProfile& profile, const char* text);

}  // namespace pc
