// Fuzz target: any JSON value given to a preset box as its saved slots ("preset_data"), as a
// patcher file or a preset file would give it; then every slot is recalled and the slots saved
// again. Damaged slots must be refused, never sent or walked past their end.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_loader.h"
#include "tests/common/json_value_util.h"
#include "objects/preset/preset.h"

namespace {

// A patcher with the preset box and two objects its slots may name.
const char kPatcher[] =
    "{\"patcher\":{\"boxes\":["
    "{\"box\":{\"ruxclass\":\"preset\",\"id\":\"p\",\"patching_rect\":[10,10,100,40]}},"
    "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"k\",\"text\":\"pack 1 2\",\"patching_rect\":[10,100,60,20]}},"
    "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"i\",\"text\":\"int\",\"patching_rect\":[10,150,60,20]}}],"
    "\"lines\":[]}}";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    ruxfuzz::Exact text(data, size);
    t_jsonreader *reader = jsonreader_new();
    t_atom value;
    value.a_type = A_NOTHING;
    value.a_w.w_obj = nullptr;
    const bool parsed = jsonreader_parse(reader, text.data(), static_cast<long>(text.size()), &value) == 0;
    object_free(reader);
    if (!parsed) {
        ruxtest::free_json_value(value);
        return 0;
    }
    const long before = rux::jpatcher_count();
    auto *p = static_cast<rux::t_jpatcher *>(lowload_jpatcher_frombuffer(kPatcher, static_cast<long>(sizeof(kPatcher) - 1)));
    auto *x = p ? reinterpret_cast<rux::t_preset *>(rux::jpatcher_boxwithid(p, gensym("p"))) : nullptr;
    if (x) {
        // An array gives its elements, any other value itself.
        long ac = 1;
        t_atom *av = &value;
        if (value.a_type == A_OBJ && object_classname(value.a_w.w_obj) == gensym("atomarray"))
            atomarray_getatoms(reinterpret_cast<t_atomarray *>(value.a_w.w_obj), &ac, &av);
        object_attr_setvalueof(x, gensym("preset_data"), ac, av);
        object_method(x, gensym("loadbang"));
        const long slots = static_cast<long>(x->slots->size());
        for (long n = 1; n <= slots; ++n) object_method(x, gensym("int"), reinterpret_cast<void *>(n));
        t_dictionary *d = dictionary_new();
        object_method(x, gensym("jsave"), d);
        object_free(d);
    }
    ruxtest::free_json_value(value);
    ruxfuzz::free_loaded(p, before);
    return 0;
}
