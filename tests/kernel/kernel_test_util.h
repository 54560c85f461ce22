// Helpers for kernel tests: a record of the console lines posted during a test.
#pragma once

#include <string>
#include <vector>

#include "tools/console.h"

namespace ruxtest {

// Starts from an empty console; lines() returns the texts posted since.
class ConsoleCapture {
public:
    ConsoleCapture() { rux::console_pending_clear(); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (auto &p : rux::console_pending()) out.push_back(p.text);
        return out;
    }
    bool contains(const std::string &text) const {
        for (auto &l : lines())
            if (l == text) return true;
        return false;
    }
    bool has_line_starting(const std::string &start) const {
        for (auto &l : lines())
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }
    void clear() { rux::console_pending_clear(); }
};

}  // namespace ruxtest
