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

inline std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Call number `fail_at` (counting from 1 over all steps) fails; 0 fails
// none. A failing write puts half of its bytes into the file first, and a
// failing close still closes, as the real ones do.
class FailingSteps : public ReplacementSteps {
public:
    explicit FailingSteps(int fail_at) : fail_at_(fail_at) {}

    std::FILE* create(std::string& pattern) override {
        if (fails("create", ENOSPC)) return nullptr;
        return ReplacementSteps::create(pattern);
    }
    bool keep_owner_and_mode(std::FILE* file, const ReplacementTarget& old) override {
        return !fails("keep_owner_and_mode", EPERM) && ReplacementSteps::keep_owner_and_mode(file, old);
    }
    bool write(std::FILE* file, const void* data, std::size_t size) override {
        if (fails("write", ENOSPC)) {
            ReplacementSteps::write(file, data, size / 2);
            errno = ENOSPC;
            return false;
        }
        return ReplacementSteps::write(file, data, size);
    }
    bool flush(std::FILE* file) override { return !fails("flush", ENOSPC) && ReplacementSteps::flush(file); }
    bool sync(std::FILE* file) override { return !fails("sync", EIO) && ReplacementSteps::sync(file); }
    bool close(std::FILE* file) override {
        const bool closed = ReplacementSteps::close(file);
        return !fails("close", EIO) && closed;
    }
    bool rename(const std::string& from, const std::string& to) override {
        return !fails("rename", ENOSPC) && ReplacementSteps::rename(from, to);
    }

    std::vector<std::string> calls;
    std::string failed;  // the step that failed, if one did

private:
    bool fails(const char* step, int error) {
        calls.emplace_back(step);
        if (static_cast<int>(calls.size()) != fail_at_) return false;
        failed = step;
        errno = error;
        return true;
    }
    int fail_at_;
};

}  // namespace dormek_test
