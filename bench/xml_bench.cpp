// Reading a large generated XML document and one tag of many attributes into a tree (bytes per
// second) beside expat with empty handlers on the same bytes, and writing the document back.
#include <benchmark/benchmark.h>

#include <string>

#include "rux.h"
#include "xml_bench_doc.h"
#include "kernel/xmltree.h"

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
