// The menu file converter: old files built here byte by byte at the offsets
// of the old layout (so a wrong offset in the converter's structs shows),
// converted on in-memory streams, in a temporary directory on the scripted
// machine (with host steps that fail one at a time), and by the built convdat
// program in a directory of its own and on a small, full disk. The
// new file is read back through the shared MenuFileHeader and MenuRecord
// (their 16-bit fields are compared as int values: the structs are packed,
// and a reference to a misaligned field is undefined).
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "convert/converter.h"
#include "pc/dos_filesystem.h"
#include "pc/machine.h"
#include "pc/scripted_backend.h"
#include "tests/pc/dos_test_tree.h"
#include "tests/support/failing_steps.h"
#include "tests/support/memory_streams.h"

namespace {

constexpr std::size_t kOldHeaderSize = 86;
constexpr std::size_t kOldRecordSize = 2222;
constexpr std::size_t kNewHeaderSize = 87;
constexpr std::size_t kNewRecordSize = 3352;

constexpr char kComplete[] = "\nConversion complete. Please backup backup your DORMEK.DAT & .OLD FILES.\n";
constexpr char kPreamble[] = "Opening \"DORMEK.OLD\".\nHeader read\nHeader converted and written\n";

// --- Old files, field by field ---------------------------------------------

void put_byte(std::string& b, std::size_t at, std::uint8_t v) { b[at] = static_cast<char>(v); }
void put_word(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
// The text and its NUL; what follows in the field stays as it was.
void put_text(std::string& b, std::size_t at, std::string_view text) {
    b.replace(at, text.size(), text);
    b[at + text.size()] = '\0';
}

// The ten colour values of the old header (offsets 66 to 85) and the record
// byte each lands in. The high bytes differ from the low ones, so taking the
// wrong half of a 16-bit field shows.
struct ColourField {
    std::size_t old_offset;
    bool word;
    std::uint16_t value;
    std::size_t new_offset;
};
constexpr ColourField kColours[] = {
    {66, false, 0xFF, 22},    // shadow switch
    {67, false, 0xB1, 23},    // background character
    {70, true, 0x5A1E, 24},   // title
    {72, true, 0x5B17, 25},   // text
    {74, true, 0x5C71, 26},   // highlight
    {76, true, 0x5D14, 27},   // frame
    {78, true, 0x5E70, 28},   // input
    {80, true, 0x5F1F, 29},   // prompt
    {82, true, 0x6019, 30},   // background
    {84, true, 0x6105, 31},   // screen border
};
static_assert(std::size(kColours) == 10);

std::string old_header(std::uint8_t record_count, std::int16_t menu_count) {
    std::string h(kOldHeaderSize, '\0');
    put_text(h, 0, "* OLD MENU BANNER *");
    put_byte(h, 51, 0xFF);  // log switch
    put_byte(h, 52, record_count);
    put_word(h, 53, static_cast<std::uint16_t>(menu_count));
    put_text(h, 55, "SECRET");
    put_byte(h, 64, 7);     // blank minutes
    put_byte(h, 65, 0xFF);  // clock mode: 24-hour
    put_word(h, 68, 0x4203);  // mouse sensitivity 3
    for (const ColourField& c : kColours) {
        if (c.word)
            put_word(h, c.old_offset, c.value);
        else
            put_byte(h, c.old_offset, static_cast<std::uint8_t>(c.value));
    }
    return h;
}

// The per-selection fields of the old record: (offset of element 0, element
// size) and where the same element lands in the new record.
struct TextField {
    const char* name;
    std::size_t old_base, size, new_base;
};
constexpr TextField kSelectionTexts[] = {
    {"description", 22, 41, 32},         {"file_name", 432, 13, 647},
    {"program_path", 562, 51, 842},      {"working_directory", 1072, 51, 1607},
    {"command_line", 1582, 51, 2372},    {"password", 2092, 9, 3137},
};

std::string old_record(std::string_view title, std::int16_t menu_number, std::int16_t selection_count) {
    std::string r(kOldRecordSize, '\0');
    put_text(r, 0, title);
    put_word(r, 16, 0);
    put_word(r, 18, static_cast<std::uint16_t>(menu_number));
    put_word(r, 20, static_cast<std::uint16_t>(selection_count));
    return r;
}

// Text of field f of selection i, unique across the record and the fields,
// and as long as each field holds.
std::string selection_text(const TextField& f, int i) {
    std::string t = std::string(1, static_cast<char>('A' + i)) + f.name;
    t.resize(std::min(t.size(), f.size - 1));
    return t;
}

void fill_selection(std::string& r, int i) {
    for (const TextField& f : kSelectionTexts) put_text(r, f.old_base + f.size * i, selection_text(f, i));
    put_byte(r, 2182 + i, i % 2 ? 0xFF : 0x01);     // prompt flag: any non-zero stays as it is
    put_byte(r, 2192 + i, i % 3 ? 0x00 : 0xFF);     // pause flag
    put_word(r, 2202 + 2 * i, i % 2 ? 150 : 100);   // Batch / Direct
}

// --- Running the conversion on streams --------------------------------------

using test_support::MemoryIn;
using test_support::MemoryOut;

struct Conversion {
    int status;
    std::string file, out, err;

    MenuFileHeader header() const {
        MenuFileHeader h{};
        std::memcpy(&h, file.data(), sizeof h);
        return h;
    }
    std::size_t records() const { return (file.size() - kNewHeaderSize) / kNewRecordSize; }
    MenuRecord record(std::size_t n) const {
        MenuRecord r{};
        std::memcpy(&r, file.data() + kNewHeaderSize + n * kNewRecordSize, sizeof r);
        return r;
    }
    std::uint8_t record_byte(std::size_t n, std::size_t offset) const {
        return static_cast<std::uint8_t>(file[kNewHeaderSize + n * kNewRecordSize + offset]);
    }
};

Conversion convert(std::string old_bytes) {
    MemoryIn old_file(std::move(old_bytes));
    MemoryOut new_file, out, err;
    const int status = convert_menu_streams(old_file.file(), new_file.file(), out.file(), err.file());
    return {status, new_file.text(), out.text(), err.text()};
}

std::string progress(int records) {
    std::string s;
    for (int n = 1; n <= records; ++n)
        s += std::to_string(n) + " records read, " + std::to_string(n) + " records written.\r";
    return s;
}

std::string field(const MenuRecord& r, std::size_t offset, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(&r) + offset, size);
}

// Whole files compared without printing them: where they first differ.
testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) return testing::AssertionSuccess();
    const auto at = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end()).first - actual.begin();
    return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, first different at offset " << at;
}

// --- The conversion ---------------------------------------------------------

TEST(Converter, AHeaderAndThreeRecordsMakeTheNewFileWithTheOldColoursInEveryMenu) {
    std::string old = old_header(3, 3);
    old += old_record(" MAIN MENU ", 0, 2);
    old += old_record("Games", 1, 1);
    old += old_record("Tools", 2, 0);
    const Conversion c = convert(old);

    EXPECT_EQ(c.status, 0);
    ASSERT_EQ(c.file.size(), 10143u);  // 87 + 3 x 3352
    EXPECT_EQ(c.out, kPreamble + progress(3) + kComplete);
    EXPECT_EQ(c.err, "");

    const MenuFileHeader h = c.header();
    EXPECT_STREQ(h.billboard, "* OLD MENU BANNER *");
    EXPECT_EQ(h.log_enabled, 0xFF);
    EXPECT_EQ(h.record_count, 3);
    EXPECT_EQ(int{h.menu_count}, 3);
    EXPECT_STREQ(h.master_password, "SECRET");
    EXPECT_EQ(h.blank_minutes, 7);
    EXPECT_EQ(h.clock_mode, -1);
    EXPECT_EQ(h.mouse_sensitivity, 3);
    // Extended log, editor name, reserved word, time on banner, frame style.
    EXPECT_EQ(c.file.substr(67, 20), std::string(20, '\0'));

    const char* titles[] = {" MAIN MENU ", "Games", "Tools"};
    const int counts[] = {2, 1, 0};
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE("record " + std::to_string(n));
        const MenuRecord r = c.record(n);
        EXPECT_STREQ(r.title, titles[n]);
        EXPECT_EQ(int{r.menu_number}, static_cast<int>(n));
        EXPECT_EQ(int{r.deleted_mark}, 0);
        EXPECT_EQ(int{r.selection_count}, counts[n]);
        for (const ColourField& colour : kColours)
            EXPECT_EQ(c.record_byte(n, colour.new_offset), colour.value & 0xFF) << "byte " << colour.new_offset;
        EXPECT_EQ(r.fill_string[0], '\0');
    }
}

TEST(Converter, TenSelectionsConvertWithRoomForFiveMore) {
    std::string rec = old_record("Ten", 0, 10);
    for (int i = 0; i < 10; ++i) fill_selection(rec, i);
    const Conversion c = convert(old_header(1, 1) + rec);
    ASSERT_EQ(c.status, 0);
    ASSERT_EQ(c.records(), 1u);
    const MenuRecord r = c.record(0);
    EXPECT_EQ(int{r.selection_count}, 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("selection " + std::to_string(i));
        for (const TextField& f : kSelectionTexts)
            EXPECT_EQ(c.file.substr(kNewHeaderSize + f.new_base + f.size * i, f.size).c_str(), selection_text(f, i))
                << f.name;
        EXPECT_EQ(r.prompt_command_line[i], i % 2 ? 0xFF : 0x01);
        EXPECT_EQ(r.pause_on_return[i], i % 3 ? 0x00 : 0xFF);
        EXPECT_EQ(int{r.kind[i]}, i % 2 ? int{Batch} : int{Direct});
    }
    // Slots 10 to 14 are free: nothing of the old record spilled into them.
    for (int i = 10; i < kMaxSelections; ++i) {
        for (const TextField& f : kSelectionTexts)
            EXPECT_EQ(field(r, f.new_base + f.size * i, f.size), std::string(f.size, '\0')) << f.name << " " << i;
        EXPECT_EQ(int{r.kind[i]}, 0);
    }
}

// Every text is copied up to its terminator and no further; a field that has
// none in the old file is cut to its size minus one and terminated.
TEST(Converter, TextsAreCopiedUpToTheirTerminator) {
    struct Case {
        const char* name;
        std::size_t old_offset;  // in the whole old file
        std::size_t size;
        std::size_t new_offset;  // in the whole new file
    };
    std::vector<Case> cases = {
        {"billboard", 0, 51, 0},
        {"master_password", 55, 9, 55},
        {"title", kOldHeaderSize + 0, 16, kNewHeaderSize + 0},
    };
    for (const TextField& f : kSelectionTexts)  // selection 1, not 0: the element offsets count too
        cases.push_back({f.name, kOldHeaderSize + f.old_base + f.size, f.size, kNewHeaderSize + f.new_base + f.size});

    for (const bool terminated : {true, false}) {
        std::string old = old_header(1, 1) + old_record("", 0, 2);
        for (const Case& k : cases) {
            // "ab", its NUL and then bytes that must not be copied; or the
            // field full of 'x' with no NUL at all.
            const std::string content = terminated ? std::string("ab\0", 3) + std::string(k.size - 3, 'J')
                                                   : std::string(k.size, 'x');
            old.replace(k.old_offset, k.size, content);
        }
        const Conversion c = convert(old);
        ASSERT_EQ(c.status, 0);
        for (const Case& k : cases) {
            const std::string expected = terminated ? std::string("ab") + std::string(k.size - 2, '\0')
                                                    : std::string(k.size - 1, 'x') + '\0';
            EXPECT_EQ(c.file.substr(k.new_offset, k.size), expected) << k.name << (terminated ? "" : " unterminated");
        }
    }
}

TEST(Converter, SelectionCountsOutsideTheOldLayoutConvertWhatExists) {
    struct Case {
        std::int16_t stored;
        int converted;
        bool noted;
    };
    const Case cases[] = {{12, 10, true}, {32767, 10, true}, {10, 10, false},
                          {0, 0, false},  {-1, 0, true},     {-32768, 0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE("stored count " + std::to_string(k.stored));
        std::string rec = old_record("Odd", 0, k.stored);
        for (int i = 0; i < 10; ++i) fill_selection(rec, i);
        const Conversion c = convert(old_header(1, 1) + rec);
        EXPECT_EQ(c.status, 0);
        EXPECT_EQ(c.out, kPreamble + progress(1) + kComplete);
        ASSERT_EQ(c.records(), 1u);
        const MenuRecord r = c.record(0);
        EXPECT_EQ(int{r.selection_count}, k.converted);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(std::string(r.description[i]), i < k.converted ? selection_text(kSelectionTexts[0], i) : "")
                << "selection " << i;
        if (k.noted) {
            EXPECT_NE(c.err.find("selection count of " + std::to_string(k.stored)), std::string::npos) << c.err;
            EXPECT_NE(c.err.find(std::to_string(k.converted) + " selections were converted"), std::string::npos)
                << c.err;
        } else {
            EXPECT_EQ(c.err, "");
        }
    }
}

TEST(Converter, AShortLastRecordIsNotConverted) {
    struct Case {
        std::size_t tail;  // bytes of a third record
        bool noted;
    };
    for (const Case k : {Case{1, true}, Case{kOldRecordSize - 1, true}, Case{0, false}}) {
        SCOPED_TRACE("tail " + std::to_string(k.tail));
        const std::string old = old_header(3, 3) + old_record("One", 0, 0) + old_record("Two", 1, 0) +
                                old_record("Three", 2, 0).substr(0, k.tail);
        const Conversion c = convert(old);
        EXPECT_EQ(c.status, 0);
        EXPECT_EQ(c.file.size(), kNewHeaderSize + 2 * kNewRecordSize);
        EXPECT_EQ(c.out, kPreamble + progress(2) + kComplete);
        EXPECT_EQ(c.err.find("incomplete") != std::string::npos, k.noted) << c.err;
    }
}

TEST(Converter, AHeaderWithoutRecordsMakesAHeaderOnly) {
    const Conversion c = convert(old_header(0, 0));
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.file.size(), kNewHeaderSize);
    EXPECT_EQ(c.out, kPreamble + std::string(kComplete));
}

// A new header counts at most 255 records: the rest of a longer old file is
// left out, on a line of its own between the last progress line and the
// final one, and what was written is a whole menu file.
TEST(Converter, ConversionStopsAtTheRecordsANewFileCanCount) {
    const std::string note =
        "\nDORMEK.OLD holds more than 255 records; a DORMEK.DAT holds no more, so the rest were not converted.";
    struct Case {
        int old_records;
        bool noted;
    };
    for (const Case k : {Case{255, false}, Case{256, true}, Case{300, true}}) {
        SCOPED_TRACE(std::to_string(k.old_records) + " old records");
        std::string old = old_header(255, 255);
        for (int n = 0; n < k.old_records; ++n) old += old_record("M" + std::to_string(n), static_cast<std::int16_t>(n), 0);
        const Conversion c = convert(old);
        EXPECT_EQ(c.status, 0);
        ASSERT_EQ(c.records(), 255u);
        EXPECT_EQ(c.file.size(), kNewHeaderSize + 255 * kNewRecordSize);
        EXPECT_STREQ(c.record(254).title, "M254");
        EXPECT_EQ(c.out, kPreamble + progress(255) + (k.noted ? note : "") + kComplete);
        EXPECT_EQ(c.err, "");
    }
}

// A header cut short is no menu file: nothing is written and the status
// says the conversion failed, instead of a header of zeros and "complete".
TEST(Converter, AShortOldHeaderWritesNothingAndFails) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kOldHeaderSize - 1}) {
        SCOPED_TRACE("old file of " + std::to_string(size) + " bytes");
        const Conversion c = convert(old_header(1, 1).substr(0, size));
        EXPECT_EQ(c.status, 1);
        EXPECT_EQ(c.file, "");
        EXPECT_EQ(c.out, "Opening \"DORMEK.OLD\".\n");
        EXPECT_NE(c.err.find("DORMEK.DAT was not written"), std::string::npos) << c.err;
    }
}

// --- Failing streams ----------------------------------------------------------

// A stream that serves or takes `limit` bytes and then fails as a broken
// disk does, with an error the stream reports.
struct FailingDisk {
    std::string data;  // what is read; or what was written
    std::size_t position = 0;
    std::size_t limit = 0;
};

ssize_t failing_read(void* cookie, char* buf, std::size_t size) {
    auto* d = static_cast<FailingDisk*>(cookie);
    if (d->position >= d->limit) {
        errno = EIO;
        return -1;
    }
    const std::size_t n = std::min({size, d->limit - d->position, d->data.size() - d->position});
    std::memcpy(buf, d->data.data() + d->position, n);
    d->position += n;
    return static_cast<ssize_t>(n);
}

ssize_t failing_write(void* cookie, const char* buf, std::size_t size) {
    auto* d = static_cast<FailingDisk*>(cookie);
    if (d->data.size() + size > d->limit) {
        errno = ENOSPC;
        return -1;
    }
    d->data.append(buf, size);
    return static_cast<ssize_t>(size);
}

std::FILE* open_failing(FailingDisk& disk, const char* mode) {
    cookie_io_functions_t io{};
    io.read = failing_read;
    io.write = failing_write;
    return fopencookie(&disk, mode, io);
}

std::string three_record_old_file() {
    return old_header(3, 3) + old_record("One", 0, 0) + old_record("Two", 1, 0) + old_record("Three", 2, 0);
}

TEST(Converter, AWriteErrorEndsWithStatusOneWhereItHappens) {
    struct Case {
        std::size_t writable;  // bytes the new file's disk takes
        std::string out;
    };
    const Case cases[] = {
        {0, "Opening \"DORMEK.OLD\".\nHeader read\n"},
        {kNewHeaderSize, kPreamble + std::string("1 records read, ")},
        {kNewHeaderSize + 2 * kNewRecordSize, kPreamble + progress(2) + "3 records read, "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("disk takes " + std::to_string(k.writable));
        MemoryIn old_file(three_record_old_file());
        FailingDisk disk{.data = {}, .limit = k.writable};
        std::FILE* new_file = open_failing(disk, "wb");
        MemoryOut out, err;
        EXPECT_EQ(convert_menu_streams(old_file.file(), new_file, out.file(), err.file()), 1);
        std::fclose(new_file);
        EXPECT_EQ(out.text(), k.out);
        EXPECT_EQ(disk.data.size(), k.writable);
    }
}

// A read error in the middle of the old file is not its end: the menus after
// it were not converted, so the conversion must not be reported complete.
TEST(Converter, AReadErrorInTheOldFileIsNotTakenForItsEnd) {
    struct Case {
        std::size_t readable;
        std::string out;
    };
    const Case cases[] = {
        {0, "Opening \"DORMEK.OLD\".\n"},
        {kOldHeaderSize + kOldRecordSize + 100, kPreamble + progress(1)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("disk serves " + std::to_string(k.readable));
        FailingDisk disk{.data = three_record_old_file(), .limit = k.readable};
        std::FILE* old_file = open_failing(disk, "rb");
        MemoryOut new_file, out, err;
        EXPECT_EQ(convert_menu_streams(old_file, new_file.file(), out.file(), err.file()), 1);
        std::fclose(old_file);
        EXPECT_EQ(out.text(), k.out);
    }
}

// --- The program's files in the DOS current directory ---------------------------

class ConverterFiles : public testing::Test {
protected:
    void SetUp() override {
        pc::boot_scripted();
        ASSERT_EQ(pc::dos_change_directory(pc::host_to_dos_path(tree.root())), 0);
    }
    void TearDown() override { pc::shutdown(); }

    int run(std::string* out_text = nullptr, std::string* err_text = nullptr) {
        ReplacementSteps host;
        return run(host, out_text, err_text);
    }
    int run(ReplacementSteps& steps, std::string* out_text = nullptr, std::string* err_text = nullptr) {
        MemoryOut out, err;
        const int status = run_convdat(out.file(), err.file(), steps);
        if (out_text) *out_text = out.text();
        if (err_text) *err_text = err.text();
        return status;
    }

    dos_test::TempTree tree;
};

using test_support::FailingSteps;
using test_support::names_in;

// The old file cannot be used: an existing DORMEK.DAT stays byte for byte.
TEST_F(ConverterFiles, AnUnusableOldFileLeavesAnExistingMenuFileAlone) {
    const std::string existing = "existing menu file \x01\x02\x03" + std::string(200, '\xC5');
    struct Case {
        const char* name;
        void (*make_old)(const dos_test::TempTree&);
        const char* said;
    };
    // Only a regular file is read: a named pipe would block the first read
    // for ever (a regression there hangs the test rather than failing an
    // expectation), and a device such as /dev/zero never ends.
    const Case cases[] = {
        {"missing", [](const dos_test::TempTree&) {}, "Cannot open \"DORMEK.OLD\""},
        {"a directory", [](const dos_test::TempTree& t) { t.dir("DORMEK.OLD"); },
         "Cannot open \"DORMEK.OLD\" (it is a directory, not a file)"},
        {"a named pipe", [](const dos_test::TempTree& t) { ASSERT_EQ(::mkfifo(t.path("DORMEK.OLD").c_str(), 0600), 0); },
         "Cannot open \"DORMEK.OLD\" (it is a named pipe, not a file)"},
        {"a link to /dev/zero",
         [](const dos_test::TempTree& t) { std::filesystem::create_symlink("/dev/zero", t.path("DORMEK.OLD")); },
         "Cannot open \"DORMEK.OLD\" (it is a character device, not a file)"},
        {"shorter than a header", [](const dos_test::TempTree& t) { t.file("DORMEK.OLD", old_header(1, 1).substr(0, 50)); },
         "DORMEK.DAT was not written"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove_all(tree.path("DORMEK.OLD"));
        k.make_old(tree);
        tree.file("DORMEK.DAT", existing);
        const std::set<std::string> before = names_in(tree.root());
        std::string err;
        EXPECT_EQ(run(nullptr, &err), 1);
        EXPECT_NE(err.find(k.said), std::string::npos) << err;
        EXPECT_EQ(tree.read("DORMEK.DAT"), existing);
        EXPECT_EQ(names_in(tree.root()), before);
    }
}

// Whichever step of writing the new file fails, DORMEK.DAT is byte for byte
// what it was (or still absent), the temporary file is gone, and the status
// says so. Every step is failed in turn until a run has none left to fail.
TEST_F(ConverterFiles, AFailureAtAnyStepLeavesTheMenuFileAsItWas) {
    const std::string old_file = three_record_old_file();
    const std::string existing = "existing menu file \x01\x02\x03" + std::string(20000, '\xC5');
    for (const bool had_menu_file : {true, false}) {
        SCOPED_TRACE(had_menu_file ? "replacing DORMEK.DAT" : "creating dormek.dat");
        const char* name = had_menu_file ? "DORMEK.DAT" : "dormek.dat";  // a new file gets the name as given
        std::filesystem::remove(tree.path("DORMEK.DAT"));
        std::filesystem::remove(tree.path("dormek.dat"));
        tree.file("DORMEK.OLD", old_file);
        if (had_menu_file) tree.file(name, existing);
        const std::set<std::string> before = names_in(tree.root());

        std::multiset<std::string> failed;
        for (int fail_at = 1;; ++fail_at) {
            FailingSteps steps(fail_at);
            std::string out, err;
            const int status = run(steps, &out, &err);
            if (steps.failed.empty()) {  // nothing left to fail: the conversion goes through
                EXPECT_EQ(status, 0) << err;
                EXPECT_TRUE(same_bytes(tree.read(name), convert(old_file).file));
                break;
            }
            SCOPED_TRACE("call " + std::to_string(fail_at) + " fails: " + steps.failed);
            failed.insert(steps.failed);
            EXPECT_EQ(status, 1);
            EXPECT_EQ(out.find("Conversion complete"), std::string::npos) << out;
            EXPECT_NE(err.find(had_menu_file ? "DORMEK.DAT was left as it was." : "no DORMEK.DAT was written."),
                      std::string::npos)
                << err;
            EXPECT_EQ(names_in(tree.root()), before);
            if (had_menu_file) {
                EXPECT_TRUE(same_bytes(tree.read(name), existing));
            }
            ASSERT_LT(fail_at, 100) << "the steps never run out";
        }
        // Each step was failed: the header and three records make four writes.
        EXPECT_EQ(std::set<std::string>(failed.begin(), failed.end()),
                  (std::set<std::string>{"create", "keep_owner_and_mode", "write", "flush", "sync", "close", "rename"}));
        EXPECT_EQ(failed.count("write"), 4u);
    }
}

// The new file takes the old one's place only when every byte of it is on
// the disk: the rename is the last step, after the last write, the sync and
// the close.
TEST_F(ConverterFiles, TheNewFileIsSyncedAndClosedBeforeItTakesThePlaceOfTheOld) {
    tree.file("DORMEK.OLD", three_record_old_file());
    tree.file("DORMEK.DAT", "old");
    FailingSteps steps(0);
    ASSERT_EQ(run(steps), 0);
    ASSERT_GE(steps.calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(steps.calls.end() - 4, steps.calls.end()),
              (std::vector<std::string>{"flush", "sync", "close", "rename"}));
    EXPECT_EQ(std::count(steps.calls.begin(), steps.calls.end(), std::string("rename")), 1);
}

// While acting as another user, so that a file's mode counts for a test
// that runs as root; as any other user the mode counts anyway.
class AsNobody {
public:
    AsNobody() {
        if (::geteuid() == 0) dropped_ = ::seteuid(kNobody) == 0;
    }
    ~AsNobody() {
        if (dropped_) (void)::seteuid(0);
    }
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    bool dropped_ = false;
};

// A DORMEK.DAT that is not a regular file, or that we may not write, is not
// replaced: a read-only menu file was made so to keep it as it is.
TEST_F(ConverterFiles, AMenuFileThatMayNotBeReplacedIsLeftAlone) {
    struct Case {
        const char* name;
        void (*make_dat)(const dos_test::TempTree&);
        const char* said;
    };
    const Case cases[] = {
        {"a directory", [](const dos_test::TempTree& t) { t.file("DORMEK.DAT/inside", "x"); },
         "Cannot create \"DORMEK.DAT\" (it is a directory, not a file)"},
        {"a link to /dev/null",
         [](const dos_test::TempTree& t) { std::filesystem::create_symlink("/dev/null", t.path("DORMEK.DAT")); },
         "Cannot create \"DORMEK.DAT\" (it is a character device, not a file)"},
        {"a link that leads nowhere",
         [](const dos_test::TempTree& t) { std::filesystem::create_symlink(t.path("gone/menu.dat"), t.path("DORMEK.DAT")); },
         "Cannot create \"DORMEK.DAT\" (No such file or directory)"},
        {"read-only",
         [](const dos_test::TempTree& t) {
             t.file("DORMEK.DAT", "read-only menu file");
             ::chmod(t.path("DORMEK.DAT").c_str(), 0444);
         },
         "Cannot create \"DORMEK.DAT\" (Permission denied)"},
    };
    // The directory and the old file are everybody's, so that only the menu
    // file's own mode keeps another user out.
    ::chmod(tree.root().c_str(), 0777);
    tree.file("DORMEK.OLD", three_record_old_file());
    ::chmod(tree.path("DORMEK.OLD").c_str(), 0666);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove_all(tree.path("DORMEK.DAT"));
        k.make_dat(tree);
        const std::set<std::string> before = names_in(tree.root());
        const std::string link = std::filesystem::is_symlink(tree.path("DORMEK.DAT"))
                                     ? std::filesystem::read_symlink(tree.path("DORMEK.DAT")).string()
                                     : "";
        std::string out, err;
        int status = -1;
        {
            AsNobody other_user;
            status = run(&out, &err);
        }
        EXPECT_EQ(status, 1);
        EXPECT_NE(err.find(k.said), std::string::npos) << err;
        EXPECT_EQ(out, "Opening \"DORMEK.OLD\".\nHeader read\n");
        EXPECT_EQ(names_in(tree.root()), before);
        if (!link.empty()) {
            EXPECT_EQ(std::filesystem::read_symlink(tree.path("DORMEK.DAT")).string(), link);
        } else if (std::filesystem::is_directory(tree.path("DORMEK.DAT"))) {
            EXPECT_EQ(tree.read("DORMEK.DAT/inside"), "x");
        } else {
            EXPECT_EQ(tree.read("DORMEK.DAT"), "read-only menu file");
        }
    }
}

TEST_F(ConverterFiles, TheOldFileIsFoundInAnyCaseAndAnExistingMenuFileIsReplaced) {
    tree.file("Dormek.Old", three_record_old_file());
    tree.file("DORMEK.DAT", std::string(50000, 'z'));
    std::string out;
    EXPECT_EQ(run(&out), 0);
    EXPECT_EQ(out, kPreamble + progress(3) + kComplete);
    EXPECT_EQ(tree.read("DORMEK.DAT").size(), 10143u);
    EXPECT_EQ(names_in(tree.root()), (std::set<std::string>{"DORMEK.DAT", "Dormek.Old"}));
}

TEST_F(ConverterFiles, ANewMenuFileIsCreatedForItsOwnerOnly) {
    tree.file("DORMEK.OLD", three_record_old_file());
    EXPECT_EQ(run(), 0);
    ASSERT_TRUE(tree.exists("dormek.dat"));
    EXPECT_EQ(tree.read("dormek.dat").size(), 10143u);
    EXPECT_EQ(tree.permissions("dormek.dat"), 0600u);  // it holds the passwords
}

// The new file is the old one's in everything but its bytes: its mode, even
// one wider than the umask allows a new file, and (where we may give it
// away, as root) its owner and group, so that its user's menu program can go
// on reading and updating it.
TEST_F(ConverterFiles, AReplacedMenuFileKeepsItsModeAndOwner) {
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    const struct Umask {
        mode_t old = ::umask(022);
        ~Umask() { ::umask(old); }
    } umask_022;
    tree.file("DORMEK.OLD", three_record_old_file());
    for (const mode_t mode : {0644, 0640, 0604, 0666, 0600}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        tree.file("DORMEK.DAT", "old menu file");
        ::chmod(tree.path("DORMEK.DAT").c_str(), mode);
        ASSERT_EQ(::chown(tree.path("DORMEK.DAT").c_str(), owner, group), 0);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(tree.read("DORMEK.DAT").size(), 10143u);
        struct stat st {};
        ASSERT_EQ(::stat(tree.path("DORMEK.DAT").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
    }
}

// A DORMEK.DAT that is a link to the menu file elsewhere stays a link: the
// new file goes where the link leads, written beside the file it replaces.
TEST_F(ConverterFiles, ALinkedMenuFileIsReplacedWhereTheLinkLeads) {
    tree.file("DORMEK.OLD", three_record_old_file());
    tree.file("menus/real.dat", "old menu file");
    ::chmod(tree.path("menus/real.dat").c_str(), 0640);
    std::filesystem::create_symlink("menus/real.dat", tree.path("DORMEK.DAT"));
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(std::filesystem::read_symlink(tree.path("DORMEK.DAT")), "menus/real.dat");
    EXPECT_TRUE(same_bytes(tree.read("menus/real.dat"), convert(three_record_old_file()).file));
    EXPECT_EQ(tree.permissions("menus/real.dat"), 0640u);
    EXPECT_EQ(names_in(tree.path("menus")), std::set<std::string>{"real.dat"});
    EXPECT_EQ(names_in(tree.root()), (std::set<std::string>{"DORMEK.DAT", "DORMEK.OLD", "menus"}));
}

// --- The built program ----------------------------------------------------------

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// Runs convdat with no arguments in `dir`; its standard streams go to files
// in a directory of their own, so that `dir` holds only what convdat wrote.
ProgramRun run_convdat_program(const std::string& dir) {
    dos_test::TempTree streams;
    const std::string out_path = streams.path("out"), err_path = streams.path("err");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out_fd < 0 || err_fd < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        char* const argv[] = {const_cast<char*>(CONVDAT_PATH), nullptr};
        execv(CONVDAT_PATH, argv);
        _exit(127);
    }
    ProgramRun run;
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    run.out = streams.read("out");
    run.err = streams.read("err");
    return run;
}

TEST(ConvdatProgram, ConvertsTheOldFileInItsCurrentDirectory) {
    dos_test::TempTree dir;
    dir.file("DORMEK.OLD", three_record_old_file());
    const ProgramRun run = run_convdat_program(dir.root());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, kPreamble + progress(3) + kComplete);
    EXPECT_EQ(run.err, "");
    const std::string written = dir.read("dormek.dat");
    ASSERT_EQ(written.size(), 10143u);
    EXPECT_EQ(written, convert(three_record_old_file()).file);
}

TEST(ConvdatProgram, WithoutAnOldFileFailsAndLeavesTheMenuFile) {
    dos_test::TempTree dir;
    dir.file("DORMEK.DAT", "keep me");
    const ProgramRun run = run_convdat_program(dir.root());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Cannot open \"DORMEK.OLD\""), std::string::npos) << run.err;
    EXPECT_EQ(dir.read("DORMEK.DAT"), "keep me");
}

// A tmpfs of its own, mounted for the scope of a test where the machine
// lets us (root, and a kernel that allows it here); mounted() says whether.
class SmallDisk {
public:
    SmallDisk(const std::string& dir, const char* size) : dir_(dir) {
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
        if (!mounted_) why_not_ = std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    bool grow(const char* size) {
        return ::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT, (std::string("size=") + size).c_str()) == 0;
    }

private:
    std::string dir_;
    bool mounted_ = false;
    std::string why_not_;
};

// A disk of 80 KiB that holds a menu file of three menus and an old file of
// thirty: the thirty new records cannot fit, and DORMEK.DAT must come through
// byte for byte. The same files on the disk made larger convert, so the
// failure was the disk's.
TEST(ConvdatProgram, OnAFullDiskFailsAndLeavesTheMenuFileByteForByte) {
    dos_test::TempTree top;
    top.dir("disk");
    SmallDisk disk(top.path("disk"), "80k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.why_not();

    std::string old = old_header(30, 30);
    for (int n = 0; n < 30; ++n) old += old_record("Menu " + std::to_string(n), static_cast<std::int16_t>(n), 0);
    const std::string menu_file = convert(three_record_old_file()).file;
    top.file("disk/DORMEK.DAT", menu_file);
    top.file("disk/DORMEK.OLD", old);
    ASSERT_TRUE(same_bytes(top.read("disk/DORMEK.DAT"), menu_file)) << "the disk is too small for the files";
    ASSERT_TRUE(same_bytes(top.read("disk/DORMEK.OLD"), old)) << "the disk is too small for the files";

    const ProgramRun full = run_convdat_program(top.path("disk"));
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out.find("Conversion complete"), std::string::npos) << full.out;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("DORMEK.DAT was left as it was."), std::string::npos) << full.err;
    EXPECT_TRUE(same_bytes(top.read("disk/DORMEK.DAT"), menu_file));
    EXPECT_EQ(names_in(top.path("disk")), (std::set<std::string>{"DORMEK.DAT", "DORMEK.OLD"}));

    ASSERT_TRUE(disk.grow("400k"));
    const ProgramRun roomy = run_convdat_program(top.path("disk"));
    EXPECT_EQ(roomy.status, 0) << roomy.err;
    EXPECT_TRUE(same_bytes(top.read("disk/DORMEK.DAT"), convert(old).file));
    EXPECT_EQ(names_in(top.path("disk")), (std::set<std::string>{"DORMEK.DAT", "DORMEK.OLD"}));
}

}  // namespace
