// write_log and the log file path; see activity_log.h.
#include "menu/state/activity_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "menu/state/handoff.h"
#include "pc/cpu.h"
#include "pc/dos_filesystem.h"

std::string log_file_path = "DORMEK.LOG";

namespace {

// Start-up's search, made when the first line is written: the full DOS
// paths it looks at, in order, as they were at start-up (the current
// directory may change before then, to a selection's working directory).
// Empty when there is nothing left to search.
std::vector<std::string> g_log_candidates;

// last_action holds 80 characters with both quotes: 78 of the message.
constexpr std::size_t kQuotedMax = sizeof HandoffBlock::last_action - 1;
constexpr std::size_t kQuotedMessageMax = kQuotedMax - 2;

struct DosDateTime {
    unsigned year = 0, month = 0, day = 0;
    unsigned hour = 0, minute = 0, second = 0;
};

DosDateTime dos_now() {
    DosDateTime now;
    pc::RegisterBlock in{}, out{};
    in.ah = 0x2A;  // get date: CX year, DH month, DL day
    pc::call_interrupt(0x21, in, out);
    now.year = static_cast<unsigned>(out.ch << 8 | out.cl);
    now.month = out.dh;
    now.day = out.dl;
    in.ah = 0x2C;  // get time: CH hour, CL minute, DH second
    pc::call_interrupt(0x21, in, out);
    now.hour = out.ch;
    now.minute = out.cl;
    now.second = out.dh;
    return now;
}

// The line is made whole in memory and goes out in one append under the
// log's lock (dos_append_whole): terminals that share one log, on this host
// or over a network file system, each add whole lines, never parts of one
// between another's. Its bytes are those a DOS text stream writes: every
// "\n", the message's own as well, as CR LF.
void append_line(const char* message) {
    const DosDateTime now = dos_now();
    // The modulo keeps every field at two digits even for values DOS never gives.
    char stamp[21];
    std::snprintf(stamp, sizeof stamp, "%02u/%02u/%02u  %02u:%02u:%02u  ", now.month % 100, now.day % 100,
                  now.year % 100, now.hour % 100, now.minute % 100, now.second % 100);
    std::string line = stamp;
    if (message[0] != '<') line += "-> ";
    for (const char* c = message; *c != '\0'; ++c) {
        if (*c == '\n') line += '\r';
        line += *c;
    }
    line += "\r\n";
    // A log that cannot be opened or written loses the line without a word;
    // last_action is still updated.
    (void)pc::dos_append_whole(log_file(), line);
}

}  // namespace

void reset_activity_log() {
    log_file_path = "DORMEK.LOG";
    g_log_candidates.clear();
}

void choose_log_file_path(std::string_view log_file_name, bool search, std::string_view data_file_path) {
    g_log_candidates.clear();
    log_file_path = std::string(log_file_name);
    // A search along PATH reads whole directories (DOS may spell a name in
    // any case), and most runs write no line before they end or the user
    // chooses something: the places are fixed now and looked at when the
    // first line is written.
    if (search)
        for (const std::string& dir : pc::dos_search_directories(log_file_name))
            if (std::string candidate = pc::full_dos_path(dir + std::string(log_file_name)); !candidate.empty())
                g_log_candidates.push_back(std::move(candidate));
    // The menu file's directory, as a full DOS path from here; the log's
    // own name without any directory of its own (the two share DKVBAT's
    // stem, and so its directory).
    const pc::ResolvedPath data = pc::resolve_dos_path(data_file_path);
    if (data.status != pc::PathStatus::Ok && data.status != pc::PathStatus::NotReady) return;
    const std::size_t data_slash = data.dos.find_last_of("\\/");
    const std::size_t name_slash = log_file_name.find_last_of("\\/:");
    if (data_slash == std::string::npos) return;
    const std::string_view name = name_slash == std::string_view::npos ? log_file_name : log_file_name.substr(name_slash + 1);
    log_file_path = data.dos.substr(0, data_slash + 1) + std::string(name);
}

const std::string& log_file() {
    for (const std::string& candidate : g_log_candidates) {
        if (pc::dos_file_exists(candidate)) {
            log_file_path = pc::resolve_dos_path(candidate).dos;
            break;
        }
    }
    g_log_candidates.clear();
    return log_file_path;
}

void write_log(const char* format, ...) {
    // A message longer than the 161-character buffer is cut at 161: the end of
    // a long description or command is the least telling part of a log line.
    char message[kLogMessageMax + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (n < 0) message[0] = '\0';

    append_line(message);

    // The quoted copy keeps both quotes and as much of the message as fits
    // between them (78 characters), so the launcher always hands back one
    // well-formed quoted argument.
    char quoted[kQuotedMax + 1];
    const std::size_t length = strnlen(message, kQuotedMessageMax);
    quoted[0] = '"';
    std::memcpy(quoted + 1, message, length);
    quoted[length + 1] = '"';
    quoted[length + 2] = '\0';
    handoff_write_last_action(quoted);
}
