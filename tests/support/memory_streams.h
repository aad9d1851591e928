// C streams over strings, for code that reads and writes std::FILE*: what a
// command writes (its output, its messages, a file it makes) is read back as
// a string, and what it reads comes from one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace test_support {

// A stream into a string.
class MemoryOut {
public:
    MemoryOut() : file_(open_memstream(&data_, &size_)) {}
    ~MemoryOut() {
        if (file_ != nullptr) std::fclose(file_);
        std::free(data_);
    }
    MemoryOut(const MemoryOut&) = delete;
    MemoryOut& operator=(const MemoryOut&) = delete;
    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

// A stream over a copy of the bytes; an empty one reads as /dev/null does
// (fmemopen takes no empty buffer).
class MemoryIn {
public:
    explicit MemoryIn(std::string bytes)
        : bytes_(std::move(bytes)),
          file_(bytes_.empty() ? std::fopen("/dev/null", "rb") : fmemopen(bytes_.data(), bytes_.size(), "rb")) {}
    ~MemoryIn() { std::fclose(file_); }
    MemoryIn(const MemoryIn&) = delete;
    MemoryIn& operator=(const MemoryIn&) = delete;
    std::FILE* file() { return file_; }

private:
    std::string bytes_;
    std::FILE* file_;
};

}  // namespace test_support
