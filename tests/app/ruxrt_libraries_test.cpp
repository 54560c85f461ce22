// What the program loads without a display: the window system's, GL's, two image decoders', the
// XML parser's and the vector picture renderer's libraries (and the dozen they bring) wait for
// the first call into them, which a headless program holding no picture and reading no XML never
// makes; the MIDI driver and the system's sequencer library load in the main loop's first turn,
// after the first document. The font, PNG and
// compression libraries wait for the first call too (the font threads make it beside start-up).
#include <gtest/gtest.h>

#include <elf.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
    for (const char *family : {"libGL.", "libGLX", "libGLdispatch", "libOpenGL", "libEGL", "libGLU", "libX11", "libXfixes", "libxcb",
                               "libjpeg", "libgif", "libexpat", "librsvg", "libcairo"})
        for (const std::string &name : names) EXPECT_NE(name.rfind(family, 0), 0u) << name << " is loaded";
    EXPECT_EQ(p.stop(SIGTERM), 0);
}

// The libraries an ELF file names as its needs (DT_NEEDED), read from the file itself.
std::vector<std::string> needed_libraries(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    auto read_at = [&in](uint64_t offset, void *to, size_t size) {
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(in.read(static_cast<char *>(to), static_cast<std::streamsize>(size)));
    };
    std::vector<std::string> needed;
    Elf64_Ehdr eh;
    if (!read_at(0, &eh, sizeof eh)) return needed;
    std::vector<Elf64_Phdr> ph(eh.e_phnum);
    if (!read_at(eh.e_phoff, ph.data(), ph.size() * sizeof(Elf64_Phdr))) return needed;
    auto file_offset = [&](uint64_t vaddr) -> uint64_t {
        for (const Elf64_Phdr &p : ph)
            if (p.p_type == PT_LOAD && vaddr >= p.p_vaddr && vaddr < p.p_vaddr + p.p_filesz)
                return vaddr - p.p_vaddr + p.p_offset;
        return UINT64_MAX;
    };
    for (const Elf64_Phdr &p : ph) {
        if (p.p_type != PT_DYNAMIC) continue;
        std::vector<Elf64_Dyn> dyn(p.p_filesz / sizeof(Elf64_Dyn));
        if (!read_at(p.p_offset, dyn.data(), dyn.size() * sizeof(Elf64_Dyn))) return needed;
        uint64_t strtab = UINT64_MAX;
        for (const Elf64_Dyn &d : dyn)
            if (d.d_tag == DT_STRTAB) strtab = file_offset(d.d_un.d_ptr);
        for (const Elf64_Dyn &d : dyn) {
            char name[256] = {};
            if (d.d_tag == DT_NEEDED && strtab != UINT64_MAX && read_at(strtab + d.d_un.d_val, name, sizeof name - 1))
                needed.emplace_back(name);
        }
    }
    return needed;
}

TEST(RuxrtLibraries, TheRuntimeLibraryLoadsTheFontImageAndCompressionLibrariesOnlyWhenCalled) {
    const std::vector<std::string> needed = needed_libraries(RUXAPI_PATH);
    ASSERT_FALSE(needed.empty()) << RUXAPI_PATH;
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end());
    for (const char *family : {"libfreetype", "libpng", "libz.", "libjpeg", "libgif", "libexpat", "libX11", "libGL",
                               "librsvg", "libcairo", "libgio", "libgobject", "libglib"})
        for (const std::string &name : needed) EXPECT_NE(name.rfind(family, 0), 0u) << name << " is loaded at start";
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

// The MIDI drivers beside the program load in the main loop's first turn after start-up, whatever
// the document needs: their settings are read and their state is on from the start (the driver
// plug-in brings the system's sequencer library); the first document's loadbang does not wait.
TEST(RuxrtLibraries, TheMidiDriversLoadAtStartWhateverTheDocument) {
    ruxtest::TempFolder folder;
    for (const char *box : {"+ 1", "notein"}) {
        const std::string file = folder.path() + "/midi_" + std::string(box[0] == '+' ? "none" : "notein") + ".ruxpat";
        std::ofstream(file) << document_with(box);
        ruxtest::TempFolder config, runtime;
        ruxtest::Program p(RUXRT_PATH, config.path(), runtime.path(), {file});
        ASSERT_TRUE(p.wait_for("ready: bang")) << p.output();
        bool loaded = false;
        for (int i = 0; i < 500 && !loaded; ++i) {
            loaded = has_family(mapped_libraries(p.pid()), "libasound");
            if (!loaded) usleep(10000);
        }
        EXPECT_TRUE(loaded) << box;
        EXPECT_EQ(p.stop(SIGTERM), 0);
        // The driver's settings are written at quit.
        std::ifstream settings(config.path() + "/Orvane/Rux 5 Preferences Files/midi@midi_mme.txt");
        std::stringstream text;
        text << settings.rdbuf();
        EXPECT_EQ(text.str().rfind("midi driverselect \"\";", 0), 0u) << box << ": " << text.str();
    }
}

}  // namespace

// A file that would be shown as text, given without a display, on the command line or by
// "openfile": the window system is never reached (its default display may be there and never
// answer, and the program would wait on it for ever); the console names the file, and the
// program runs on and quits when asked. DISPLAY unset and empty alike.
TEST(RuxrtLibraries, AFileShownAsTextWithoutADisplayIsNamedAndTheWindowSystemIsNotReached) {
    ruxtest::TempFolder folder;
    const std::string text = folder.path() + "/note.txt", json = folder.path() + "/json.pat";
    std::ofstream(text) << "a note\n";
    std::ofstream(json) << "{\"patcher\":{\"boxes\":[]}}";
    const std::string opener = folder.path() + "/opener.ruxpat";
    // loadbang -> "send rux" to a pack: the pack sends "openfile shown note.txt" to the control object.
    std::ofstream(opener)
        << "{\"patcher\":{\"fileversion\":1,\"boxes\":["
           "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"loadbang\",\"id\":\"lb\",\"patching_rect\":[10,10,60,22]}},"
           "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"pack send rux\",\"id\":\"s\","
           "\"patching_rect\":[10,50,100,22]}},"
           "{\"box\":{\"ruxclass\":\"newobj\",\"text\":\"pack openfile shown " + text + "\",\"id\":\"m\","
           "\"patching_rect\":[10,90,200,22]}}],"
           "\"lines\":[{\"patchline\":{\"source\":[\"lb\",0],\"destination\":[\"s\",0]}},"
           "{\"patchline\":{\"source\":[\"s\",0],\"destination\":[\"m\",0]}}]}}";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {text, text}, {json, json}, {"/proc/self/mem", "/proc/self/mem"}, {opener, text}};
    for (const char *display : {"unset", ""}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string("DISPLAY ") + display + ", " + c.first);
            ruxtest::TempFolder config, runtime;
            ruxtest::ProgramOptions options;
            if (std::string(display) != "unset") options.env.emplace_back("DISPLAY", display);
            ruxtest::Program p(RUXRT_PATH, config.path(), runtime.path(), {c.first}, options);
            EXPECT_TRUE(p.wait_for(c.second + ": can't open: showing it as text needs a display", 30)) << p.output();
            EXPECT_FALSE(has_family(mapped_libraries(p.pid()), "libX11")) << "the window system was reached";
            EXPECT_EQ(p.stop(SIGTERM), 0) << p.output();
        }
    }
}
