/*
 * Gives each distinct message name a number from kMsgRegisteredFirst upward, in registration
 * order, in one table shared by the whole process. Every call locks the table's mutex. Register
 * and Find both do a linear, case-blind scan, so "Foo" and "FOO" get the same number, and the
 * table keeps the spelling that was registered first.
 */
#include "ui/Messages.h"

#include <mutex>
#include <vector>

#include "base/CaseBlind.h"
#include "ui/Names.h"

namespace ui {
namespace {

struct Table {
    std::mutex mutex;
    std::vector<std::string> names;  // index + kMsgRegisteredFirst is the number
};

Table& TheTable() {
    static Table table;
    return table;
}

// Caller must hold table.mutex. The position in the list is the number: the first name is 0xC000,
// the third is 0xC002.
std::optional<uint32_t> FindLocked(const Table& table, std::string_view name) {
    for (size_t i = 0; i < table.names.size(); ++i) {
        if (base::EqualsNoCase(table.names[i], name)) {
            return static_cast<uint32_t>(kMsgRegisteredFirst + i);
        }
    }
    return std::nullopt;
}

}  // namespace

uint32_t MessageRegistry::Register(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    if (auto found = FindLocked(table, name)) {
        return *found;
    }
    // Allows 0x4000 names, which puts the last one at 0xFFFF; once the list holds 0x4000 names,
    // each new name gets 0.
    if (table.names.size() > kMsgRegisteredLast - kMsgRegisteredFirst) {
        return 0;
    }
    table.names.emplace_back(name);
    return static_cast<uint32_t>(kMsgRegisteredFirst + table.names.size() - 1);
}

std::optional<uint32_t> MessageRegistry::Find(std::string_view name) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    return FindLocked(table, name);
}

std::optional<std::string> MessageRegistry::NameOf(uint32_t message) {
    Table& table = TheTable();
    std::lock_guard lock(table.mutex);
    // The first test keeps the unsigned subtraction from wrapping. With two names, 0xC001 gives
    // the second name and 0xC002 gives nothing.
    if (message < kMsgRegisteredFirst || message - kMsgRegisteredFirst >= table.names.size()) {
        return std::nullopt;
    }
    return table.names[message - kMsgRegisteredFirst];
}

}  // namespace ui
