// Fuzz target: the JSON reader. Whatever it reads must write back and read again as the same
// value, and its error text must always be formed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "rux.h"
#include "tests/common/json_value_util.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_json.h"

namespace {

std::string write(t_dictionary *d) {
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    t_handle h = nullptr;
    object_method(w, gensym("getoutput"), &h);
    std::string text = h && *h ? *h : "";
    object_free(w);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    ruxfuzz::Exact text(data, size);
    t_jsonreader *reader = jsonreader_new();
    t_atom out;
    out.a_type = A_NOTHING;
    out.a_w.w_obj = nullptr;
    t_rux_err r = jsonreader_parse(reader, text.data(), static_cast<long>(text.size()), &out);
    char message[JSONREADER_ERRORSTRING_SIZE];
    jsonreader_errorstring(reader, text.data(), message);
    if (r == 0 && out.a_type == A_OBJ && object_classname(out.a_w.w_obj) == gensym("dictionary")) {
        // The first writing may normalise (an infinite float is written 0.); after that the
        // text must stay the same through every read and write.
        std::string text_in = write(reinterpret_cast<t_dictionary *>(out.a_w.w_obj));
        std::string texts[2];
        for (std::string &t : texts) {
            t_atom again;
            again.a_type = A_NOTHING;
            ruxfuzz::Exact exact(text_in);
            if (jsonreader_parse(reader, exact.data(), static_cast<long>(exact.size()), &again) != 0 ||
                again.a_type != A_OBJ) {
                std::fprintf(stderr, "written text does not read back:\n%s\n", text_in.c_str());
                std::abort();
            }
            t = write(reinterpret_cast<t_dictionary *>(again.a_w.w_obj));
            ruxtest::free_json_value(again);
            text_in = t;
        }
        if (texts[0] != texts[1]) {
            std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", texts[0].c_str(), texts[1].c_str());
            std::abort();
        }
    }
    ruxtest::free_json_value(out);
    object_free(reader);
    rux::console_pending_clear();
    return 0;
}
