// The shared library exports the interface and hides everything else.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

void *library() {
    static void *handle = dlopen(RUXAPI_PATH, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

TEST(Exports, LibraryLoads) { ASSERT_NE(library(), nullptr) << dlerror(); }

TEST(Exports, InterfaceFunctionsAreExported) {
    const char *names[] = {
        // memory and critical regions
        "sysmem_newptr", "sysmem_newptrclear", "sysmem_resizeptr", "sysmem_resizeptrclear", "sysmem_ptrsize",
        "sysmem_freeptr", "sysmem_copyptr", "sysmem_newhandle", "sysmem_newhandleclear", "sysmem_resizehandle",
        "sysmem_handlesize", "sysmem_freehandle", "sysmem_lockhandle", "sysmem_ptrandhand", "sysmem_ptrbeforehand",
        "sysmem_nullterminatehandle", "sysmem_handlecatstring", "getbytes", "freebytes", "getbytes_init",
        "getbytes_refill", "critical_new", "critical_enter", "critical_exit", "critical_tryenter", "critical_free",
        // symbols
        "gensym", "symbol_init", "symbol_initstatics", "common_symbols_gettable", "utils_setcontext",
        "utils_usecontext", "symbol_stats",
        // posting
        "post", "error", "cpost", "object_post", "object_error", "object_warn", "object_bug",
        "object_error_obtrusive", "poststring", "postatom", "xsetpost", "post_displayrecent", "errorcount_get",
        "errorcount_set", "debug_print", "debug_breakpoint", "object_poststring",
        // text dialogs
        "jdialog_showtext", "jdialog_edittext",
        // data
        "inISR",
    };
    ASSERT_NE(library(), nullptr);
    for (const char *name : names) EXPECT_NE(dlsym(library(), name), nullptr) << name;
}

// Every name declared with RUX_API in the exported headers.
std::set<std::string> declared_names() {
    std::set<std::string> names;
    std::regex function(R"(RUX_API[^;(]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*\()");
    std::regex data(R"(RUX_API\s+extern[^;(]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*;)");
    for (const auto &entry : std::filesystem::directory_iterator(RUX_INCLUDE_DIR)) {
        if (entry.path().extension() != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        std::string body = text.str();
        for (const std::regex &re : {function, data})
            for (auto it = std::sregex_iterator(body.begin(), body.end(), re); it != std::sregex_iterator(); ++it)
                if ((*it)[1] != "__attribute__") names.insert((*it)[1]);
    }
    return names;
}

TEST(Exports, EveryDeclaredNameIsExported) {
    ASSERT_NE(library(), nullptr);
    std::set<std::string> names = declared_names();
    EXPECT_GT(names.size(), 300u);
    for (const std::string &name : names) EXPECT_NE(dlsym(library(), name.c_str()), nullptr) << name;
}

// The conversions of user-interface values and a sample of the accessor family, including the
// members that depart from the family rule.
TEST(Exports, ConversionsAndAccessors) {
    ASSERT_NE(library(), nullptr);
    for (const char *name :
         {"object_attr_getcolor", "object_attr_setcolor", "object_attr_get_rect", "object_attr_set_rect",
          "object_attr_getpt", "object_attr_setpt", "object_attr_getsize", "object_attr_setsize",
          "set_jrgba_from_palette_index", "set_jrgba_from_boxcolor_index", "get_boxcolor_index_from_jrgba",
          "dictionary_appendjrgba", "dictionary_appendrgbcolor", "dictionary_getdefjrgba", "dictionary_getdefrgbcolor",
          "dictionary_appendtrect", "dictionary_gettrect", "dictionary_appendtpt", "dictionary_gettpt",
          "dictionary_appendqdrect", "dictionary_getqdrect", "atomstojrgba", "atomstorgb", "jrgba_to_atoms",
          "jrgbatoatoms", "rgbtoatoms", "classname_openhelp", "classname_openrefpage", "classname_openquery",
          "jpatcher_is_patcher", "jpatcher_get_gridsize", "jpatcher_set_gridsize", "jpatcher_get_parentpatcher",
          "jpatcher_get_fileversion", "jpatcher_get_currentfileversion", "usecolor", "jbox_get_rect_for_view",
          "jbox_set_rect_for_view", "jbox_get_rect_for_sym", "jbox_set_rect_for_sym", "jbox_set_rect",
          "jbox_set_position", "jbox_set_size", "jbox_get_object", "jbox_set_hintstring", "jpatchline_get_startpoint",
          "jpatchline_get_endpoint", "textfield_get_textmargins", "textfield_set_textmargins", "jpatcher_set_locked",
          "jbox_get_mousedragdelta", "jpatchline_get_nummidpoints", "patcherview_get_presentation",
          "textfield_set_autofixwidth", "jbox_set_presentation_size"})
        EXPECT_NE(dlsym(library(), name), nullptr) << name;
    // Internal helpers stay hidden.
    for (const char *name : {"patcherview_set_presentation", "jbox_getautocompletion", "object_getdefaultcolor"})
        EXPECT_EQ(dlsym(library(), name), nullptr) << name;
}

// Box layers and dragged objects: every call, and the eight kept calls that answer 0 whatever
// they are given.
TEST(Exports, BoxLayersDragObjectsAndTheCallsAnsweringZero) {
    ASSERT_NE(library(), nullptr);
    for (const char *name : {"jbox_start_layer", "jbox_end_layer", "jbox_paint_layer", "jbox_invalidate_layer",
                             "jbox_remove_layer", "jdrag_add", "jdrag_box_add", "jdrag_object_add",
                             "jdrag_createmessage", "jdrag_createnewobj", "jdrag_createobject", "jdrag_getitemstring",
                             "jdrag_getlocation", "jdrag_getobject", "jdrag_matchdragrole", "jdrag_setboxlocation"})
        EXPECT_NE(dlsym(library(), name), nullptr) << name;
    using Zero = long (*)(void *, void *, void *);
    for (const char *name : {"callback_new", "object_refpage_get_class_info",
                             "object_refpage_get_class_info_fromclassname", "path_fileisresource", "tabfromhandle",
                             "xmltree_cdata_splittext", "xmltree_node_clonenode", "xmltree_text_splittext"}) {
        void *f = dlsym(library(), name);
        ASSERT_NE(f, nullptr) << name;
        long count = 7;
        EXPECT_EQ(reinterpret_cast<Zero>(f)(nullptr, &count, nullptr), 0) << name;
        EXPECT_EQ(count, 7) << name << " leaves its outputs alone";
    }
}

TEST(Exports, InternalFunctionsAreHidden) {
    ASSERT_NE(library(), nullptr);
    for (const char *name : {"post_warning", "post_bug", "main_debugswitch", "g_rux_memislow"})
        EXPECT_EQ(dlsym(library(), name), nullptr) << name;
    // The font table, the palette file and the quick reference are the runtime's own.
    for (const char *name : {"fonttable_add", "boxcolors_write", "quickref_collectmethods", "quickref_isinternal",
                             "quickref_ishidden", "quickref_compare"})
        EXPECT_EQ(dlsym(library(), name), nullptr) << name;
}

// Shortcuts, menu bars, toolbars and the window bar's fit stay inside the library.
TEST(Exports, MenuInternalsAreHidden) {
    ASSERT_NE(library(), nullptr);
    for (const char *name : {"jmenubar_new", "jmenubar_addmenu", "jmenubar_fromdictionary", "toolbar_new",
                             "toolbar_fromdictionary", "toolbaritem_new", "toolbar_lookup", "toolbaritem_run",
                             "jcommand_parseshortcut", "jcommand_setshortcut", "jmenu_itemtext",
                             "jmenu_buildaccelerators", "jwind_fitmenubar"})
        EXPECT_EQ(dlsym(library(), name), nullptr) << name;
}

// Neither the toolkit nor the runtime's C++ internals leak into the dynamic symbol table.
TEST(Exports, NoCppOrToolkitSymbols) {
    std::string command = std::string("nm -D --defined-only ") + RUXAPI_PATH;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    int defined = 0;
    while (std::fgets(line, sizeof(line), pipe)) {
        std::string text(line);
        ++defined;
        EXPECT_EQ(text.find("juce"), std::string::npos) << text;
        EXPECT_EQ(text.find(" _Z"), std::string::npos) << text;
        // Where the library carries its own C++ runtime, that runtime's C names stay inside
        // too: a plug-in's exceptions and pure virtual calls go to the C++ runtime it loads.
        for (const char *name : {" __cxa_", " __gxx_", " _Unwind_"}) EXPECT_EQ(text.find(name), std::string::npos) << text;
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_GT(defined, 40);
}

// The functions ("T") of the library's dynamic symbol table.
std::set<std::string> dynamic_functions() {
    std::string command = std::string("nm -D --defined-only ") + RUXAPI_PATH;
    FILE *pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    std::set<std::string> functions;
    if (!pipe) return functions;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        if (kind == "T") functions.insert(name);
    }
    EXPECT_EQ(pclose(pipe), 0);
    return functions;
}

// Plug-ins reach expressions through two functions of the library's dynamic symbol table.
TEST(Exports, ExpressionsAreInTheDynamicSymbolTable) {
    const std::set<std::string> functions = dynamic_functions();
    EXPECT_EQ(functions.count("expr_new"), 1u);
    EXPECT_EQ(functions.count("expr_eval"), 1u);
}

// Objects take part in presets through three functions of the dynamic symbol table.
TEST(Exports, PresetParticipationIsInTheDynamicSymbolTable) {
    const std::set<std::string> functions = dynamic_functions();
    for (const char *name : {"preset_store", "preset_set", "preset_int"}) EXPECT_EQ(functions.count(name), 1u) << name;
}

// Pictures, the older drawing calls and resampling: six picture functions, the 58 names of the
// pen-and-rectangle calls (three pairs of them one function each) and the ten resampling names;
// the resampler's start-up step stays inside.
TEST(Exports, PicturesOlderDrawingAndResampling) {
    const std::set<std::string> functions = dynamic_functions();
    auto count = [&](const char *prefix) {
        size_t n = 0;
        for (const std::string &name : functions) n += name.rfind(prefix, 0) == 0;
        return n;
    };
    EXPECT_EQ(count("jsvg_"), 6u);
    EXPECT_EQ(count("qd_"), 58u);
    EXPECT_EQ(count("bitwrap_"), 10u);
    EXPECT_EQ(functions.count("bitwrap_init"), 0u);
    ASSERT_NE(library(), nullptr);
    for (const auto &pair : {std::pair<const char *, const char *>{"qd_KillPoly", "qd_DisposeRgn"},
                             {"qd_PaintPoly", "qd_PaintRgn"},
                             {"qd_FramePoly", "qd_FrameRgn"}})
        EXPECT_EQ(dlsym(library(), pair.first), dlsym(library(), pair.second)) << pair.second;
}

// The data views export their model interface and nothing of their inner operations: the
// column constructor and the service windows' helpers stay inside.
TEST(Exports, DataViewsExportTheirInterfaceOnly) {
    std::string command = std::string("nm -D --defined-only ") + RUXAPI_PATH;
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    std::set<std::string> dataview, column;
    while (std::fgets(line, sizeof(line), pipe)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        if (name.rfind("jdataview_", 0) == 0) dataview.insert(name);
        if (name.rfind("jcolumn_", 0) == 0) column.insert(name);
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(dataview.size(), 55u);
    EXPECT_EQ(column.size(), 25u);
    EXPECT_EQ(column.count("jcolumn_new"), 0u);
    for (const char *name : {"jdataview_addrows", "jdataview_patchervis", "jdataview_savecolumnwidths",
                             "jcolumn_setwidth", "jcolumn_getname"})
        EXPECT_TRUE(dataview.count(name) + column.count(name)) << name;
}

}  // namespace

// The common empty operation: one function under twenty names, answering 0 whatever it is given.
TEST(Exports, TwentyNamesOfTheEmptyOperationShareOneAddress) {
    ASSERT_NE(library(), nullptr);
    const char *names[] = {"GWorldFromPict", "appbuilder_keyword", "appbuilder_register", "finder_addclass",
                           "helpstring", "hilite_clearall", "hilite_settarget", "jpopupmenu_addownerdrawitem",
                           "notify_free", "path_setpermanent", "sysmenu_delete", "sysmenu_insertsubmenu",
                           "sysmenu_setfont", "sysmenu_setshortcut", "sysparallel_worker_free",
                           "systext_ansitomac", "systext_mactoansi", "xmltree_document_xmlparse_default",
                           "xmltree_document_xmlparse_doctype_end", "xmltree_document_xmlparse_doctype_start"};
    void *first = dlsym(library(), names[0]);
    ASSERT_NE(first, nullptr);
    char text[] = "text";
    for (const char *name : names) {
        void *fn = dlsym(library(), name);
        EXPECT_EQ(fn, first) << name;
        if (!fn) continue;
        // Called as a method would be: a receiver and words of any kind.
        auto call = reinterpret_cast<long (*)(void *, ...)>(fn);
        EXPECT_EQ(call(text, 7L, 2.5, text, -1L), 0) << name;
        EXPECT_STREQ(text, "text") << name;
        EXPECT_EQ(reinterpret_cast<long (*)()>(fn)(), 0) << name;
    }
}
