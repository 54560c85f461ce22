// Fuzz target: the matrix library's XML documents. Whatever is read (whole, or in part up to a
// parse error) writes out and frees without fault; what a whole read wrote reads again, and
// from there writing is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "pxm_library.h"
#include "pxm_xml.h"
#include "rux.h"

namespace {

std::string path_of(const char *leaf) { return ruxfuzz::folder().name + "/" + leaf; }

t_pxm_result run(t_pxm_result (*op)(t_pxm_xml_document *, t_symbol *, long, t_atom *), t_pxm_xml_document *doc,
                 const char *leaf) {
    t_atom a;
    atom_setsym(&a, gensym(path_of(leaf).c_str()));
    return op(doc, nullptr, 1, &a);
}

std::string contents(const char *leaf) {
    std::string s;
    if (FILE *f = std::fopen(path_of(leaf).c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
        std::fclose(f);
    }
    return s;
}

// Reads `in`, writes `out`: whether the read was whole.
bool round(const char *in, const char *out) {
    t_pxm_xml_document *doc = pxm_xml_document_new();
    if (!doc) std::abort();
    const bool whole = run(pxm_xml_document_read, doc, in) == PXM_ERR_NONE;
    if (run(pxm_xml_document_write, doc, out) != PXM_ERR_NONE) std::abort();
    object_free(doc);
    return whole;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    pxm_library_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    if (!ruxfuzz::write_file("in.xml", data, size)) return 0;
    if (round("in.xml", "first.xml")) {
        if (!round("first.xml", "second.xml")) std::abort();
        if (!round("second.xml", "third.xml") || contents("third.xml") != contents("second.xml")) std::abort();
    }
    rux::console_pending_clear();
    return 0;
}
