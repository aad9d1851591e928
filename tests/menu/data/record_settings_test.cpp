// The colour slots and the record's colour bytes 22-31: each slot to and
// from its own byte, by offset, and nothing written outside the ten bytes.
// The record's bytes are set and read by offset here, not by name, so that
// a slot paired with the wrong field shows.
#include "menu/data/record_settings.h"
#include "menu/state/working_settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t kFirstColourByte = 22;
constexpr int kColourBytes = 10;

// The slots in record order, by offset from byte 22.
std::uint16_t ColourSlots::*const kSlotAt[kColourBytes] = {
    &ColourSlots::shadow_flag,     &ColourSlots::background_char,  &ColourSlots::title_colour,
    &ColourSlots::text_colour,     &ColourSlots::highlight_colour, &ColourSlots::frame_colour,
    &ColourSlots::input_colour,    &ColourSlots::prompt_colour,    &ColourSlots::background_colour,
    &ColourSlots::screen_border_colour,
};

std::uint8_t* byte_at(MenuRecord& record, std::size_t offset) { return reinterpret_cast<std::uint8_t*>(&record) + offset; }

// A record whose every byte is a canary, but for the colour bytes 0xA0 + i.
MenuRecord record_with_colours() {
    MenuRecord r;
    std::memset(&r, 0x5A, sizeof r);
    for (int i = 0; i < kColourBytes; ++i) *byte_at(r, kFirstColourByte + i) = static_cast<std::uint8_t>(0xA0 + i);
    return r;
}

std::string bytes_of(const MenuRecord& r) { return std::string(reinterpret_cast<const char*>(&r), sizeof r); }

class ColourSlotsOfARecord : public testing::Test {
protected:
    void TearDown() override { reset_colour_slots(); }
};

TEST_F(ColourSlotsOfARecord, EachSlotComesFromItsOwnByte) {
    const ColourSlots slots = record_colours(record_with_colours());
    for (int i = 0; i < kColourBytes; ++i) EXPECT_EQ(slots.*kSlotAt[i], 0xA0 + i) << "byte " << kFirstColourByte + i;
}

TEST_F(ColourSlotsOfARecord, EachSlotsLowByteGoesToItsOwnByteAndNothingElseChanges) {
    ColourSlots slots;
    for (int i = 0; i < kColourBytes; ++i) slots.*kSlotAt[i] = static_cast<std::uint16_t>(0x1200 + 0x30 + i);
    MenuRecord record = record_with_colours();
    MenuRecord expected = record;
    for (int i = 0; i < kColourBytes; ++i) *byte_at(expected, kFirstColourByte + i) = static_cast<std::uint8_t>(0x30 + i);
    set_record_colours(record, slots);
    EXPECT_EQ(bytes_of(record), bytes_of(expected));
}

TEST_F(ColourSlotsOfARecord, LoadingTellsWhetherAnySlotChanged) {
    const MenuRecord record = record_with_colours();
    EXPECT_TRUE(load_colour_slots(record)) << "from the initial slots";
    EXPECT_EQ(colours, record_colours(record));
    EXPECT_FALSE(load_colour_slots(record)) << "the same bytes again";
    for (int i = 0; i < kColourBytes; ++i) {
        MenuRecord other = record;
        *byte_at(other, kFirstColourByte + i) ^= 0x01;
        EXPECT_TRUE(load_colour_slots(other)) << "byte " << kFirstColourByte + i;
        EXPECT_TRUE(load_colour_slots(record)) << "byte " << kFirstColourByte + i << " back";
    }
}

TEST_F(ColourSlotsOfARecord, StoringWritesTheSlotsInForce) {
    MenuRecord source = record_with_colours();
    load_colour_slots(source);
    MenuRecord target;
    std::memset(&target, 0, sizeof target);
    store_colour_slots(target);
    for (int i = 0; i < kColourBytes; ++i)
        EXPECT_EQ(*byte_at(target, kFirstColourByte + i), 0xA0 + i) << "byte " << kFirstColourByte + i;
    EXPECT_EQ(target.selection_count, 0);
    EXPECT_EQ(target.description[0][0], '\0');
}

}  // namespace
