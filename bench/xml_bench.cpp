// Reading a large generated XML document into a tree (bytes per second), and writing it back.
#include <benchmark/benchmark.h>

#include <string>

#include "rux.h"
#include "kernel/xmltree.h"

namespace {

// About `kilobytes` KB of nested records: elements with attributes, text, comments and CDATA.
std::string generate(long kilobytes) {
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<library>\n";
    for (long i = 0; s.size() < static_cast<size_t>(kilobytes) * 1024; ++i) {
        s += "  <book id=\"" + std::to_string(i) + "\" lang=\"en\" tags=\"a b c\">\n";
        s += "    <title>Volume " + std::to_string(i) + " of the collected notes &amp; letters</title>\n";
        s += "    <!-- entry " + std::to_string(i) + " -->\n";
        s += "    <price currency=\"EUR\">" + std::to_string(10 + i % 90) + ".50</price>\n";
        s += "    <abstract>A line of text that runs on for a while,\nthen a second line, and a third.</abstract>\n";
        s += "    <raw><![CDATA[x < y && y > z]]></raw>\n";
        s += "  </book>\n";
    }
    s += "</library>\n";
    return s;
}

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
