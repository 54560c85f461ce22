// What the program loads without a display: the window system's, GL's, two image decoders' and
// the XML parser's libraries (and the dozen they bring) wait for the first call into them, which
// a headless program holding no picture and reading no XML never makes; the MIDI driver and the
// system's sequencer library wait for the first document that needs MIDI.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "common/program_run.h"

namespace {

// The file names of the shared objects a process has mapped.
std::set<std::string> mapped_libraries(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) names.insert(line.substr(slash + 1));
    }
    return names;
}

TEST(RuxrtLibraries, AHeadlessProgramLoadsNeitherTheWindowSystemNorGlNorImageDecoders) {
    ruxtest::TempFolder config, runtime;
    ruxtest::Program p(RUXRT_PATH, config.path(), runtime.path(), {RUX_EXAMPLES_DIR "/hello.ruxpat"});
    ASSERT_TRUE(p.wait_for("print: 8")) << p.output();
    const std::set<std::string> names = mapped_libraries(p.pid());
    ASSERT_FALSE(names.empty());
    for (const char *family : {"libGL.", "libGLX", "libGLdispatch", "libOpenGL", "libEGL", "libGLU", "libX11", "libxcb",
                               "libjpeg", "libgif", "libexpat"})
        for (const std::string &name : names) EXPECT_NE(name.rfind(family, 0), 0u) << name << " is loaded";
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

bool has_family(const std::set<std::string> &names, const char *family) {
    for (const std::string &name : names)
        if (name.rfind(family, 0) == 0) return true;
    return false;
}

// A document whose loadbang prints "ready: bang", holding one more box of the given text.
std::string document_with(const std::string &text) {
    return "{\"patcher\":{\"fileversion\":1,\"rect\":[100,100,400,300],\"boxes\":["
           "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"loadbang\",\"id\":\"obj-1\",\"numinlets\":1,"
           "\"numoutlets\":1,\"patching_rect\":[10,10,60,22]}},"
           "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"print ready\",\"id\":\"obj-2\",\"numinlets\":1,"
           "\"numoutlets\":0,\"patching_rect\":[10,50,60,22]}},"
           "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"" + text + "\",\"id\":\"obj-3\",\"numinlets\":1,"
           "\"numoutlets\":1,\"patching_rect\":[100,10,60,22]}}],"
           "\"lines\":[{\"patchline\":{\"source\":[\"obj-1\",0],\"destination\":[\"obj-2\",0]}}]}}";
}

TEST(RuxrtLibraries, TheMidiDriverIsOpenedForTheFirstDocumentThatNeedsIt) {
    ruxtest::TempFolder folder;
    struct Case {
        const char *box;
        bool midi;
    };
    for (const Case c : {Case{"+ 1", false}, Case{"notein", true}}) {
        const std::string file = folder.path() + "/midi_" + std::to_string(c.midi) + ".ruxpat";
        std::ofstream(file) << document_with(c.box);
        ruxtest::TempFolder config, runtime;
        ruxtest::Program p(RUXRT_PATH, config.path(), runtime.path(), {file});
        ASSERT_TRUE(p.wait_for("ready: bang")) << p.output();
        const std::set<std::string> names = mapped_libraries(p.pid());
        ASSERT_FALSE(names.empty());
        // The driver plug-in brings the system's sequencer library.
        EXPECT_EQ(has_family(names, "libasound"), c.midi) << c.box;
        EXPECT_EQ(p.stop(SIGTERM), 0);
        // The driver's settings are written at quit as a start that opened it wrote them.
        std::ifstream settings(config.path() + "/Orvane/Rux 5 Preferences Files/midi@midi_mme.txt");
        std::stringstream text;
        text << settings.rdbuf();
        EXPECT_EQ(text.str().rfind("midi driverselect \"\";", 0), 0u) << c.box << ": " << text.str();
    }
}

}  // namespace
