// JSON: reading a large patcher-like document with our reader beside RapidJSON on the same
// bytes, and writing it back, in bytes per second.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "rux.h"
#include "tests/common/json_value_util.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_json.h"

namespace {

// A patcher of `boxes` boxes, each a nested dictionary with rectangles, texts and attributes,
// and a patch cord for every box but the last.
std::string patcher_document(int boxes) {
    // The CR LF line ends, tabs and blank lines after closing braces are part of the bytes both
    // readers must scan, so changing the layout changes the measured rates.
    std::string t = "{\r\n\t\"patcher\" : {\r\n\t\t\"fileversion\" : 1,\r\n\t\t\"rect\" : [ 34.0, 79.0, 1200.0, 800.0 ],\r\n"
                    "\t\t\"boxes\" : [ ";
    for (int i = 0; i < boxes; ++i) {
        if (i) t += ", ";
        std::string n = std::to_string(i);
        // The modulos vary the values from box to box while keeping them short: box 1234 gets the
        // id "obj-1234", the rectangle start 534.0, 234.5 and the text "metro 134 @active 1".
        t += "{\r\n\t\t\t\t\"box\" : {\r\n\t\t\t\t\t\"id\" : \"obj-" + n +
             "\",\r\n\t\t\t\t\t\"maxclass\" : \"newobj\",\r\n\t\t\t\t\t\"numinlets\" : 2,\r\n\t\t\t\t\t\"numoutlets\" : 1,"
             "\r\n\t\t\t\t\t\"outlettype\" : [ \"bang\" ],\r\n\t\t\t\t\t\"patching_rect\" : [ " +
             std::to_string(i % 700) + ".0, " + std::to_string(i % 500) + ".5, 59.0, 22.0 ],\r\n"
             "\t\t\t\t\t\"text\" : \"metro " + std::to_string(100 + i % 50) + " @active 1\",\r\n"
             "\t\t\t\t\t\"saved_attribute_attributes\" : {\r\n\t\t\t\t\t\t\"valueof\" : {\r\n"
             "\t\t\t\t\t\t\t\"parameter_longname\" : \"metro[" + n + "]\",\r\n\t\t\t\t\t\t\t\"parameter_type\" : 0\r\n"
             "\t\t\t\t\t\t}\r\n\r\n\t\t\t\t\t}\r\n\r\n\t\t\t\t}\r\n\r\n\t\t\t}\r\n";
    }
    t += " ],\r\n\t\t\"lines\" : [ ";
    // Cord i joins box i to box i + 1, so 5000 boxes give 4999 cords, the last from obj-4998 to
    // obj-4999. With one box or none the array stays empty.
    for (int i = 0; i + 1 < boxes; ++i) {
        if (i) t += ", ";
        t += "{\r\n\t\t\t\t\"patchline\" : {\r\n\t\t\t\t\t\"destination\" : [ \"obj-" + std::to_string(i + 1) +
             "\", 0 ],\r\n\t\t\t\t\t\"source\" : [ \"obj-" + std::to_string(i) + "\", 0 ]\r\n\t\t\t\t}\r\n\r\n\t\t\t}\r\n";
    }
    t += " ]\r\n\t}\r\n\r\n}\r\n";
    return t;
}

// Built on the first call and then shared by the read and write benchmarks, so they all work on
// the same bytes. Each caller fetches it before its timed loop, which keeps the building out of
// the figures.
const std::string &document() {
    static const std::string doc = patcher_document(5000);
    return doc;
}

// One reader serves all iterations, so its creation is not timed. Freeing the parsed value is
// timed, because a RapidJSON document is likewise destroyed inside its loop.
void BM_JsonRead(benchmark::State &state) {
    const std::string &doc = document();
    t_jsonreader *reader = jsonreader_new();
    for (auto _ : state) {
        t_atom out;
        // Gives the atom a defined type before the parse, since it is handed to the free below
        // even when the parse reports an error.
        out.a_type = A_NOTHING;
        if (jsonreader_parse(reader, doc.data(), static_cast<long>(doc.size()), &out) != 0) state.SkipWithError("parse failed");
        ruxtest::free_json_value(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    object_free(reader);
}
BENCHMARK(BM_JsonRead)->Unit(benchmark::kMillisecond);

void BM_RapidJsonRead(benchmark::State &state) {
    const std::string &doc = document();
    for (auto _ : state) {
        // Declared inside the loop so that every iteration starts from an empty document and pays
        // for its destruction too.
        rapidjson::Document d;
        d.Parse(doc.data(), doc.size());
        if (d.HasParseError()) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_RapidJsonRead)->Unit(benchmark::kMillisecond);

// Both readers in turn on the same document, each iteration: the pace of ours against
// RapidJSON's from the best iteration of each, which a busy machine disturbs far less than two
// benchmarks run one after the other.
void BM_JsonReadAgainstRapidJson(benchmark::State &state) {
    using clock = std::chrono::steady_clock;
    const std::string &doc = document();
    t_jsonreader *reader = jsonreader_new();
    // Larger than any real duration in seconds, so the first iteration always replaces both
    // values.
    double ours = 1e30, theirs = 1e30;
    for (auto _ : state) {
        const auto t0 = clock::now();
        t_atom out;
        out.a_type = A_NOTHING;
        if (jsonreader_parse(reader, doc.data(), static_cast<long>(doc.size()), &out) != 0) state.SkipWithError("parse failed");
        ruxtest::free_json_value(out);
        // This one reading ends our span and starts RapidJSON's. It comes after the free, so our
        // time covers building and releasing the value.
        const auto t1 = clock::now();
        {
            // The inner block destroys the document before t2 is read, which puts its release
            // inside RapidJSON's span as ours is inside the first.
            rapidjson::Document d;
            d.Parse(doc.data(), doc.size());
            benchmark::DoNotOptimize(d);
        }
        const auto t2 = clock::now();
        ours = std::min(ours, std::chrono::duration<double>(t1 - t0).count());
        theirs = std::min(theirs, std::chrono::duration<double>(t2 - t1).count());
    }
    object_free(reader);
    const double mb = static_cast<double>(doc.size()) / 1e6;
    state.counters["ours_MBps"] = mb / ours;
    state.counters["rapidjson_MBps"] = mb / theirs;
    // Both read the same bytes, so the inverse ratio of the times is the ratio of the rates: 0.040
    // s for ours and 0.010 s for RapidJSON give 0.25.
    state.counters["rate_of_rapidjson"] = theirs / ours;
    // Only reported beside the measured rate; nothing here compares the two or fails the run.
    state.counters["goal_rate"] = 0.15;
}
BENCHMARK(BM_JsonReadAgainstRapidJson)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The reader's own pace, without containers to build: one array of numbers.
void BM_JsonReadNumbers(benchmark::State &state) {
    std::string doc = "[ ";
    // Each step adds an integer and a fraction, for example "7, 7.25, ", until the text reaches 2
    // MiB (2097152 bytes); the last step may run slightly past it.
    for (int i = 0; doc.size() < (2u << 20); ++i) doc += std::to_string(i) + ", " + std::to_string(i) + ".25, ";
    // Every step leaves a trailing comma, so a final 0 is needed to make the array valid JSON.
    doc += "0 ]";
    t_jsonreader *reader = jsonreader_new();
    for (auto _ : state) {
        t_atom out;
        out.a_type = A_NOTHING;
        if (jsonreader_parse(reader, doc.data(), static_cast<long>(doc.size()), &out) != 0) state.SkipWithError("parse failed");
        ruxtest::free_json_value(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
    object_free(reader);
}
BENCHMARK(BM_JsonReadNumbers)->Unit(benchmark::kMillisecond);

void BM_RapidJsonReadNumbers(benchmark::State &state) {
    std::string doc = "[ ";
    // Must stay the same as the loop in BM_JsonReadNumbers, or the two benchmarks no longer read
    // the same text.
    for (int i = 0; doc.size() < (2u << 20); ++i) doc += std::to_string(i) + ", " + std::to_string(i) + ".25, ";
    doc += "0 ]";
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(doc.data(), doc.size());
        benchmark::DoNotOptimize(d);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}
BENCHMARK(BM_RapidJsonReadNumbers)->Unit(benchmark::kMillisecond);

void BM_JsonWrite(benchmark::State &state) {
    const std::string &doc = document();
    t_jsonreader *reader = jsonreader_new();
    t_atom out;
    out.a_type = A_NOTHING;
    // Parsed once outside the timing; every iteration then writes the same dictionary.
    jsonreader_parse(reader, doc.data(), static_cast<long>(doc.size()), &out);
    auto *d = reinterpret_cast<t_dictionary *>(out.a_w.w_obj);
    int64_t bytes = 0;
    for (auto _ : state) {
        t_jsonwriter *w = jsonwriter_new();
        jsonwriter_writedictionary(w, d);
        t_handle h = nullptr;
        object_method(w, gensym("getoutput"), &h);
        // Counts the bytes the writer produced rather than the size of the source document, as the
        // two texts need not be equally long.
        bytes += static_cast<int64_t>(sysmem_handlesize(h));
        object_free(w);
    }
    state.SetBytesProcessed(bytes);
    // The dictionary written in the loop belongs to this value, so it can be freed only after the
    // last write.
    ruxtest::free_json_value(out);
    object_free(reader);
}
BENCHMARK(BM_JsonWrite)->Unit(benchmark::kMillisecond);

}  // namespace
