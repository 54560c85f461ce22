// Reading a large generated XML document and one tag of many attributes into a tree (bytes per
// second) beside expat with empty handlers on the same bytes and beside the runtime objects such
// a tree is made of, and writing the document back.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rux.h"
#include "xml_bench_doc.h"
#include "kernel/objects/object_internal.h"
#include "kernel/memory/sysmem.h"
#include "kernel/xmltree/xmltree.h"

namespace {

using benchdoc::generate;

// Reading text into a new document and freeing the document: twice the bytes should take twice
// the time.
void read_and_free(benchmark::State &state, const std::string &text) {
    for (auto _ : state) {
        t_xmltree_document *doc = xmltree_document_new();
        if (rux::xmltree_document_readbuffer(doc, text.data(), static_cast<long>(text.size())) != 0)
            state.SkipWithError("parse failed");
        object_free(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_XmlRead(benchmark::State &state) { read_and_free(state, generate(state.range(0))); }
BENCHMARK(BM_XmlRead)->Arg(256)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// One tag of that many attributes.
void BM_XmlReadAttributes(benchmark::State &state) { read_and_free(state, benchdoc::wide_tag(state.range(0))); }
BENCHMARK(BM_XmlReadAttributes)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The parser alone on the same bytes.
void BM_ExpatEmptyHandlers(benchmark::State &state) {
    const std::string text = generate(state.range(0));
    for (auto _ : state)
        if (!benchdoc::expat_empty(text)) state.SkipWithError("parse failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ExpatEmptyHandlers)->Arg(256)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// As many runtime objects (the element class) and other small blocks as reading the document
// makes, made and freed with no XML work at all: what its tree of runtime objects costs before
// anything is parsed, linked or copied.
void BM_XmlObjectsAlone(benchmark::State &state) {
    const std::string text = generate(state.range(0));
    const long objects_before = rux::objects_live_count();
    const long blocks_before = rux::getbytes_poolstats(0, false).blocks;
    t_xmltree_document *doc = xmltree_document_new();
    rux::xmltree_document_readbuffer(doc, text.data(), static_cast<long>(text.size()));
    const auto objects = static_cast<size_t>(rux::objects_live_count() - objects_before);
    const auto blocks = static_cast<size_t>(rux::getbytes_poolstats(0, false).blocks - blocks_before);
    object_free(doc);
    t_class *c = rux::xmltree_element_class();
    std::vector<void *> made(objects), other(blocks > objects ? blocks - objects : 0);
    for (auto _ : state) {
        for (size_t i = 0; i < made.size(); ++i) made[i] = object_alloc(c);
        for (size_t i = 0; i < other.size(); ++i) other[i] = sysmem_newptr(48);
        // Freed inside the global region, as a tree's nodes are inside their document's free.
        critical_enter(nullptr);
        for (void *x : made) object_free(x);
        critical_exit(nullptr);
        for (void *p : other) sysmem_freeptr(p);
    }
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["blocks"] = static_cast<double>(blocks);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlObjectsAlone)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_XmlWriteText(benchmark::State &state) {
    const std::string text = generate(state.range(0));
    t_xmltree_document *doc = xmltree_document_new();
    rux::xmltree_document_readbuffer(doc, text.data(), static_cast<long>(text.size()));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = rux::xmltree_document_text(doc);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    object_free(doc);
}
BENCHMARK(BM_XmlWriteText)->Arg(4096)->Unit(benchmark::kMillisecond);

}  // namespace
