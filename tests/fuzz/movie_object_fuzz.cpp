// Fuzz target: the movie object reading a movie from a collective (the bytes in memory, as a
// movie inside a collective plays), then five frames out into matrices with "adapt", rectangles,
// "uyvy" and "unique", stepping by samples and the frame count and time code asked for.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "pxm_library.h"
#include "pxm_matrix.h"
#include "pxm_object.h"
#include "rux_atom.h"
#include "rux_atomarray.h"
#include "rux_object.h"
#include "rux_symbol.h"
#include "rux_sysfile.h"
#include "rux_sysmem.h"
#include "rux_xpcoll.h"

namespace {

std::string be32(uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    return s;
}

std::string chunk(const std::string &code, const std::string &data) {
    return code + be32(static_cast<uint32_t>(data.size() + 8)) + data;
}

// A collective of one entry, "fuzz.mov", holding the bytes.
std::string collective(const uint8_t *data, size_t size) {
    const std::string body(reinterpret_cast<const char *>(data), size);
    std::string name("fuzz.mov");
    name.append(4 - name.size() % 4, '\0');
    const std::string fields = chunk("fnam", name) + chunk("type", "MooV") + chunk("of32", be32(16)) +
                               chunk("sz32", be32(static_cast<uint32_t>(size)));
    return chunk("vq@c", be32(0) + be32(static_cast<uint32_t>(16 + size))) + body + chunk("dlst", chunk("dire", fields));
}

void set(void *x, const char *name, std::initializer_list<long> values) {
    t_atom atoms[8];
    long n = 0;
    for (long v : values) atom_setlong(atoms + n++, v);
    object_attr_setvalueof(x, gensym(name), n, atoms);
}

void setsym(void *x, const char *name, const char *value) {
    t_atom a;
    atom_setsym(&a, gensym(value));
    object_attr_setvalueof(x, gensym(name), 1, &a);
}

void get(void *x, const char *name) {
    long ac = 0;
    t_atom *av = nullptr;
    object_attr_getvalueof(x, gensym(name), &ac, &av);
    if (av) sysmem_freeptr(av);
}

void message(void *x, const char *name, long value) {
    t_atom a;
    atom_setlong(&a, value);
    object_method_typed(x, gensym(name), 1, &a, nullptr);
}

// The typed read's success.
bool read(void *x) {
    t_atom name, rv;
    atom_setsym(&name, gensym("fuzz.mov"));
    rv.a_type = A_NOTHING;
    object_method_typed(x, gensym("read"), 1, &name, &rv);
    long ok = 0;
    if (rv.a_type == A_OBJ && rv.a_w.w_obj) {
        t_atom second;
        if (atomarray_getindex(reinterpret_cast<t_atomarray *>(rv.a_w.w_obj), 1, &second) == 0) ok = atom_getlong(&second);
        object_free(rv.a_w.w_obj);
    }
    return ok == 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    pxm_library_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    ruxfuzz::Exact bytes(collective(data, size));
    t_sysfile *file = nullptr;
    if (sysfile_openptrsize(bytes.data(), static_cast<t_ptr_size>(bytes.size()), PATH_READ_PERM, &file) != 0 || !file)
        return 0;
    t_xpcoll *coll = xpcoll_opensysfile("fuzz.vqf", FOURCC('v', 'q', '@', 'c'), file, 0, 0, 0);
    if (!coll) return 0;
    xpcoll_reference(coll);
    void *x = pxm_object_new(gensym("pxm_qt_movie"), 32L, 24L);
    if (x && read(x)) {
        pxm_matrix_info info;
        pxm_matrix_info_default(&info);
        info.dimcount = 2;
        info.dim[0] = 32;
        info.dim[1] = 24;
        void *out = pxm_object_new(gensym("pxm_matrix"), &info);
        set(x, "adapt", {static_cast<long>(size % 2)});
        set(x, "srcrect", {2, 3, 200, 100});
        set(x, "dstrect", {1, 1, 20, 15});
        set(x, "usesrcrect", {1});
        set(x, "usedstrect", {static_cast<long>(size % 3 == 0)});
        set(x, "unique", {static_cast<long>(size % 5 == 0)});
        // Frames are output from small movies only: a damaged file may declare a size of millions
        // of pixels, and converting whole frames of it under the instrumentation takes minutes
        // without reaching any code the small ones do not.
        long dimc = 0;
        t_atom *dimv = nullptr;
        object_attr_getvalueof(x, gensym("moviedim"), &dimc, &dimv);
        const long pixels = dimc >= 2 ? atom_getlong(dimv) * atom_getlong(dimv + 1) : 0;
        if (dimv) sysmem_freeptr(dimv);
        for (long f = 0; f < 5 && out && pixels <= 512 * 512; ++f) {
            if (f == 2) setsym(x, "colormode", "uyvy");
            message(x, "frame", f * 3);
            pxm_object_method(x, gensym("matrix_calc"), nullptr, out);
        }
        message(x, "frame_true", 4);
        message(x, "jump_true", -2);
        get(x, "framecount");
        get(x, "timecode");
        get(x, "timecodeinfo");
        if (out) object_free(out);
    }
    if (x) object_free(x);
    xpcoll_dereference(coll);
    rux::console_pending_clear();
    return 0;
}
