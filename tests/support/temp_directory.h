// Temporary directories for tests: a directory of its own for one test,
// removed with everything in it afterwards, and one that is also the host's
// working directory while it lives (the machine takes C:'s DOS directory
// from the working directory at boot).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace test_support {

struct TempDir {
    std::filesystem::path path;  // empty when the directory could not be made
    explicit TempDir(const std::string& stem = "dormek_test") {
        std::string pattern = "/tmp/" + stem + ".XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

struct ScopedWorkingDirectory : TempDir {
    std::filesystem::path previous;
    explicit ScopedWorkingDirectory(const std::string& stem = "dormek_test")
        : TempDir(stem), previous(std::filesystem::current_path()) {
        if (!path.empty()) std::filesystem::current_path(path);
    }
    // Back to where the test started before the directory goes.
    ~ScopedWorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
    }
};

}  // namespace test_support
