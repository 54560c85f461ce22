// The boxes of the box tests: the test operator's box classes defined once, boxes made headless
// and freed with the test, recorders that catch what leaves an outlet or what a box is told, and
// registered matrices.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "box/pxm_testbox.h"
#include "common/test_atoms.h"
#include "pxm_matrix_util.h"
#include "pxm_test_util.h"
#include "pxm_wrapper.h"
#include "app/loading/loader.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_outlet.h"

namespace boxtest {

using pxmtest::box_log;
using ruxtest::L;
using ruxtest::S;

// ---- a recorder of outlets and notifications ----
struct Recorder {
    // The header comes first because one pointer serves both as the runtime's object and as the
    // Recorder its methods receive.
    t_object ob;
    // Borrowed from the test's fixture, which has to outlive the recorder; listen sets it before
    // connecting the outlet.
    std::vector<std::string> *lines;
    const char *tag;
};

// Joins tag, selector and arguments with spaces: tag "out", selector "list" and the atoms 3 and
// 1.5 give "out list 3 ?", since a float is neither a long nor a symbol.
inline std::string line_of(const char *tag, t_symbol *s, long ac, const t_atom *av) {
    std::string out = std::string(tag) + " " + s->name;
    for (long i = 0; i < ac; ++i) {
        out += " ";
        if (av[i].a_type == A_LONG)
            out += std::to_string(av[i].a_w.w_long);
        else if (av[i].a_type == A_SYM)
            out += av[i].a_w.w_sym->name;
        else
            out += "?";
    }
    return out;
}

inline void recorder_anything(Recorder *x, t_symbol *s, long ac, t_atom *av) { x->lines->push_back(line_of(x->tag, s, ac, av)); }

// The data pointer is not read, just tested for null, so a line ends in " attr" or " null", as in
// "box notify changed null".
inline void recorder_notify(Recorder *x, t_symbol *, t_symbol *msg, void *, void *data) {
    x->lines->push_back(std::string(x->tag) + " notify " + msg->name + (data ? " attr" : " null"));
}

inline t_class *recorder_class() {
    // A function static, so the class is registered on the first call and later recorders share
    // it.
    static t_class *c = [] {
        t_class *made = class_new("pxmtest_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(made, reinterpret_cast<t_method>(recorder_anything), "anything", A_GIMME, 0);
        class_addmethod(made, reinterpret_cast<t_method>(recorder_notify), "notify", A_CANT, 0);
        class_register(gensym("nobox"), made);
        return made;
    }();
    return c;
}

// ---- the box classes, defined once as the loader defines a plug-in's class ----
inline void define_plain(void *) { pxmtest::testbox_define(0); }
inline void define_nobang(void *) { pxmtest::testbox_define(RUX_PXM_MOP_WRAP_NOBANG); }

class Box : public pxmtest::Library {
protected:
    static void SetUpTestSuite() {
        pxmtest::Library::SetUpTestSuite();
        // Test suites derived from Box each run this setup in the same process; the static keeps
        // the two classes from being defined again.
        static bool defined = [] {
            rux::loader_runmain(define_plain, nullptr, nullptr, 0, gensym("pxmtestop"));
            rux::loader_runmain(define_nobang, nullptr, nullptr, 0, gensym("pxmtestop_nobang"));
            return true;
        }();
        (void)defined;
    }
    void SetUp() override {
        box_log().clear();
        lines.clear();
    }
    void TearDown() override {
        // Boxes go before recorders, so that no outlet is left connected to a recorder already
        // freed.
        for (void *b : boxes) pxmtest::testbox_free(b);
        for (void *r : recorders) freeobject(r);
        rux_pxm_queuestate(0);
    }

    void *make(std::vector<t_atom> args = {}, long flags = 0) {
        // The arguments are taken by value because the box constructor wants a writable array; an
        // empty list is passed as null with a count of 0.
        void *b = pxmtest::testbox_new(flags, static_cast<short>(args.size()), args.empty() ? nullptr : args.data());
        // A refused box comes back null and is not listed, so a test can check for null without
        // upsetting TearDown.
        if (b) boxes.push_back(b);
        return b;
    }
    void drop(void *b) {
        // Taken off the list before it is freed, or TearDown would free the box a second time.
        boxes.erase(std::remove(boxes.begin(), boxes.end(), b), boxes.end());
        pxmtest::testbox_free(b);
    }
    // Records outlet n of the box under the tag.
    void listen(void *box, long n, const char *tag) {
        auto *r = static_cast<Recorder *>(object_alloc(recorder_class()));
        // The list and tag are filled in before the outlet is connected, because the first message
        // to arrive dereferences both.
        r->lines = &lines;
        r->tag = tag;
        recorders.push_back(r);
        outlet_add(outlet_nth(box, n), r);
    }
    void listen_all(void *box) {
        listen(box, 0, "out");
        listen(box, 1, "out2");
        listen(box, 2, "dump");
    }

    static void send(void *box, const char *s, std::vector<t_atom> args = {}) {
        typedmess(static_cast<t_object *>(box), gensym(s), static_cast<long>(args.size()), args.empty() ? nullptr : args.data());
    }
    // A message into the box's right inlet (its first proxy).
    static void send_right(void *box, const char *s, std::vector<t_atom> args) {
        void *proxy = pxm_linklist_getindex(rux_pxm_obex_proxylist_get(box), 0);
        // A failed assertion returns from this helper alone; the calling test carries on without
        // the message having been sent.
        ASSERT_NE(proxy, nullptr);
        typedmess(static_cast<t_object *>(proxy), gensym(s), static_cast<long>(args.size()), args.data());
    }
    static pxm_matrix_info io_info(void *box, bool input, long index) {
        pxm_mop_io *io = input ? rux_pxm_mop_getinput(box, index) : rux_pxm_mop_getoutput(box, index);
        // Zeroed first, so a missing input, output or matrix gives an empty info, which shape()
        // prints as "? 0".
        pxm_matrix_info info{};
        if (io && io->matrix) pxmtest::msg(io->matrix, "getinfo", &info);
        return info;
    }
    static t_symbol *io_name(void *box, bool input, long index) {
        pxm_mop_io *io = input ? rux_pxm_mop_getinput(box, index) : rux_pxm_mop_getoutput(box, index);
        return io ? io->matrixname : nullptr;
    }
    // Type, plane count, then the dimensions joined by "x": four planes of char at 320 by 240 read
    // "char 4 320x240".
    static std::string shape(const pxm_matrix_info &i) {
        std::string out = std::string(i.type ? i.type->name : "?") + " " + std::to_string(i.planecount);
        for (int d = 0; d < i.dimcount; ++d) out += (d ? "x" : " ") + std::to_string(i.dim[d]);
        return out;
    }

    // Shared by the test's recorders, so the order of lines is also the order of messages between
    // different outlets.
    std::vector<std::string> lines;
    std::vector<void *> boxes;
    std::vector<void *> recorders;
};

// A registered matrix of char cells, each plane set to `value`; unregistered and freed with
// the holder.
struct Registered {
    pxm_matrix *m;
    t_symbol *name;
    Registered(const char *type, int32_t planes, std::initializer_list<int32_t> dims, int value = 0) {
        pxm_matrix_info info = pxmtest::info_of(type, planes, dims);
        m = static_cast<pxm_matrix *>(pxm_object_new(gensym("pxm_matrix"), &info));
        name = symbol_unique();
        // The pointer that registration returns replaces the one from creation, so the fill and
        // the destructor work on the registered object.
        m = static_cast<pxm_matrix *>(pxm_object_register(m, name));
        // memset writes single bytes, which equal whole cells just for char; other types, and a
        // value of 0, leave the data as created.
        if (value && info.type == gensym("char")) {
            // The earlier lock state is kept and put back, so a matrix that was already locked
            // stays locked.
            const long was = pxmtest::result_of(pxmtest::msg(m, "lock", 1L));
            std::memset(m->data, value, static_cast<size_t>(m->info.size));
            pxmtest::msg(m, "lock", was);
        }
    }
    ~Registered() { pxm_object_free(m); }
    t_atom atom() const { return S(name->name); }
};

// Reads byte 0 of the data, which is plane 0 of the first cell in a char matrix.
inline unsigned char first_cell(void *matrix) {
    auto *m = static_cast<pxm_matrix *>(matrix);
    const long was = pxmtest::result_of(pxmtest::msg(m, "lock", 1L));
    const unsigned char v = static_cast<unsigned char>(m->data[0]);
    pxmtest::msg(m, "lock", was);
    return v;
}

}  // namespace boxtest
