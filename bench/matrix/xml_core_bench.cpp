// The matrix library's XML documents, attribute files and listeners: reading a generated document
// and one tag of many attributes (bytes per second) beside expat with empty handlers on the same
// bytes, writing it, an export and import of twenty attributes, and one listener notification.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/xml_bench_doc.h"
#include "pxm_attr.h"
#include "pxm_bench_start.h"
#include "pxm_listener.h"
#include "pxm_xml.h"
#include "rux_atom.h"
#include "rux_class.h"
#include "rux_mess.h"
#include "rux_notify.h"
#include "rux_object.h"

namespace {

// A private folder for the files, removed at the end.
char g_folder[64] = "";

// Makes the folder on the first call and answers the kept name afterwards. While g_folder is
// empty, which is also the answer when mkdtemp fails, the next call tries again.
const char *folder_name() {
    if (!g_folder[0]) {
        // A writable array, because mkdtemp replaces the X characters in place; the name is kept
        // only once the folder exists.
        char pattern[] = "/tmp/pxm-xml-bench-XXXXXX";
        if (mkdtemp(pattern)) {
            std::snprintf(g_folder, sizeof g_folder, "%s", pattern);
            // Registered only when a folder was made, so it runs once at exit. The lambda captures
            // nothing, as atexit takes a plain function pointer, and reads the global instead.
            std::atexit([] { std::system((std::string("rm -rf '") + g_folder + "'").c_str()); });
        }
    }
    return g_folder;
}

std::string folder() { return folder_name(); }

// The full path as a symbol atom, the one argument that the read, write, export and import calls
// below are given.
t_atom file_atom(const std::string &leaf) {
    t_atom a;
    atom_setsym(&a, gensym((folder() + "/" + leaf).c_str()));
    return a;
}

// The generated document of `kilobytes` KB as a file; answers its size.
size_t document_file(long kilobytes, const std::string &leaf) {
    const std::string text = benchdoc::generate(kilobytes);
    FILE *f = std::fopen((folder() + "/" + leaf).c_str(), "wb");
    if (!f) return 0;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return text.size();
}

// Reading a file into a new document and freeing the document: twice the bytes should take
// twice the time.
void read_and_free(benchmark::State &state, const std::string &leaf, size_t bytes) {
    // The caller passes the file's size in bytes, since the loop sees only its name; the rate is
    // that size times the iterations.
    t_atom name = file_atom(leaf);
    for (auto _ : state) {
        t_pxm_xml_document *doc = pxm_xml_document_new();
        if (pxm_xml_document_read(doc, nullptr, 1, &name) != PXM_ERR_NONE) state.SkipWithError("read failed");
        object_free(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

void BM_PxmXmlRead(benchmark::State &state) {
    // The size is part of the name, as in read256.xml, so each argument has its own file.
    const std::string leaf = "read" + std::to_string(state.range(0)) + ".xml";
    read_and_free(state, leaf, document_file(state.range(0), leaf));
}
BENCHMARK(BM_PxmXmlRead)->Arg(256)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// One tag of that many attributes.
void BM_PxmXmlReadAttributes(benchmark::State &state) {
    const std::string text = benchdoc::wide_tag(state.range(0));
    const std::string leaf = "attributes" + std::to_string(state.range(0)) + ".xml";
    FILE *f = std::fopen((folder() + "/" + leaf).c_str(), "wb");
    if (!f) return state.SkipWithError("cannot write the file");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    read_and_free(state, leaf, text.size());
}
BENCHMARK(BM_PxmXmlReadAttributes)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The parser alone on the same bytes.
void BM_ExpatEmptyHandlers(benchmark::State &state) {
    // Parsed straight from memory, so unlike BM_PxmXmlRead this time has no file access in it.
    const std::string text = benchdoc::generate(state.range(0));
    for (auto _ : state)
        if (!benchdoc::expat_empty(text)) state.SkipWithError("parse failed");
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ExpatEmptyHandlers)->Arg(256)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_PxmXmlWrite(benchmark::State &state) {
    // The source is written and loaded once before the loop, so only the writing is timed; every
    // iteration writes the same target.
    document_file(state.range(0), "source.xml");
    t_atom source = file_atom("source.xml");
    t_atom target = file_atom("written.xml");
    t_pxm_xml_document *doc = pxm_xml_document_new();
    pxm_xml_document_read(doc, nullptr, 1, &source);
    for (auto _ : state)
        if (pxm_xml_document_write(doc, nullptr, 1, &target) != PXM_ERR_NONE) state.SkipWithError("write failed");
    // The written text need not be as long as the source, so the rate uses the size of the file
    // produced, found by seeking to its end.
    FILE *f = std::fopen((folder() + "/written.xml").c_str(), "rb");
    long bytes = 0;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        bytes = std::ftell(f);
        std::fclose(f);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    object_free(doc);
}
BENCHMARK(BM_PxmXmlWrite)->Arg(4096)->Unit(benchmark::kMillisecond);

// A library class with twenty long attributes a user may read and set.
struct Twenty {
    t_object ob;
    int32_t values[20];
};

// The class is built on the first call and kept for later ones. It is given this same function as
// its constructor, so creating an object by class name would come here too.
void *twenty_new() {
    static t_class *const c = [] {
        t_class *k = pxm_class_new("benchxml_twenty", reinterpret_cast<t_method>(twenty_new), nullptr, sizeof(Twenty),
                                   A_CANT, 0);
        // Each attribute is tied to one array element by its byte offset: value3 lies 3 * 4 = 12
        // bytes past the start of values.
        for (int i = 0; i < 20; ++i) {
            const std::string name = "value" + std::to_string(i);
            pxm_class_addattr(k, static_cast<t_object *>(pxm_object_new(
                                     gensym("pxm_attr_offset"), name.c_str(), gensym("long"), 0L, nullptr, nullptr,
                                     static_cast<long>(offsetof(Twenty, values) + sizeof(int32_t) * i))));
        }
        return k;
    }();
    auto *x = static_cast<Twenty *>(object_alloc(c));
    // Every element gets its own index, so value19 starts as 19, the number BM_AttrExportImport20
    // checks for at the end.
    for (int i = 0; i < 20; ++i) x->values[i] = i;
    return x;
}

void BM_AttrExportImport20(benchmark::State &state) {
    void *x = twenty_new();
    t_atom file = file_atom("attrs.xml");
    for (auto _ : state) {
        // Export comes first because the import reads the file it has just written; one iteration
        // times both.
        typedmess(static_cast<t_object *>(x), gensym("exportattrs"), 1, &file);
        typedmess(static_cast<t_object *>(x), gensym("importattrs"), 1, &file);
    }
    if (pxm_attr_getlong(x, gensym("value19")) != 19) state.SkipWithError("import lost a value");
    object_free(x);
}
BENCHMARK(BM_AttrExportImport20)->Unit(benchmark::kMicrosecond);

// Counts callbacks across the whole process, so the benchmark sets it to zero before its loop.
long g_heard = 0;
void heard(void *, t_symbol *, t_symbol *, long, t_atom *) { ++g_heard; }

void BM_ListenerNotification(benchmark::State &state) {
    void *subject = pxm_object_new(gensym("pxm_linklist"));
    t_symbol *name = gensym("benchxml_subject");
    // The subject takes its name before the listener is made, and the listener is then given that
    // name in the atom.
    pxm_object_register(subject, name);
    t_atom a;
    atom_setsym(&a, name);
    void *listener = pxm_object_new(gensym("pxm_listener"), gensym("pxm_listener"), 1L, &a);
    pxm_object_method(listener, gensym("setcallback"), heard);
    t_symbol *msg = gensym("changed");
    g_heard = 0;
    for (auto _ : state) pxm_object_notify(subject, msg, nullptr);
    // One callback is expected for each notification, and all of them by the time the loop ends; a
    // callback that came later would count as lost.
    if (g_heard != static_cast<long>(state.iterations())) state.SkipWithError("notifications lost");
    // The listener goes before the subject it listens to.
    object_free(listener);
    object_free(subject);
}
BENCHMARK(BM_ListenerNotification);

}  // namespace

// The benchmarks need the runtime and library started, which pxmbench::run does before running
// them; the classes are built inside functions, so none is made earlier.
int main(int argc, char **argv) { return pxmbench::run(argc, argv); }
