// dormek export, import and check; see commands.h. Edit is edit_command.cpp's.
#include "dormek/commands.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "dormek/host_file_io.h"
#include "dormek/menu_binary.h"
#include "dormek/menu_text_reader.h"
#include "dormek/menu_text_writer.h"

namespace {

// Adds the "dormek: " prefix and the line end, so callers pass only the sentence. It writes to
// `err`, which keeps messages out of the text that export puts on `out`.
void say(const CommandStreams& streams, const std::string& line) {
    std::fprintf(streams.err, "dormek: %s\n", line.c_str());
}

// DAT's bytes, or a message and false. A missing DAT is a failure here:
// export and check have nothing to look at.
bool read_menu_file_bytes(const std::string& dat, std::string& bytes, const CommandStreams& streams) {
    std::string error;
    switch (read_host_file(dat, bytes, error)) {
        case ReadResult::Read:
            return true;
        case ReadResult::Missing:
            say(streams, "cannot read " + dat + " (there is no such file)");
            return false;
        case ReadResult::Failed:
            say(streams, "cannot read " + dat + " (" + error + ")");
            return false;
    }
    // Each case above returns; a value outside them counts as a failure.
    return false;
}

// Whether two names are one file that exists: the text and the menu file
// are never written over each other, which would lose the one that was read.
bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares the files the names lead to, not their spelling, so "./DORMEK.DAT" or a link to it
    // is still the same file. A name that does not exist, or any other error, gives false.
    return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

// The text is built whole in memory before any output starts, so a DAT that cannot be read or
// decoded leaves the output file untouched and standard output empty.
int export_command(const std::string& dat, const std::string& output, const CommandStreams& streams,
                   ReplacementSteps& steps) {
    // An empty name and "-" both mean standard output, so there is no file to compare.
    if (!output.empty() && output != "-" && same_file(output, dat)) {
        say(streams, output + " is " + dat + " itself; the text would take the place of the menus");
        return 1;
    }
    std::string bytes;
    if (!read_menu_file_bytes(dat, bytes, streams)) return 1;
    MenuDocument document;
    if (read_menu_file(bytes, document) != 0) {
        say(streams, dat + " is no menu file: it is " + std::to_string(bytes.size()) +
                         " bytes long, shorter than a menu file's header");
        return 1;
    }
    // The text holds what the menu program can read; menus the header
    // counts beyond the end of the file are not there to show.
    if (const int missing = missing_menus(bytes); missing > 0)
        say(streams, dat + " lacks the last " + std::to_string(missing) +
                         " of the menus its header counts; the text has the others (dormek check says more)");
    // Missing menus only cause a warning: the export goes on and can still return 0.
    const std::string text = write_menu_text(document);
    if (output.empty() || output == "-") {
        // fwrite may only fill the buffer. The flush forces the text out here, so that a full
        // disk, for example, gives status 1 instead of passing unnoticed.
        if (std::fwrite(text.data(), 1, text.size(), streams.out) != text.size() || std::fflush(streams.out) != 0) {
            say(streams, "cannot write the text on standard output");
            return 1;
        }
        return 0;
    }
    std::string error;
    if (write_host_file(output, text, steps, error) != 0) {
        say(streams, error);
        return 1;
    }
    return 0;
}

int import_command(const std::string& text_file, const std::string& dat, const CommandStreams& streams,
                   ReplacementSteps& steps) {
    std::string text, error;
    const bool from_input = text_file == "-";
    if (!from_input && same_file(text_file, dat)) {
        say(streams, text_file + " is " + dat + " itself; the menu file would take the place of its text");
        return 1;
    }
    const std::string name = from_input ? "(standard input)" : text_file;
    bool read = false;
    if (from_input) {
        read = read_stream(streams.in, text, error);
    } else {
        const ReadResult result = read_host_file(text_file, text, error);
        if (result == ReadResult::Missing) error = "there is no such file";
        read = result == ReadResult::Read;
    }
    if (!read) {
        say(streams, "cannot read " + name + " (" + error + "); " + dat + " was not touched");
        return 1;
    }
    MenuDocument document;
    std::vector<std::string> messages;
    if (read_menu_text(text, name, document, messages) != 0) {
        for (const std::string& m : messages) std::fprintf(streams.err, "%s\n", m.c_str());
        say(streams, "nothing was written: " + dat + " is as it was");
        return 1;
    }
    if (write_menu_file(dat, menu_file_bytes(document), steps, error) != MenuWrite::Written) {
        say(streams, error);
        return 1;
    }
    say(streams, wrote_menus(document.menus.size(), dat));
    return 0;
}

int check_command(const std::string& dat, const CommandStreams& streams) {
    std::string bytes;
    if (!read_menu_file_bytes(dat, bytes, streams)) return 1;
    const Problems problems = check_menu_file(bytes, dat);
    for (const std::string& m : problems.messages()) std::fprintf(streams.out, "%s\n", m.c_str());
    // Warnings alone leave the file clean: the line says so, and counts
    // them, so that they are not taken for the whole answer.
    if (problems.empty()) {
        MenuDocument document;
        read_menu_file(bytes, document);
        std::string line = dat + ": no problems found in its " + std::to_string(document.menus.size()) + " menu" +
                           (document.menus.size() == 1 ? "" : "s");
        if (const std::size_t warnings = problems.warnings(); warnings > 0)
            line += "; " + std::to_string(warnings) + " warning" + (warnings == 1 ? "" : "s") + " above";
        std::fprintf(streams.out, "%s\n", line.c_str());
    }
    std::fflush(streams.out);
    return problems.empty() ? 0 : 1;
}

std::string wrote_menus(std::size_t menus, const std::string& dat) {
    return "wrote " + std::to_string(menus) + " menu" + (menus == 1 ? "" : "s") + " to " + dat;
}
