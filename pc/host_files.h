// Host files beyond the DOS view: telling a regular file from a device, a
// pipe or a directory, and the steps that put a whole new file in place of
// an old one without ever leaving a half-written file under the old name.
// The converter (convert/), whose files the DOS view names, needs them
// because DOS has neither (a DOS program cannot tell a device by its name,
// and DOS has no atomic replacement); the host command dormek (dormek/)
// writes its files through them too. The paths here are host paths. The
// callers decide what is checked and in which order the steps run;
// replace_file_whole is the order for a file whose bytes are all in memory.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Why a host path, followed through symbolic links, is not a regular file
// ("a directory", "a named pipe", ...), or nullptr when it is one or when
// nothing can be seen there (whoever opens it then says why not).
const char* non_file_kind(const std::string& host_path);
// The same for what an open stream reads; nullptr for a stream without a
// host file (an in-memory stream).
const char* non_file_kind(std::FILE* file);

// The file that a whole new file replaces, and what of it the new one keeps.
struct ReplacementTarget {
    // The host path to put the new file at: the name given (the converter's
    // is the one the DOS view resolved), or, when that is a symbolic link,
    // the regular file it leads to, so the link keeps working and goes on
    // naming the file.
    std::string path;
    bool exists = false;  // an old file is there; owner, group and mode are its
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

// Fills `target` for `host_path`. Returns 0; or -1 with errno set when the
// old file may not be replaced (we could not write it: permissions, a
// read-only disk; a symbolic link that leads nowhere), and -1 with *kind set
// (errno untouched) when it is not a regular file.
int find_replacement_target(const std::string& host_path, ReplacementTarget& target, const char** kind);

// The host steps of writing a file whole and putting it in place. Each one
// that can fail returns false with errno set, the way a full or broken disk
// fails it. Every step is virtual so that a test can fail any one of them;
// the streams variant of the converter uses write and flush on any stream.
class ReplacementSteps {
public:
    virtual ~ReplacementSteps() = default;
    // A new empty file, opened for writing in binary. `pattern` ends in
    // "XXXXXX", which becomes unique in place; the name is never one that
    // exists already, and nothing but us can have the file open.
    virtual std::FILE* create(std::string& pattern);
    // Gives the new file the old one's owner, group and mode; see the
    // definition for what happens when we may not.
    virtual bool keep_owner_and_mode(std::FILE* file, const ReplacementTarget& old);
    virtual bool write(std::FILE* file, const void* data, std::size_t size);
    virtual bool flush(std::FILE* file);
    // The written bytes on the disk itself, not only in the host's cache.
    virtual bool sync(std::FILE* file);
    // Closes the stream even when it reports a failure.
    virtual bool close(std::FILE* file);
    // `from` takes the place of `to` in one step: `to` names either the old
    // file or the new one, never a mixture, whatever happens meanwhile.
    virtual bool rename(const std::string& from, const std::string& to);

    // The steps of a write in place, where the directory takes no new file
    // (pc/locked_file.h): one pwrite of `size` bytes at `offset`, the file
    // cut to `size` bytes, and its bytes on the disk.
    virtual bool write_at(int fd, const void* data, std::size_t size, off_t offset);
    virtual bool truncate(int fd, off_t size);
    virtual bool sync_descriptor(int fd);
};

// Removes a file we created and no longer want; what cannot be removed stays.
void remove_host_file(const std::string& host_path);

// The step of replace_file_whole that failed, for the caller's message.
enum class ReplacementFailure {
    None,
    Create,  // no temporary file could be made beside the target
    Write,   // giving it the old file's owner and mode, writing, flushing, syncing or closing it
    Rename,  // putting it in the target's place
};

// Writes a new file's content through the steps it is given; false, with
// errno set, when a step failed. A writer that produces its content as it
// goes (the converter, record by record) writes it so.
using ContentWriter = std::function<bool(std::FILE* file, ReplacementSteps& steps)>;

// replace_file_whole with the content from `writer`.
int replace_file_with(const ReplacementTarget& target, const ContentWriter& writer, ReplacementSteps& steps,
                      ReplacementFailure* failure);

// `bytes` become the whole file at target.path: written to a temporary
// file beside it (target.path + ".new-XXXXXX"), given the old file's owner
// and mode, flushed, synced and closed, and only then renamed over it.
// Returns 0; or -1 with errno set and *failure naming the step, the
// temporary file removed and the file at target.path as it was.
int replace_file_whole(const ReplacementTarget& target, std::string_view bytes, ReplacementSteps& steps,
                       ReplacementFailure* failure);
