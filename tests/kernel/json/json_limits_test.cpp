// The JSON reader's limits: it reads no byte past the length it is given, refuses nesting past
// its bound with the line and column, and everything it makes (nested containers, arrays at the
// top, what an error leaves behind) is freed whole; freeing and writing take no stack per level
// of nesting.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "rux.h"
#include "common/heap_in_use.h"
#include "common/json_value_util.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_string.h"
#include "kernel/json/json.h"
#include "kernel/kernel_test_util.h"
#include "system/paths/path_test_util.h"

namespace {

// The text placed so that its last byte is the last one before a page that cannot be read:
// a read past the end is a fault.
class GuardedText {
public:
    explicit GuardedText(const std::string &text) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        size_ = (text.size() + page_ - 1) / page_ * page_ + page_;
        void *m = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(m, MAP_FAILED);
        base_ = static_cast<char *>(m);
        char *guard = base_ + size_ - page_;
        EXPECT_EQ(mprotect(guard, page_, PROT_NONE), 0);
        start_ = guard - text.size();
        if (!text.empty()) std::memcpy(start_, text.data(), text.size());
    }
    ~GuardedText() { munmap(base_, size_); }
    GuardedText(const GuardedText &) = delete;
    GuardedText &operator=(const GuardedText &) = delete;
    const char *data() const { return start_; }

private:
    size_t page_ = 0, size_ = 0;
    char *base_ = nullptr;
    char *start_ = nullptr;
};

// Runs `work` on a thread whose stack is 256 KB.
void on_small_stack(const std::function<void()> &work) {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t th;
    auto run = [](void *arg) -> void * {
        (*static_cast<const std::function<void()> *>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&th, &attr, run, const_cast<std::function<void()> *>(&work)), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
}

std::string repeat(const std::string &s, int n) {
    std::string out;
    out.reserve(s.size() * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string written(const t_atom &value) {
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writeatom(w, &value);
    t_handle h = nullptr;
    object_method(w, gensym("getoutput"), &h);
    std::string text = h && *h ? std::string(*h) : std::string();
    object_free(w);
    return text;
}

class JsonLimits : public ::testing::Test {
protected:
    void SetUp() override { reader = jsonreader_new(); }
    void TearDown() override { object_free(reader); }
    t_rux_err parse(const char *text, size_t size, t_atom &out) {
        out.a_type = A_NOTHING;
        out.a_w.w_obj = nullptr;
        return jsonreader_parse(reader, text, static_cast<long>(size), &out);
    }
    std::string error_text(const char *text) {
        char buffer[JSONREADER_ERRORSTRING_SIZE];
        EXPECT_EQ(jsonreader_errorstring(reader, text, buffer), 0);
        return buffer;
    }
    t_jsonreader *reader = nullptr;
    ruxtest::ConsoleCapture console;
};

TEST_F(JsonLimits, NothingIsReadPastTheLengthGiven) {
    const char *const cases[] = {
        "[\"\\u00e9\"]",  "[\"\\ud83d\\ude00\"]", "[\"\\u00e", "[\"\\u", "[\"\\", "{\"a\":\"\\u0041",
        "[\"\\u00G1\"]",  "[\"\\u12\x01" "34\"]", "[1,2",     "{\"abc", "[tru",  "[-",
        "[1.5e",          "{\"a\"",               "[\"a\"]x", "{\"a\":1}}", "\xC2",  "[\"\xE2\x82",
        "[1,\xA0",        "",                     "{",        "[0",
    };
    for (const char *text : cases) {
        const size_t n = std::strlen(text);
        GuardedText guarded(text);
        t_atom out;
        t_rux_err r = parse(guarded.data(), n, out);
        std::string message = error_text(guarded.data());
        EXPECT_EQ(message == "error: none", r == 0) << text << ": " << message;
        ruxtest::free_json_value(out);
    }
    // The escape's digits are those in the text, with skipped control bytes between them.
    const std::string split = "[\"\\u12\x01" "34\"]";
    GuardedText guarded(split);
    t_atom out;
    ASSERT_EQ(parse(guarded.data(), split.size(), out), 0);
    long ac = 0;
    t_atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<t_atomarray *>(out.a_w.w_obj), &ac, &av);
    ASSERT_EQ(ac, 1);
    ASSERT_EQ(av[0].a_type, A_OBJ);
    EXPECT_STREQ(string_getptr(reinterpret_cast<t_string *>(av[0].a_w.w_obj)), "\xE1\x88\xB4");  // U+1234
    ruxtest::free_json_value(out);
}

TEST_F(JsonLimits, NestingPastTheBoundIsRefusedWithItsLineAndColumn) {
    // An array, then objects each holding the next under "a": container 1025 opens at byte
    // 1 + 5 * 1023 of the second line (the column counter is one ahead of the byte's index).
    const int bound = rux::kJsonMaxDepth;
    const std::string deep = "\n[" + repeat("{\"a\":", 100000);
    t_atom out;
    parse(deep.data(), deep.size(), out);  // the first run sets up what stays for the program's life
    const long long heap = ruxtest::heap_in_use();
    EXPECT_EQ(parse(deep.data(), deep.size(), out), -1);
    EXPECT_EQ(out.a_type, A_NOTHING);
    const std::string message = error_text(deep.c_str());
    const std::string where = "line=2, char=" + std::to_string(1 + 5 * (bound - 1) + 2);
    EXPECT_EQ(message.find("objects and arrays nested deeper than 1024 levels: " + where), 0u) << message;
    EXPECT_LT(ruxtest::heap_in_use() - heap, 4096);  // everything built before the refusal is gone

    // The bound itself is accepted, in arrays and in objects.
    for (const std::string &text : {repeat("[", bound) + repeat("]", bound),
                                    repeat("{\"a\":", bound - 1) + "{}" + repeat("}", bound - 1)}) {
        EXPECT_EQ(parse(text.data(), text.size(), out), 0);
        ruxtest::free_json_value(out);
    }
    const std::string over = repeat("[", bound + 1) + repeat("]", bound + 1);
    EXPECT_EQ(parse(over.data(), over.size(), out), -1);
}

TEST_F(JsonLimits, AFileNestedTooDeeplyIsRefusedOnTheConsole) {
    ruxtest::TempTree tree;
    tree.file("deep.json", "[" + repeat("{\"a\":", 100000));
    t_dictionary *d = reinterpret_cast<t_dictionary *>(1);
    console.clear();
    EXPECT_EQ(dictionary_read("deep.json", tree.id(), &d), -1);
    EXPECT_EQ(d, nullptr);
    bool said = false;
    for (const std::string &line : console.lines())
        said = said || (line.find("deep.json: objects and arrays nested deeper than") == 0 &&
                        line.find("line=1, char=") != std::string::npos);
    EXPECT_TRUE(said);
}

// Whatever the reader accepts is written and freed on a thread of 256 KB, and so is a dictionary
// nested far deeper than any text may be.
TEST_F(JsonLimits, DeepValuesAreWrittenAndFreedOnASmallStack) {
    const int bound = rux::kJsonMaxDepth;
    const std::string text = repeat("{\"a\":[", bound / 2) + "1" + repeat("]}", bound / 2);
    t_atom read;
    ASSERT_EQ(parse(text.data(), text.size(), read), 0);

    t_dictionary *top = dictionary_new();
    t_dictionary *d = top;
    const int levels = 20000;
    for (int i = 1; i < levels; ++i) {
        t_dictionary *inner = dictionary_new();
        dictionary_appenddictionary(d, gensym("a"), reinterpret_cast<t_object *>(inner));
        d = inner;
    }
    dictionary_appendlong(d, gensym("n"), 7);
    t_atom built;
    atom_setobj(&built, top);

    std::string read_text, built_text;
    on_small_stack([&] {
        read_text = written(read);
        built_text = written(built);
        object_free(read.a_w.w_obj);
        object_free(top);
    });

    // What was written reads back to the same text.
    t_atom again;
    ASSERT_EQ(parse(read_text.data(), read_text.size(), again), 0);
    EXPECT_EQ(written(again), read_text);
    ruxtest::free_json_value(again);
    EXPECT_EQ(built_text.rfind("{\r\n\t\"a\" : ", 0), 0u);
    EXPECT_NE(built_text.find("\"n\" : 7"), std::string::npos);
    EXPECT_EQ(std::count(built_text.begin(), built_text.end(), '{'), levels);
}

// A dictionary that holds itself by reference is written once: the inner occurrence is refused.
TEST_F(JsonLimits, ADictionaryHoldingItselfIsNotWrittenForever) {
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("n"), 1);
    dictionary_appendobject_flags(d, gensym("self"), reinterpret_cast<t_object *>(d), DICTIONARY_ENTRY_REFERENCE);
    t_jsonwriter *w = jsonwriter_new();
    EXPECT_EQ(jsonwriter_writedictionary(w, d), -1);
    object_free(w);
    object_free(d);
}

// Reading and freeing in a loop leaves the heap as it was: nested arrays inside dictionaries,
// arrays at the top with what they hold, what a failed or unfinished parse built, and the clone
// of an array that holds a dictionary.
TEST_F(JsonLimits, ReadingAndFreeingLeavesTheHeapFlat) {
    const char *const texts[] = {
        "{\"a\":[[[1]]]}",
        "[{\"a\":[1,{\"b\":[[2]]}]},[[\"s\"]],\"t\"]",
        "{\"a\":[[[1]]],\"b\":[{\"c\":[[\"x\"]]}] x",  // an error after nested values
        "[[[{\"a\":[[1]]}]]",                          // a text that ends too early
    };
    for (const char *text : texts) {
        auto round = [&] {
            t_atom out;
            parse(text, std::strlen(text), out);
            if (out.a_type == A_OBJ && object_classname(out.a_w.w_obj) == gensym("atomarray")) {
                t_atomarray *clone = atomarray_clone(reinterpret_cast<t_atomarray *>(out.a_w.w_obj));
                object_free(clone);
            }
            ruxtest::free_json_value(out);
        };
        for (int i = 0; i < 20; ++i) round();
        const long long before = ruxtest::heap_in_use();
        for (int i = 0; i < 500; ++i) round();
        EXPECT_LT(ruxtest::heap_in_use() - before, 1024) << text;
    }
}

TEST_F(JsonLimits, ReadingFilesLeavesTheHeapFlat) {
    ruxtest::TempTree tree;
    tree.file("array.json", "[{\"a\":[1,[2,{\"b\":3}]]},[[4]],\"s\"]");
    tree.file("object.json", "{\"a\":[[[1]]],\"b\":{\"c\":[{\"d\":[5]}]}}");
    for (const char *name : {"array.json", "object.json"}) {
        auto round = [&] {
            t_dictionary *d = nullptr;
            EXPECT_EQ(dictionary_read(name, tree.id(), &d), 0);
            if (d) object_free(d);
        };
        for (int i = 0; i < 20; ++i) round();
        const long long before = ruxtest::heap_in_use();
        for (int i = 0; i < 300; ++i) round();
        EXPECT_LT(ruxtest::heap_in_use() - before, 1024) << name;
    }
}

}  // namespace
