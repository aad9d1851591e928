// A file opened through the DOS view (pc::dos_fopen) that closes itself
// when its scope ends: after an early return for an error, and when a test's
// script runs out and unwinds through the routine that holds it. The menu
// program's log, batch file and menu file are opened through it. Reading and
// writing are stdio's on get(); the open modes and the access of a created
// file are dos_fopen's (pc/dos_filesystem.h).
#pragma once

#include <cstdio>
#include <string_view>

#include "pc/dos_filesystem.h"

class DosFile {
public:
    DosFile(std::string_view dos_path, const char* mode, pc::FileAccess access = pc::FileAccess::Shared)
        : file_(pc::dos_fopen(dos_path, mode, access)) {}
    ~DosFile() { close(); }
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    // False when the file could not be opened.
    explicit operator bool() const { return file_ != nullptr; }
    std::FILE* get() const { return file_; }

    // Closes the file now, for a caller that must know the last buffered
    // bytes went out, or must have it closed before the program ends. True
    // when they did (fclose's answer); false as well when nothing is open.
    // The destructor then has nothing left to do.
    bool close() {
        if (file_ == nullptr) return false;
        std::FILE* const f = file_;
        file_ = nullptr;
        return std::fclose(f) == 0;
    }

private:
    std::FILE* file_ = nullptr;
};
