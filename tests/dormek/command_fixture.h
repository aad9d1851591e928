// What the tests of the dormek commands share: streams into strings for what
// a command says, the names in a directory (to see that no temporary file is
// left), and host steps that fail one at a time the way a full or broken
// disk fails them.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pc/host_files.h"
#include "tests/support/failing_steps.h"

namespace dormek_test {

// A stream into a string.
class MemoryOut {
public:
    MemoryOut() : file_(open_memstream(&data_, &size_)) {}
    ~MemoryOut() {
        std::fclose(file_);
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

// A stream over a copy of the bytes.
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

using test_support::FailingSteps;
using test_support::names_in;

}  // namespace dormek_test
