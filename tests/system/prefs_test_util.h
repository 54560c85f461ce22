// Helpers for the preferences tests: a private application-data folder for the duration of a
// test, and the preferences folder inside it.
#pragma once

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "tests/system/paths/path_test_util.h"
#include "rux_preferences.h"

namespace ruxtest {

// Points $XDG_CONFIG_HOME at a new temporary folder and puts the old value back afterwards.
class ConfigFolder {
public:
    ConfigFolder() {
        const char *old = std::getenv("XDG_CONFIG_HOME");
        had_ = old != nullptr;
        if (old) old_ = old;
        setenv("XDG_CONFIG_HOME", tree_.root().c_str(), 1);
    }
    ~ConfigFolder() {
        if (had_) setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    ConfigFolder(const ConfigFolder &) = delete;
    ConfigFolder &operator=(const ConfigFolder &) = delete;

    const TempTree &tree() const { return tree_; }
    // The full name of the program's preferences folder in it.
    std::string prefs() const { return tree_.at("Orvane/Rux 5 Preferences Files"); }
    // Its path id, making it.
    short prefs_id() const {
        short path = 0;
        EXPECT_EQ(preferences_path("", 1, &path), 0);
        return path;
    }

private:
    TempTree tree_;
    bool had_ = false;
    std::string old_;
};

}  // namespace ruxtest
