// Loading boxes: every box of a sample document (patcher arguments replacing #-words in texts and
// other entries, a placeholder, frozen and instance attributes, size limits, a subpatcher) comes
// out with the attributes and the saved text kept beside this test; and what a loaded box costs
// in kernel objects and small blocks does not grow with the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rux_attr.h"
#include "rux_class.h"
#include "rux_jbox.h"
#include "rux_jpatcher.h"
#include "rux_loader.h"
#include "rux_path.h"
#include "rux_sysmem.h"
#include "common/json_value_util.h"
#include "kernel/objects/object_internal.h"
#include "kernel/memory/sysmem.h"
#include "patcher/document/jpatcher.h"
#include "patcher/files/jpatcher_save.h"
#include "patcher/interface/ui_initclasses.h"
#include "patcher_load_util.h"
#include "patcher_test_util.h"
#include "platform/plat_file.h"

namespace {

std::string read_file(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string atom_text(const t_atom &a) {
    char number[64];
    switch (a.a_type) {
    case A_LONG:
        return std::to_string(a.a_w.w_long);
    case A_FLOAT:
        std::snprintf(number, sizeof number, "%.9g", a.a_w.w_float);
        return number;
    case A_SYM:
        return std::string("'") + (a.a_w.w_sym ? a.a_w.w_sym->name : "") + "'";
    case A_OBJ:
        return a.a_w.w_obj ? std::string("<") + object_classname(a.a_w.w_obj)->name + ">" : "<null>";
    default:
        return "<type " + std::to_string(a.a_type) + ">";
    }
}

// One line per attribute of the object, in the order of their names: the values as text.
void describe_attributes(t_object *o, const std::string &indent, std::string &out) {
    long n = 0;
    t_symbol **names = nullptr;
    if (object_attr_getnames(o, &n, &names) != RUX_ERR_NONE) return;
    std::vector<std::string> sorted;
    for (long i = 0; i < n; ++i) sorted.emplace_back(names[i]->name);
    sysmem_freeptr(names);
    std::sort(sorted.begin(), sorted.end());
    for (const std::string &name : sorted) {
        long ac = 0;
        t_atom *av = nullptr;
        out += indent + name + ":";
        if (object_attr_getvalueof(o, gensym(name.c_str()), &ac, &av) == RUX_ERR_NONE)
            for (long i = 0; i < ac && av; ++i) out += " " + atom_text(av[i]);
        else
            out += " (no value)";
        sysmem_freeptr(av);
        out += "\n";
    }
}

// Every box of the patcher front to back, with its attributes and its object's class; the
// boxes of a subpatcher after its box.
void describe_boxes(t_object *patcher, const std::string &indent, std::string &out) {
    for (t_object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        out += indent + "box " + jbox_get_id(b)->name + " of class " + object_classname(b)->name + "\n";
        describe_attributes(b, indent + "  ", out);
        t_object *inner = jbox_get_object(b);
        if (inner && inner != b) {
            out += indent + "  object of class " + object_classname(inner)->name + "\n";
            if (object_classname(inner) == gensym("jpatcher")) describe_boxes(inner, indent + "    ", out);
        }
    }
}

// Where the text differs from the kept one, with the text written beside for a look.
void expect_same(const std::string &text, const std::string &kept_file, const std::string &what) {
    const std::string expected = read_file(kept_file);
    if (text == expected) return;
    size_t at = 0;
    while (at < text.size() && at < expected.size() && text[at] == expected[at]) ++at;
    const std::string folder = plat::private_temp_folder("rux-box-load");
    const std::string written = folder + "/" + what;
    std::ofstream(written, std::ios::binary) << text;
    ADD_FAILURE() << what << " differs at byte " << at << " (written to " << written << "): \""
                  << text.substr(at > 60 ? at - 60 : 0, 160) << "\"\nkept \""
                  << expected.substr(at > 60 ? at - 60 : 0, 160) << "\"";
}

TEST(BoxLoad, EveryBoxOfASampleDocumentComesOutWithTheKeptAttributesAndSavedText) {
    // The message and comment boxes are of their own classes whatever ran before.
    ui_initclasses();
    const std::string folder = RUX_PATCHER_TEST_DATA;
    const std::string document = read_file(folder + "/box_load_sample.ruxpat");
    ASSERT_FALSE(document.empty());
    // Opened as a file with arguments, which replace the #-words of its boxes.
    const std::string temp = plat::private_temp_folder("rux-box-load");
    std::ofstream(temp + "/sample.ruxpat", std::ios::binary) << document;
    short path = 0;
    char name[MAX_FILENAME_CHARS];
    ASSERT_EQ(path_frompathname((temp + "/sample.ruxpat").c_str(), &path, name), 0);
    t_atom args[3];
    atom_setlong(args, 7);
    atom_setsym(args + 1, gensym("seven"));
    atom_setfloat(args + 2, 2.5);
    // Twice: what is read once per class must give what the first reading gave.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        long err = 0;
        auto *p = static_cast<t_object *>(fileload_extended(name, path, 0, 3, args, &err));
        ASSERT_NE(p, nullptr);
        std::string boxes;
        describe_boxes(p, "", boxes);
        expect_same(boxes, folder + "/box_load_sample_boxes.txt", "box_load_sample_boxes.txt");
        t_dictionary *d = dictionary_new();
        ASSERT_EQ(rux::jpatcher_appendtodictionary(reinterpret_cast<rux::t_jpatcher *>(p), d), 0);
        expect_same(ruxtest::json_text(d), folder + "/box_load_sample_saved.json", "box_load_sample_saved.json");
        object_free(d);
        freeobject(p);
    }
    plat::folder_remove_all(temp);
}

// The least size of a box class is read once and kept while no attribute changes: a change of
// it reaches the next box loaded.
TEST(BoxLoad, ABoxClassesNewLeastSizeReachesTheNextBoxLoaded) {
    ruxtest::probe_class();
    const std::string text = ruxtest::patcher_json(R"({"box":{"ruxclass":"newobj","id":"a","text":"+ 1","patching_rect":[10,10,1,1]}})");
    auto width_of_loaded = [&] {
        auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size())));
        EXPECT_NE(p, nullptr);
        if (!p) return 0.0;
        const double width = patchertest::box(p, "a")->patching_rect.width;
        freeobject(p);
        return width;
    };
    t_class *c = class_findbyname(gensym("box"), gensym("newobj"));
    ASSERT_NE(c, nullptr);
    long ac = 0;
    t_atom *av = nullptr;
    ASSERT_EQ(class_attr_attr_getvalueof(c, gensym("patching_size"), gensym("min"), &ac, &av), RUX_ERR_NONE);
    ASSERT_EQ(ac, 2);
    const double before = width_of_loaded();
    EXPECT_GE(before, atom_getfloat(av));
    t_atom wider[2];
    atom_setfloat(wider, before + 50);
    atom_setfloat(wider + 1, atom_getfloat(av + 1));
    ASSERT_EQ(class_attr_attr_setvalueof(c, gensym("patching_size"), gensym("min"), 2, wider), RUX_ERR_NONE);
    EXPECT_EQ(width_of_loaded(), before + 50);
    class_attr_attr_setvalueof(c, gensym("patching_size"), gensym("min"), 2, av);
    EXPECT_EQ(width_of_loaded(), before);
    sysmem_freeptr(av);
}

// A document of n "+ 1" boxes, each joined to the next.
std::string chain(long n) {
    std::string boxes, lines;
    for (long i = 0; i < n; ++i) {
        if (i) boxes += ",";
        boxes += ruxtest::newobj_json("obj-" + std::to_string(i + 1), "+ 1", 10 + (i % 40) * 20, 10 + (i / 40) * 30);
        if (i + 1 < n) {
            if (i) lines += ",";
            lines += ruxtest::line_json("obj-" + std::to_string(i + 1), 0, "obj-" + std::to_string(i + 2), 0);
        }
    }
    return ruxtest::patcher_json(boxes, lines);
}

struct Cost {
    double objects = 0;  // kernel objects alive per box while the document is open
    double blocks = 0;   // small blocks out per box
    long left = 0;       // kernel objects still alive once the document is freed
};

long blocks_out() {
    long blocks = 0;
    for (int pool = 0; pool < 2; ++pool) blocks += rux::getbytes_poolstats(pool, false).blocks;
    return blocks;
}

Cost cost_per_box(long n) {
    const std::string text = chain(n);
    const long objects = rux::objects_live_count();
    const long blocks = blocks_out();
    void *p = lowload_jpatcher_frombuffer(text.c_str(), static_cast<long>(text.size()));
    EXPECT_NE(p, nullptr);
    Cost cost;
    cost.objects = static_cast<double>(rux::objects_live_count() - objects) / static_cast<double>(n);
    cost.blocks = static_cast<double>(blocks_out() - blocks) / static_cast<double>(n);
    if (p) freeobject(p);
    cost.left = rux::objects_live_count() - objects;
    return cost;
}

TEST(BoxLoad, KernelObjectsAndBlocksPerLoadedBoxDoNotGrowWithTheDocument) {
    cost_per_box(10);  // what the first box of a class makes once
    const Cost small = cost_per_box(100);
    const Cost large = cost_per_box(2000);
    std::printf("per loaded box: %.3f kernel objects, %.2f small blocks (100 boxes: %.3f, %.2f)\n", large.objects,
                large.blocks, small.objects, small.blocks);
    // A box and its cord: the box, its text field, its object with its inlets and outlet, the
    // cord, and the few records they keep.
    EXPECT_LE(large.objects, 9.5);
    EXPECT_LE(large.blocks, 20.0);
    EXPECT_LE(large.objects, small.objects + 0.05);
    EXPECT_LE(large.blocks, small.blocks + 0.5);
    // The count is the whole process's: work that earlier tests left running may make an object
    // while it is taken (one more, in one run of ten, after some orders of the shuffled tests).
    // What grows with the boxes would leave nineteen hundred more.
    EXPECT_LE(large.left, small.left + 2) << "what a document leaves behind grows with its boxes";
}

}  // namespace
