// Fuzz target: the XML reader. Whatever it reads must write out as text that it reads again,
// and that second reading must write the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "rux.h"
#include "rux_xmltree.h"
#include "kernel/xmltree/xmltree.h"

namespace {

// The document's text after reading `text`, or false when it does not read.
bool round(const std::string &given, std::string &written) {
    t_xmltree_document *doc = xmltree_document_new();
    if (!doc) std::abort();
    ruxfuzz::Exact text(given);
    bool ok = rux::xmltree_document_readbuffer(doc, text.data(), static_cast<long>(text.size())) == RUX_ERR_NONE;
    if (ok) written = rux::xmltree_document_text(doc);
    object_free(doc);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    ruxfuzz::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16) return 0;
    std::string first, second;
    if (round(std::string(reinterpret_cast<const char *>(data), size), first)) {
        if (!round(first, second)) std::abort();
        std::string third;
        if (!round(second, third) || third != second) std::abort();
    }
    rux::console_pending_clear();
    return 0;
}
