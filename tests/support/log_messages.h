// DORMEK.LOG as the tests read it: its messages, one a line, without the
// date and time in front ("MM/DD/YY  HH:MM:SS  ", 20 characters) and
// without the CR of the line end.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

inline std::vector<std::string> log_messages(const std::string& file = "DORMEK.LOG") {
    std::ifstream stream(file, std::ios::binary);
    std::istringstream in(std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>()));
    std::vector<std::string> messages;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        messages.push_back(line.size() > 20 ? line.substr(20) : line);
    }
    return messages;
}

}  // namespace test_support
