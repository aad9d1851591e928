// The CPU boundary between our programs and the emulated PC: the register set
// a software interrupt sees, raising an interrupt, the generic interrupt caller
// with its RegisterBlock, far copies and port I/O.
//
// Each interrupt number is served by one host function per service group
// (int10_video.cpp, int16_keyboard.cpp, ...). An interrupt or function that is
// not built answers with the carry flag set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/machine_memory.h"

namespace pc {

// The 8086 registers a service reads and writes. Byte registers are the halves
// of the word registers, as on the CPU.
struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, bp = 0;
    std::uint16_t ds = 0, es = 0;
    bool carry = false;
    bool zero = false;

    std::uint8_t ah() const { return static_cast<std::uint8_t>(ax >> 8); }
    std::uint8_t al() const { return static_cast<std::uint8_t>(ax); }
    std::uint8_t bh() const { return static_cast<std::uint8_t>(bx >> 8); }
    std::uint8_t bl() const { return static_cast<std::uint8_t>(bx); }
    std::uint8_t ch() const { return static_cast<std::uint8_t>(cx >> 8); }
    std::uint8_t cl() const { return static_cast<std::uint8_t>(cx); }
    std::uint8_t dh() const { return static_cast<std::uint8_t>(dx >> 8); }
    std::uint8_t dl() const { return static_cast<std::uint8_t>(dx); }
    void set_ah(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0x00FF) | (v << 8)); }
    void set_al(std::uint8_t v) { ax = static_cast<std::uint16_t>((ax & 0xFF00) | v); }
    void set_bh(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0x00FF) | (v << 8)); }
    void set_bl(std::uint8_t v) { bx = static_cast<std::uint16_t>((bx & 0xFF00) | v); }
    void set_ch(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0x00FF) | (v << 8)); }
    void set_cl(std::uint8_t v) { cx = static_cast<std::uint16_t>((cx & 0xFF00) | v); }
    void set_dh(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0x00FF) | (v << 8)); }
    void set_dl(std::uint8_t v) { dx = static_cast<std::uint16_t>((dx & 0xFF00) | v); }
};

// Raises software interrupt n with the registers as they are; the service
// updates them and the flags. Unknown interrupts set carry.
void raise_interrupt(std::uint8_t n, Registers& regs);

// The data segment the running program's real-mode-visible data live in, and
// a 512-byte transfer buffer inside it: services that take a buffer (ES:DI,
// DS:SI) are handed this, and the caller copies between it and its own
// variables with far_copy.
std::uint16_t program_data_segment();
FarAddress transfer_buffer();
inline constexpr std::size_t kTransferBufferSize = 512;

// The generic interrupt caller's register image: twelve 16-bit words, each
// byte register in the low byte of its word.
struct RegisterBlock {
    std::uint16_t ds = 0, es = 0, si = 0, di = 0;
    std::uint16_t ah = 0, al = 0, bh = 0, bl = 0, ch = 0, cl = 0, dh = 0, dl = 0;
};
static_assert(sizeof(RegisterBlock) == 24);

// Loads the registers from `in` (ES and DS only when nonzero), clears carry
// and raises interrupt n (n = 0 raises none). Returns 0 when carry came back
// clear, else the returned AX, or 99 when that is 0. `out` is cleared and then
// receives the program's DS, the returned ES, SI, DI and the byte registers.
int call_interrupt(int n, const RegisterBlock& in, RegisterBlock& out);
// The registers call_interrupt carries from call to call back to a starting
// program's; at boot.
void reset_cpu();

// One end of a far copy: an address in machine memory, or a variable of the
// program itself (its near data, which on the host live outside machine memory).
struct FarPointer {
    FarAddress address{};
    std::uint8_t* host = nullptr;
    static FarPointer machine(std::uint16_t segment, std::uint16_t offset) { return {{segment, offset}, nullptr}; }
    static FarPointer machine(FarAddress a) { return {a, nullptr}; }
    static FarPointer near(void* p) { return {{}, static_cast<std::uint8_t*>(p)}; }
    static FarPointer near(const void* p) { return {{}, const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(p))}; }
};

// Copies count bytes, byte by byte in ascending order, machine addresses
// wrapping at 1 MiB.
void far_copy(std::size_t count, FarPointer source, FarPointer destination);

// Port I/O: the CRT controller (index/data at 3B4h/3B5h or 3D4h/3D5h), the
// status registers (3BAh, 3DAh, whose retrace bits change from read to read),
// PIT channel 2 (42h, 43h) and the speaker gate at 61h. Other ports read FFh.
std::uint8_t port_in(std::uint16_t port);
void port_out(std::uint16_t port, std::uint8_t value);

// The CRT controller's register file (cursor location 0Eh/0Fh, cursor shape
// 0Ah/0Bh, start address 0Ch/0Dh), as the backends read it.
std::uint8_t crtc_register(std::uint8_t index);
void set_crtc_register(std::uint8_t index, std::uint8_t value);

}  // namespace pc
