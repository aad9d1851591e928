// Helpers for the DOS tests: a temporary directory tree that a test builds
// and that disappears with it, environment settings put back when the test
// ends, and INT 21h calls through call_interrupt with the transfer buffer.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "pc/cpu.h"
#include "pc/machine_memory.h"

namespace dos_test {

class TempTree {
public:
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dos-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = std::filesystem::canonical(pattern).string();
    }
    ~TempTree() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string path(std::string_view relative) const {
        return relative.empty() ? root_ : root_ + "/" + std::string(relative);
    }
    void dir(std::string_view relative) const { std::filesystem::create_directories(path(relative)); }
    void file(std::string_view relative, std::string_view content = "") const {
        const std::filesystem::path p = path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
    }
    std::string read(std::string_view relative) const {
        std::ifstream in(path(relative), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(std::string_view relative) const { return std::filesystem::exists(path(relative)); }
    unsigned permissions(std::string_view relative) const {
        struct stat st {};
        ::stat(path(relative).c_str(), &st);
        return st.st_mode & 0777;
    }

private:
    std::string root_;
};

// Sets (or with nullopt unsets) a variable for the scope of a test.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// Copies text and its NUL into the transfer buffer.
inline void put_transfer_string(std::string_view text) {
    const pc::FarAddress b = pc::transfer_buffer();
    for (std::size_t i = 0; i <= text.size(); ++i)
        pc::write_byte(b.segment, static_cast<std::uint16_t>(b.offset + i),
                       i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// The ASCIIZ text in the transfer buffer (at most its size).
inline std::string transfer_string() {
    const pc::FarAddress b = pc::transfer_buffer();
    std::string out;
    for (std::size_t i = 0; i < pc::kTransferBufferSize; ++i) {
        const std::uint8_t c = pc::read_byte(b.segment, static_cast<std::uint16_t>(b.offset + i));
        if (c == 0) break;
        out += static_cast<char>(c);
    }
    return out;
}

// INT 21h function ah; returns call_interrupt's result (0, or AX after carry).
inline int dos_call(std::uint8_t ah, pc::RegisterBlock in, pc::RegisterBlock* out = nullptr) {
    pc::RegisterBlock ignored{};
    in.ah = ah;
    return pc::call_interrupt(0x21, in, out ? *out : ignored);
}

// 3Bh with the path in the transfer buffer.
inline int change_directory(std::string_view path) {
    put_transfer_string(path);
    pc::RegisterBlock in{};
    in.dh = static_cast<std::uint8_t>(pc::transfer_buffer().offset >> 8);
    in.dl = static_cast<std::uint8_t>(pc::transfer_buffer().offset & 0xFF);
    return dos_call(0x3B, in);
}

// 47h for drive dl (0 = current, 1 = A) into the transfer buffer; the text
// lands in *dir when the call succeeds.
inline int current_directory(std::uint8_t dl, std::string* dir = nullptr) {
    pc::RegisterBlock in{};
    in.dl = dl;
    in.si = pc::transfer_buffer().offset;
    const int rc = dos_call(0x47, in);
    if (rc == 0 && dir) *dir = transfer_string();
    return rc;
}

inline int current_drive() {
    pc::RegisterBlock out{};
    dos_call(0x19, {}, &out);
    return out.al;
}

}  // namespace dos_test
