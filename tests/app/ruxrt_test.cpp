// The program starts, posts to its console, writes the user's settings at quit and ends cleanly.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A private settings folder for the program, removed with everything in it afterwards.
class ConfigHome {
public:
    ConfigHome() {
        char name[] = "/tmp/ruxrt_config_XXXXXX";
        if (mkdtemp(name)) path_ = name;
    }
    ~ConfigHome() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// Every run gets its own settings folder, so the tests never touch the user's own settings.
ConfigHome &config_home() {
    static ConfigHome home;
    return home;
}

struct RunResult {
    int status;
    std::string out;
};

RunResult run_ruxrt(const std::string &args) {
    std::string command =
        "XDG_CONFIG_HOME='" + config_home().path() + "' " + std::string(RUXRT_PATH) + " " + args + " 2>/dev/null";
    RunResult r{-1, ""};
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) r.out += buffer;
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Ruxrt, StartsPostsAndExits) {
    RunResult r = run_ruxrt("");
    EXPECT_EQ(r.status, 0);
    // Start-up may post before it: a program without MIDI drivers beside it says so.
    EXPECT_TRUE(r.out.rfind("Rux Runtime ", 0) == 0 || r.out.find("\nRux Runtime ") != std::string::npos) << r.out;
}

TEST(Ruxrt, NamesTheFileItWasGiven) {
    RunResult r = run_ruxrt("some-patcher.ruxpat");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("some-patcher.ruxpat"), std::string::npos) << r.out;
}

TEST(Ruxrt, WritesThePreferencesAtQuit) {
    ASSERT_FALSE(config_home().path().empty());
    RunResult r = run_ruxrt("");
    ASSERT_EQ(r.status, 0);
    const std::string folder = config_home().path() + "/Orvane/Rux 5 Preferences Files/";
    std::ifstream prefs(folder + "ruxpreferences.ruxpref", std::ios::binary);
    ASSERT_TRUE(prefs.good()) << "no preferences file in " << folder;
    std::stringstream text;
    text << prefs.rdbuf();
    EXPECT_EQ(text.str().rfind("{\r\n\t\"preferences\" : ", 0), 0u) << text.str();
    EXPECT_NE(text.str().find("\"default_fontname\" : \"Arial\""), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("setsleep"), std::string::npos) << "a preference without \"save\"";
    EXPECT_TRUE(std::ifstream(folder + "ruxdialogpaths.txt").good());
    EXPECT_FALSE(std::ifstream(folder + "defaults.ruxdefaults").good()) << "no default changed";
}

// Plug-ins that carry no run path of their own find the libraries of "support" beside the
// program through the program's run path, which is therefore the older kind that serves them
// too; pxmlib is there.
TEST(Ruxrt, ItsRunPathLeadsPlugInsToItsSupportFolder) {
    FILE *pipe = popen(("readelf -d '" + std::string(RUXRT_PATH) + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string dynamic;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) dynamic += line;
    pclose(pipe);
    EXPECT_NE(dynamic.find("(RPATH)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("(RUNPATH)"), std::string::npos) << dynamic;
    EXPECT_NE(dynamic.find("$ORIGIN/support"), std::string::npos) << dynamic;
    const std::string program(RUXRT_PATH);
    const std::string support = program.substr(0, program.find_last_of('/')) + "/support/libpxmlib.so";
    EXPECT_TRUE(std::ifstream(support).good()) << support;
}

}  // namespace
