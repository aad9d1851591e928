// The DOS memory arena through INT 21h 48h and 49h: first-fit allocation with
// splitting and joining, the largest-free-block answer, owners and the end
// of a program, bad blocks and a damaged chain, and the query that finds the
// allocated block holding a far address. Sizes are paragraphs; the arena
// starts at 1800h and ends at the top of conventional memory (A000h for the
// default 640 KiB).
#include "pc/dos_memory.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "pc/machine.h"
#include "pc/machine_memory.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"

using namespace pc;

namespace {

constexpr std::uint16_t kWholeArena = dos_memory::kArenaLimit - dos_memory::kArenaStart - 1;

struct Answer {
    int result;           // call_interrupt's: 0, or AX after carry
    std::uint16_t ax, bx;
};

Answer allocate(std::uint16_t paragraphs) {
    RegisterBlock in{}, out{};
    in.bh = paragraphs >> 8;
    in.bl = paragraphs & 0xFF;
    const int result = dos_test::dos_call(0x48, in, &out);
    return {result, static_cast<std::uint16_t>(out.ah << 8 | out.al), static_cast<std::uint16_t>(out.bh << 8 | out.bl)};
}

int free_block(std::uint16_t segment) {
    RegisterBlock in{};
    in.es = segment;
    return dos_test::dos_call(0x49, in);
}

std::uint16_t largest_free() { return allocate(0xFFFF).bx; }

class DosMemory : public testing::Test {
protected:
    void SetUp() override { boot_scripted(); }
    void TearDown() override { shutdown(); }
};

TEST_F(DosMemory, AllocatesFirstFitAndSplitsTheRest) {
    EXPECT_EQ(allocate(0xFFFF).result, dos_error::kInsufficientMemory);
    EXPECT_EQ(largest_free(), kWholeArena);
    const Answer a = allocate(13);
    const Answer b = allocate(100);
    ASSERT_EQ(a.result, 0);
    ASSERT_EQ(b.result, 0);
    EXPECT_EQ(a.ax, dos_memory::kArenaStart + 1);
    EXPECT_EQ(b.ax, a.ax + 13 + 1);  // its control block follows the first block
    EXPECT_EQ(largest_free(), kWholeArena - 13 - 1 - 100 - 1);
    // The control blocks as DOS lays them out: 'M', owner, size.
    EXPECT_EQ(read_byte(a.ax - 1, 0), 'M');
    EXPECT_EQ(read_word(a.ax - 1, 1), dos_current_process());
    EXPECT_EQ(read_word(a.ax - 1, 3), 13);
    EXPECT_EQ(read_byte(b.ax + 100, 0), 'Z');
    EXPECT_EQ(read_word(b.ax + 100, 1), 0);
}

TEST_F(DosMemory, FreedBlocksAreReusedAndJoined) {
    const Answer a = allocate(10), b = allocate(10), c = allocate(10);
    ASSERT_EQ(free_block(a.ax), 0);
    EXPECT_EQ(allocate(10).ax, a.ax) << "first fit takes the freed block";
    ASSERT_EQ(free_block(a.ax), 0);
    ASSERT_EQ(free_block(b.ax), 0);
    EXPECT_EQ(allocate(21).ax, a.ax) << "two freed neighbours make one block of 10 + 1 + 10";
    ASSERT_EQ(free_block(c.ax), 0);
    EXPECT_EQ(free_block(c.ax), 0) << "DOS lets a free block be freed again";
}

TEST_F(DosMemory, AnythingButABlockOfTheChainIsRefused) {
    const Answer a = allocate(10);
    const std::uint16_t forged[] = {0,      static_cast<std::uint16_t>(a.ax - 1), static_cast<std::uint16_t>(a.ax + 1),
                                    0x0800, 0xB800,                               dos_memory::kArenaStart};
    for (std::uint16_t segment : forged) {
        SCOPED_TRACE(segment);
        EXPECT_EQ(free_block(segment), dos_error::kInvalidBlock);
    }
    EXPECT_EQ(read_word(a.ax - 1, 1), dos_current_process()) << "the real block is still allocated";
}

TEST_F(DosMemory, ADamagedChainIsReportedNotFollowed) {
    // Control blocks counted from the allocated block's: 0 its own, 11 the
    // free rest after its 10 paragraphs. A walk that finds what it looks for
    // before the damage (freeing or asking about the first block) stops
    // there, as DOS's does; an allocation walks the whole chain.
    const struct {
        const char* what;
        std::uint16_t block;
        std::uint16_t offset;  // 0: the signature byte, 3: the size word
        std::uint16_t value;
    } damage[] = {
        {"a bad signature", 0, 0, 'X'},
        {"a size past the top", 0, 3, 0xF000},
        {"the last block marked 'M'", 11, 0, 'M'},
    };
    for (const auto& d : damage) {
        SCOPED_TRACE(d.what);
        boot_scripted();
        const Answer a = allocate(10);
        const std::uint16_t mcb = static_cast<std::uint16_t>(a.ax - 1 + d.block);
        if (d.offset == 0)
            write_byte(mcb, 0, static_cast<std::uint8_t>(d.value));
        else
            write_word(mcb, d.offset, d.value);
        EXPECT_EQ(allocate(1).result, dos_error::kArenaTrashed);
        EXPECT_FALSE(dos_allocated_block_at({static_cast<std::uint16_t>(a.ax + 11), 0}).has_value());
        if (d.block != 0) continue;
        EXPECT_EQ(free_block(a.ax), dos_error::kArenaTrashed);
        EXPECT_FALSE(dos_allocated_block_at({a.ax, 0}).has_value());
    }
}

TEST_F(DosMemory, TheQueryFindsTheAllocatedBlockAndWhatRemainsOfIt) {
    const Answer a = allocate(13);  // 208 bytes
    const std::uint16_t owner = dos_current_process();
    struct Case {
        FarAddress address;
        bool found;
        std::uint32_t remaining;
    } cases[] = {
        {{a.ax, 0}, true, 208},
        {{a.ax, 6}, true, 202},
        {{static_cast<std::uint16_t>(a.ax - 1), 0x17}, true, 201},  // the same memory named another way
        {{a.ax, 207}, true, 1},
        {{a.ax, 208}, false, 0},                                     // the free block after it
        {{static_cast<std::uint16_t>(a.ax - 1), 0}, false, 0},       // its control block
        {{0x0800, 0}, false, 0},                                     // below the arena
        {{0xB800, 0}, false, 0},                                     // above it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.address.segment << ":" << c.address.offset);
        const auto block = dos_allocated_block_at(c.address);
        ASSERT_EQ(block.has_value(), c.found);
        if (!block) continue;
        EXPECT_EQ(block->segment, a.ax);
        EXPECT_EQ(block->paragraphs, 13);
        EXPECT_EQ(block->owner, owner);
        EXPECT_EQ(block->bytes_from_address, c.remaining);
    }
}

TEST_F(DosMemory, AProgramThatEndsLeavesItsParentsBlocksAlone) {
    const std::uint16_t parent = dos_current_process();
    const Answer kept = allocate(13);
    const std::uint16_t child = dos_start_process();
    EXPECT_NE(child, parent);
    EXPECT_NE(child, 0);
    const Answer own = allocate(50);
    EXPECT_EQ(dos_allocated_block_at({own.ax, 0})->owner, child);
    dos_end_process(parent);
    EXPECT_EQ(dos_current_process(), parent);
    EXPECT_FALSE(dos_allocated_block_at({own.ax, 0}).has_value()) << "the child's block is freed";
    EXPECT_EQ(dos_allocated_block_at({kept.ax, 0})->owner, parent);
}

TEST_F(DosMemory, TooLittleConventionalMemoryMeansNoArena) {
    MachineProfile small;
    small.conventional_kb = 64;  // ends at 1000h, below the arena's start
    boot_scripted(small);
    const Answer a = allocate(1);
    EXPECT_EQ(a.result, dos_error::kInsufficientMemory);
    EXPECT_EQ(a.bx, 0);
    EXPECT_FALSE(dos_allocated_block_at({dos_memory::kArenaStart, 0x10}).has_value());

    small.conventional_kb = 256;  // the arena ends at 4000h
    boot_scripted(small);
    EXPECT_EQ(largest_free(), 0x4000 - dos_memory::kArenaStart - 1);
}

}  // namespace
