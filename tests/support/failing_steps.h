// The host's whole-file replacement steps (pc/host_files.h) with one of them
// failing, for the tests of every tool that replaces a file whole (the
// converter, dormek's import): call number `fail_at` (counting from 1 over
// all steps) fails the way a full or broken disk fails it; 0 fails none. A
// failing write puts half of its bytes into the stream first, and a failing
// close still closes, as the real ones do. Every call is logged by name.
//
// Killed instead of failing (a test's forked child), the process ends at
// that call with status kKilledStatus and no clean-up of any kind, as
// SIGKILL ends it: a write it was in has put half its bytes, and nothing
// after it happens.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pc/host_files.h"

namespace test_support {

inline constexpr int kKilledStatus = 137;

enum class StepEnd { Fail, Kill };

class FailingSteps : public ReplacementSteps {
public:
    explicit FailingSteps(int fail_at, StepEnd end = StepEnd::Fail) : fail_at_(fail_at), end_(end) {}

    std::FILE* create(std::string& pattern) override {
        if (fails("create", ENOSPC)) return nullptr;
        return ReplacementSteps::create(pattern);
    }
    bool keep_owner_and_mode(std::FILE* file, const ReplacementTarget& old) override {
        return !fails("keep_owner_and_mode", EPERM) && ReplacementSteps::keep_owner_and_mode(file, old);
    }
    bool write(std::FILE* file, const void* data, std::size_t size) override {
        if (fails("write", ENOSPC, [&] {
                ReplacementSteps::write(file, data, size / 2);
                std::fflush(file);
            })) {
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
    bool write_at(int fd, const void* data, std::size_t size, off_t offset) override {
        if (fails("write_at", ENOSPC, [&] { ReplacementSteps::write_at(fd, data, size / 2, offset); })) {
            errno = ENOSPC;
            return false;
        }
        return ReplacementSteps::write_at(fd, data, size, offset);
    }
    bool truncate(int fd, off_t size) override { return !fails("truncate", EIO) && ReplacementSteps::truncate(fd, size); }
    bool sync_descriptor(int fd) override { return !fails("sync", EIO) && ReplacementSteps::sync_descriptor(fd); }

    std::vector<std::string> calls;
    std::string failed;  // the step that failed, if one did

private:
    bool fails(const char* step, int error) {
        return fails(step, error, [] {});
    }
    // `torn` is what a kill in the middle of the step leaves done.
    template <typename Torn>
    bool fails(const char* step, int error, Torn torn) {
        calls.emplace_back(step);
        if (static_cast<int>(calls.size()) != fail_at_) return false;
        if (end_ == StepEnd::Kill) {
            torn();
            ::_exit(kKilledStatus);
        }
        failed = step;
        errno = error;
        return true;
    }
    int fail_at_;
    StepEnd end_;
};

// The names in a directory: what a failed replacement must not leave behind.
inline std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

}  // namespace test_support
