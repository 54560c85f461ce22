// Each test runs in a process of its own: it watches the first load of the library.
// pxmlib comes into a started runtime as matrix plug-ins bring it: the program runs the
// runtime's start-up, then opens a plug-in that links the library and has no run path of its
// own, so the library is found through the program's run path in "support" beside it. The
// library starts itself once, with the start-up file of the program's folder evaluated.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "rux.h"
#include "common/stdout_capture.h"

extern "C" void main_startup(void);

namespace {

// The console's lines written while `fn` runs (the program echoes them to standard output).
template <typename F> std::string console_of(F fn) { return ruxtest::stdout_of(fn); }

size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void *load_probe() {
    void *plugin = dlopen(PXM_LOAD_PROBE, RTLD_NOW | RTLD_LOCAL);
    if (!plugin) return nullptr;
    if (auto entry = reinterpret_cast<void (*)(void *)>(dlsym(plugin, "main"))) entry(plugin);
    return plugin;
}

void *library() { return dlopen("libpxmlib.so", RTLD_NOW | RTLD_NOLOAD); }

template <typename T> T symbol(const char *name) { return reinterpret_cast<T>(dlsym(library(), name)); }

std::string folder_of(const std::string &path) { return path.substr(0, path.find_last_of('/')); }

// The symbol variables the library exports, as the dynamic linker sees them.
std::set<std::string> symbol_variables(const std::string &path) {
    std::set<std::string> names;
    FILE *pipe = popen(("nm -D --defined-only '" + path + "'").c_str(), "r");
    if (!pipe) return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        const std::string name = text.substr(text.rfind(' ') + 1);
        if (name.rfind("_pxm_sym_", 0) == 0) names.insert(name);
    }
    pclose(pipe);
    return names;
}

TEST(PxmLoadIsolated, APluginBringsTheLibraryInAndItStartsOnce) {
    EXPECT_EQ(pixmo_bridge_resolve(), 0) << "nothing of the library before the plug-in";
    void *plugin = nullptr;
    const std::string first = console_of([&] { plugin = load_probe(); });
    ASSERT_NE(plugin, nullptr) << dlerror();
    EXPECT_EQ(count_of(first, "Pixmo 1.7.0 installed"), 1u) << first;
    EXPECT_EQ(reinterpret_cast<intptr_t>(gensym("pxm_load_probe")->thing), 2) << "the plug-in used the library";

    // The library came from "support" beside the program.
    ASSERT_NE(library(), nullptr);
    Dl_info info{};
    ASSERT_NE(dladdr(dlsym(library(), "pxm_library_start"), &info), 0);
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(folder_of(info.dli_fname), folder_of(exe) + "/support");

    // Its start-up evaluated the program folder's "pixmo-config.txt" ("qtoptimize" 0).
    ASSERT_NE(symbol<int32_t *>("_pxm_qt_optimize"), nullptr);
    EXPECT_EQ(*symbol<int32_t *>("_pxm_qt_optimize"), 0);

    // Loading more plug-ins (or the same again) starts nothing again.
    const std::string again = console_of([&] {
        void *second = load_probe();
        EXPECT_NE(second, nullptr);
        auto start = symbol<int32_t (*)()>("pxm_library_start");
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start(), 0);
        auto registration = symbol<int32_t (*)()>("pxm_library_registerclasses");
        ASSERT_NE(registration, nullptr);
        EXPECT_EQ(registration(), 0);
    });
    EXPECT_EQ(count_of(again, "Pixmo"), 0u) << again;

    EXPECT_EQ(pixmo_bridge_resolve(), 1);
    EXPECT_EQ(gensym("pixmo")->thing, gensym("pxm")->thing);
}

TEST(PxmLoadIsolated, EveryExportedSymbolVariableIsFilled) {
    ASSERT_NE(load_probe(), nullptr) << dlerror();
    Dl_info info{};
    ASSERT_NE(dladdr(dlsym(library(), "pxm_library_start"), &info), 0);
    const std::set<std::string> all = symbol_variables(info.dli_fname);
    // The codec symbols are the movie framework's: its start, at the first idle tick, fills them.
    std::set<std::string> names, codecs;
    for (const std::string &name : all) (name.rfind("_pxm_sym_codec_", 0) == 0 ? codecs : names).insert(name);
    EXPECT_EQ(names.size(), 131u);
    EXPECT_EQ(codecs.size(), 91u);
    for (const std::string &name : names) {
        auto *slot = static_cast<t_symbol **>(dlsym(library(), name.c_str()));
        ASSERT_NE(slot, nullptr) << name;
        EXPECT_NE(*slot, nullptr) << name << " was not filled";
    }
    const struct {
        const char *variable;
        const char *text;
    } special[] = {
        {"_pxm_sym_insertindex", "insert"},
        {"_pxm_sym_deleteindex", "delete"},
        {"_pxm_sym_nothing", ""},
        {"_pxm_sym_err_calculate", "could not calculate"},
        {"_pxm_sym_err_lockout_stack", "lockout stack underflow or overflow"},
        {"_pxm_sym_gl_tri_strip", "tri_strip"},
        {"_pxm_sym_pxm_linklist", "pxm_linklist"},
    };
    for (const auto &s : special) {
        auto *slot = static_cast<t_symbol **>(dlsym(library(), s.variable));
        ASSERT_NE(slot, nullptr) << s.variable;
        EXPECT_EQ(*slot, gensym(s.text)) << s.variable;
    }
}

}  // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    char config[] = "/tmp/rux-pxm-load-config-XXXXXX";
    if (mkdtemp(config)) setenv("XDG_CONFIG_HOME", config, 1);
    main_startup();
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    return result;
}
