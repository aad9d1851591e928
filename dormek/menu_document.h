// A menu file as the text form sees it, between DORMEK.DAT (menu_binary.h)
// and the text (menu_text_reader.h, menu_text_writer.h): the header and the
// menus in use, and the list of problems found on the way, each named by
// where it is in whatever the menus were read from. The rules that hold for
// a menu file whatever it was read from are menu_checks.h's. A warning is
// listed with the problems but is not one: a file with only warnings is
// still a clean file (restricted_menu_checks.h says why there are any).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "menu/data/menu_file_format.h"

// The header, and menu n at index n for every menu in use: no free records.
// Read from a text, every byte that the text does not set is 0 (nothing is
// left after a terminator); read from a file, the records are as the menu
// program reads them.
struct MenuDocument {
    MenuFileHeader header{};
    std::vector<MenuRecord> menus;
};

// The bytes of DORMEK.DAT for a document: the header, counting exactly its
// menus (record_count and menu_count), then the records in order.
std::string menu_file_bytes(const MenuDocument& document);

// Where in a menu file something is: the settings (menu -1), a menu (its
// number), or one of its selections; `key` names the field as the text does,
// nullptr the whole settings, menu or selection.
struct Place {
    int menu = -1;
    int selection = -1;
    const char* key = nullptr;
};

// What a problem's message starts with, and where it sorts among the
// others: a text's problems in the order of their lines, a file's in the
// order of their bytes.
struct Location {
    std::string name;  // "menu.toml:12:5", "DORMEK.DAT: menu 2, selection 3, kind (byte 6861)"
    std::uint64_t order = 0;
};

class Problems {
public:
    explicit Problems(std::function<Location(const Place&)> locate) : locate_(std::move(locate)) {}
    void add(const Place& place, const std::string& what) { add(locate_(place), what); }
    void add(const Location& where, const std::string& what) { found_.push_back({where, what, false}); }
    // Something to look at that the menu program runs as it is.
    void warn(const Place& place, const std::string& what) { found_.push_back({locate_(place), what, true}); }
    // The problems alone: warnings do not count.
    bool empty() const { return size() == 0; }
    std::size_t size() const { return found_.size() - warnings(); }
    std::size_t warnings() const;
    // "NAME: WHAT", or "NAME: warning: WHAT", ordered by where they are
    // (found order among equals).
    std::vector<std::string> messages() const;

private:
    struct Found {
        Location where;
        std::string what;
        bool warning = false;
    };
    std::function<Location(const Place&)> locate_;
    std::vector<Found> found_;
};
