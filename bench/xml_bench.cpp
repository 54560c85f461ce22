// Reading a large generated XML document into a tree (bytes per second), and writing it back.
#include <benchmark/benchmark.h>

#include <string>

#include "rux.h"
#include "xml_bench_doc.h"
#include "kernel/xmltree.h"

namespace {

using benchdoc::generate;

void BM_XmlRead(benchmark::State &state) {
    const std::string text = generate(state.range(0));
    for (auto _ : state) {
        t_xmltree_document *doc = xmltree_document_new();
        if (rux::xmltree_document_readbuffer(doc, text.data(), static_cast<long>(text.size())) != 0)
            state.SkipWithError("parse failed");
        object_free(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlRead)->Arg(256)->Arg(4096)->Unit(benchmark::kMillisecond);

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
