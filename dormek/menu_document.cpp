// The document's bytes and the ordering of its problems; see menu_document.h.
#include "dormek/menu_document.h"

#include <algorithm>

// Serialises by copying the structs' memory as it stands, so their layout in memory is the file's
// layout: three menus give 87 + 3 x 3352 = 10143 bytes.
std::string menu_file_bytes(const MenuDocument& document) {
    // Works on a copy, so the caller's document keeps its own counts.
    MenuFileHeader header = document.header;
    // At most 255 records reach here: the readers refuse more.
    header.record_count = static_cast<std::uint8_t>(document.menus.size());
    header.menu_count = static_cast<std::int16_t>(document.menus.size());
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes.reserve(sizeof header + document.menus.size() * sizeof(MenuRecord));
    for (const MenuRecord& record : document.menus) bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
    return bytes;
}

std::vector<std::string> Problems::messages() const {
    std::vector<Found> sorted = found_;
    // Must be stable: findings at the same offset or line compare equal and keep the order they
    // were added in.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Found& a, const Found& b) { return a.where.order < b.where.order; });
    std::vector<std::string> lines;
    lines.reserve(sorted.size());
    for (const Found& f : sorted) lines.push_back(f.where.name + (f.warning ? ": warning: " : ": ") + f.what);
    return lines;
}

std::size_t Problems::warnings() const {
    // size() subtracts this from found_.size(), so three entries with one warning count as two
    // problems.
    const auto warned = std::count_if(found_.begin(), found_.end(), [](const Found& f) { return f.warning; });
    return static_cast<std::size_t>(warned);
}
