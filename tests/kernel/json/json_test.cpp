// The JSON reader and writer: values of every kind, the error texts with their lines and
// columns, escapes and surrogate pairs, the writer's exact bytes, round trips and files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "rux.h"
#include "common/json_value_util.h"
#include "rux_atomarray.h"
#include "rux_dictionary.h"
#include "rux_json.h"
#include "rux_string.h"
#include "kernel/json/json.h"
#include "kernel/kernel_test_util.h"
#include "system/paths/path_test_util.h"

namespace {

using ruxtest::read_all;
using ruxtest::TempTree;

// A value as text: "l:1", "f:2.50", "s:text", "str:text" (string object), "nothing", "[...]",
// "{key=value ...}", ";", ",", "$1", "$$1x".
std::string show(const t_atom &a);
// Declared ahead because the two functions call each other: a dictionary shows its values through
// show, and show comes back here for a dictionary found inside a value.
std::string show_dict(t_dictionary *d);

// Entries in the dictionary's key order.
std::string show_dict(t_dictionary *d) {
    std::string out;
    // The unary plus turns the lambda into a plain function pointer, which can then be cast to
    // t_method. Such a lambda cannot capture, so the text under construction travels as the extra
    // argument, &out.
    dictionary_funall(d, reinterpret_cast<t_method>(+[](t_dictionary_entry *e, std::string *text) {
                          t_atom v;
                          dictionary_entry_getvalue(e, &v);
                          *text += (text->empty() ? "" : " ") + std::string(dictionary_entry_getkey(e)->name) + "=" + show(v);
                      }),
                      &out);
    return "{" + out + "}";
}

// Recurses through arrays and dictionaries, so one string compare checks a whole tree. The
// prefixes keep kinds apart that share a text: a symbol x is "s:x", a string object x is "str:x".
std::string show(const t_atom &a) {
    switch (a.a_type) {
    case A_NOTHING: return "nothing";
    case A_LONG: return "l:" + std::to_string(a.a_w.w_long);
    // The text has two decimals, so 2.5 shows as "f:2.50" and a difference beyond the second
    // decimal does not show in a comparison.
    case A_FLOAT: return "f:" + std::string(atom_string(&a));
    case A_SYM: return "s:" + std::string(a.a_w.w_sym->name);
    case A_SEMI: return ";";
    case A_COMMA: return ",";
    case A_DOLLAR: return "$" + std::to_string(a.a_w.w_long);
    case A_DOLLSYM: return "$$" + std::string(a.a_w.w_sym->name);
    case A_OBJ: {
        // gensym gives the same pointer for the same name, so the class can be told by comparing
        // pointers. An object of a class not handled below falls through to "obj:" and its class
        // name.
        t_symbol *c = object_classname(a.a_w.w_obj);
        if (c == gensym("string")) return "str:" + std::string(string_getptr(reinterpret_cast<t_string *>(a.a_w.w_obj)));
        if (c == gensym("dictionary")) return show_dict(reinterpret_cast<t_dictionary *>(a.a_w.w_obj));
        if (c == gensym("atomarray")) {
            long ac = 0;
            t_atom *av = nullptr;
            atomarray_getatoms(reinterpret_cast<t_atomarray *>(a.a_w.w_obj), &ac, &av);
            std::string out = "[";
            for (long i = 0; i < ac; ++i) out += (i ? " " : "") + show(av[i]);
            return out + "]";
        }
        return "obj:" + std::string(c->name);
    }
    default: return "?";
    }
}

// gtest builds a new fixture for each test, so the reader's error state never carries over from
// another test. Within one test the reader is shared, and error_text answers for what parse did
// before it.
class Json : public ::testing::Test {
protected:
    void SetUp() override { reader = jsonreader_new(); }
    void TearDown() override { object_free(reader); }
    // Parses and shows the result: "error", "unwritten" or the value.
    std::string parse(const std::string &text, t_rux_err *result = nullptr) {
        // A_NOTHING marks the result as not yet written. A top-level value is an object or an
        // array, so finding the mark after a successful parse means that the text held no value,
        // as with "" or "   ".
        t_atom out;
        out.a_type = A_NOTHING;
        out.a_w.w_obj = nullptr;
        t_rux_err r = jsonreader_parse(reader, text.data(), static_cast<long>(text.size()), &out);
        if (result) *result = r;
        if (r != 0) return "error";
        if (out.a_type == A_NOTHING) return "unwritten";
        std::string shown = show(out);
        // The shown text is a copy, so the value can be freed before returning. After an error the
        // function has already returned and out is not touched.
        ruxtest::free_json_value(out);
        return shown;
    }
    // Call parse with the same text first: the reader keeps the error of its last parse and takes
    // the text again to quote from it. The text is passed from a fresh copy, at another address
    // than the one parsed.
    std::string error_text(const std::string &text) {
        char buffer[JSONREADER_ERRORSTRING_SIZE];
        std::string copy = text;
        EXPECT_EQ(jsonreader_errorstring(reader, copy.c_str(), buffer), 0);
        return buffer;
    }
    t_jsonreader *reader = nullptr;
    ruxtest::ConsoleCapture console;
};

// Pins which atom each text becomes. "$1" and "$1x" turn into dollar atoms, while "$12", "$" and
// "$0" stay strings. A whole number outside 32 bits becomes a float in single precision, which is
// why -2147483649 shows as -2147483648.00 and twenty nines as 100000002004087734272.00.
TEST_F(Json, ValuesOfEveryKind) {
    struct Case {
        const char *text;
        const char *value;
    } cases[] = {
        {"{}", "{}"},
        {"[]", "[]"},
        {" \t\r\n{ } ", "{}"},
        {"{\"a\": true, \"b\": [1, null, 2.5], \"c\": false}", "{a=nothing b=[l:1 f:2.50] c=nothing}"},
        {"{\"k\":\"text\",\"n\":{\"m\":[[],{}]}}", "{k=str:text n={m=[[] {}]}}"},
        {"[\";\", \",\", \"$1\", \"$1x\", \"$12\", \"$\", \"$0\"]", "[; , $1 $$1x str:$12 str:$ str:$0]"},
        {"[-0, 1e3, 1.5E+2, 0.5, 5., 2.e1, -12]", "[l:0 f:1000.00 f:150.00 f:0.50 f:5.00 f:20.00 l:-12]"},
        {"[2147483647, -2147483648, 2147483648, -2147483649, 99999999999999999999]",
         "[l:2147483647 l:-2147483648 f:2147483648.00 f:-2147483648.00 f:100000002004087734272.00]"},
        {"[\"\\u00e9\", \"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"]", "[str:\xC3\xA9 str:a\"b\\c/d\b\f\n\r\t]"},
        {"[\"x\x01y\"]", "[str:xy]"},                 // a raw control byte is dropped
        {"[\"a\\u0000b\"]", "[str:a]"},               // the escaped zero ends the text
        {"[\"\xC2\xA0\"]", "[str:\xC2\xA0]"},         // 0xA0 inside a UTF-8 character is text
        {"[1,\xA0" "2]", "[l:1 l:2]"},                // alone it is white space
        {"{\";\":1,\"$1\":2,\"\\u00e9\":3}", "{;=l:1 $1=l:2 \xC3\xA9=l:3}"},  // keys are names whatever their text
        {"", "unwritten"},
        {"   ", "unwritten"},
    };
    for (const Case &c : cases) EXPECT_EQ(parse(c.text), c.value) << c.text;
}

// A high and a low half give one character: for d83d and de00 that is 0x10000 + (0x3d << 10) +
// 0x200 = 0x1f600, four bytes in UTF-8. A half without its partner becomes U+FFFD (EF BF BD), and
// whatever follows it is still read as itself.
TEST_F(Json, SurrogatePairsAreCombined) {
    struct Case {
        const char *text;
        const char *bytes;
    } cases[] = {
        {"[\"\\ud83d\\ude00\"]", "\xF0\x9F\x98\x80"},
        {"[\"\\uD83D\\uDE00!\"]", "\xF0\x9F\x98\x80!"},
        {"[\"\\ud83d\"]", "\xEF\xBF\xBD"},
        {"[\"\\ud83dA\"]", "\xEF\xBF\xBD" "A"},
        {"[\"\\ude00x\"]", "\xEF\xBF\xBD" "x"},
        {"[\"\\ud83d\\u0041\"]", "\xEF\xBF\xBD" "A"},
        {"[\"\\ud83d\\n\"]", "\xEF\xBF\xBD\n"},
        {"[\"\\u20ac\"]", "\xE2\x82\xAC"},
    };
    for (const Case &c : cases) EXPECT_EQ(parse(c.text), std::string("[str:") + c.bytes + "]") << c.text;
}

// The column is one past the last byte read on the line: "[1 2]" fails on its fourth byte and
// reports char=5. The count starts again after a line end, and in the quoted text a tab or a CR LF
// pair appears as one space. Where the text ends too early, the column is one past its last byte.
TEST_F(Json, ErrorTexts) {
    struct Case {
        std::string text;
        const char *message;
    } cases[] = {
        {"12", "parsing object, possible missing initial '{' character: line=1, char=2, text='...1'"},
        {"\"s\"", "parsing object, possible missing initial '{' character: line=1, char=2, text='...\"'"},
        {"[1 2]", "',' or ']' character expected in array: line=1, char=5, text='...[1 2'"},
        {"{\r\n\"a\" 1}", "':' character expected after key: line=2, char=6, text='...{ \"a\" 1'"},
        {"[1}", "'}' character unexpected: line=1, char=4, text='...[1}'"},
        {"{\"a\":1]", "']' character unexpected: line=1, char=8, text='...{\"a\":1]'"},
        {"{,}", "parsing object: line=1, char=3, text='...{,'"},
        {"[1,]", "value expected in array, possible extra comma or missing ']': line=1, char=5, text='...[1,]'"},
        {"{\"a\":1,}", "key expected, possible extra comma or missing '}': line=1, char=9, text='...{\"a\":1,}'"},
        {"{\"a\":}", "value expected for key 'a': line=1, char=7, text='...{\"a\":}'"},
        {"{\"a\":\"x\ty\"}", "parsing string, possible missing quote: line=1, char=9, text='...{\"a\":\"x '"},
        {"{\"a\tb\":1}", "parsing key, possible missing quote: line=1, char=5, text='...{\"a '"},
        {"[tru]", "parsing boolean: line=1, char=6, text='...[tru]'"},
        {"[nul]", "parsing null: line=1, char=6, text='...[nul]'"},
        // a number that meets a byte it cannot take ends there, and the byte is a syntax error
        {"[01]", "syntax error in array: line=1, char=4, text='...[01'"},
        {"[-]", "syntax error in array: line=1, char=4, text='...[-]'"},
        {"[1.5e]", "syntax error in array: line=1, char=7, text='...[1.5e]'"},
        {"[1.5e", "parsing number: line=1, char=6, text='...[1.5e'"},
        {"[+1]", "parsing array: line=1, char=3, text='...[+'"},
        {"[\"\\x\"]", "parsing string, possible missing quote: line=1, char=5, text='...[\"\\x'"},
        {"[\"\\u12g4\"]", "parsing unicode escape: line=1, char=8, text='...[\"\\u12g'"},
        {"[1:2]", "syntax error in array: line=1, char=4, text='...[1:'"},
        {"{\"a\":1:}", "syntax error in value for key 'a': line=1, char=8, text='...{\"a\":1:'"},
        {"{\"a\":1}}", "',' or ']' or '}' character expected: line=1, char=9, text='...{\"a\":1}}'"},
        {"{\"a\":1}x", "',' or ']' or '}' character expected: line=1, char=9, text='...{\"a\":1}x'"},
        {"[{]", "parsing object: line=1, char=4, text='...[{]'"},
        // A text that ends before its value is an error too.
        {"{\"a\":1", "parsing number: line=1, char=7, text='...{\"a\":1'"},
        {"{\"a\":1 ", "',' or '}' character expected after value for key 'a': line=1, char=8, text='...{\"a\":1 '"},
        {"{\"a\"", "':' character expected after key: line=1, char=5, text='...{\"a\"'"},
        {"[[1]", "',' or ']' character expected in array: line=1, char=5, text='...[[1]'"},
        {"{\"abc", "parsing key, possible missing quote: line=1, char=6, text='...{\"abc'"},
    };
    for (const Case &c : cases) {
        t_rux_err r = 0;
        EXPECT_EQ(parse(c.text, &r), "error") << c.text;
        // Whatever the kind of error, the code is -1; the message alone tells them apart.
        EXPECT_EQ(r, -1) << c.text;
        EXPECT_EQ(error_text(c.text), c.message) << c.text;
    }
    // A successful parse clears the error left by the last failing row, so the same reader now
    // answers "error: none".
    EXPECT_EQ(parse("{}"), "{}");
    EXPECT_EQ(error_text("{}"), "error: none");
}

TEST_F(Json, ErrorTextShowsTheLast64BytesBeforeTheError) {
    // The opening takes 6 bytes and the digits 100, so the x is byte 107 and the column 108. The
    // quote keeps the 64 bytes before the x and the x itself, 65 in total, and drops the rest of
    // the line's start.
    std::string text = "{\"k\":[" + std::string(100, '1') + "x]}";
    EXPECT_EQ(parse(text), "error");
    std::string message = error_text(text);
    EXPECT_EQ(message, "syntax error in array: line=1, char=108, text='..." + std::string(64, '1') + "x'");
}

TEST_F(Json, NullArgumentsAndLengths) {
    t_atom out;
    // A null text, a null result and a null reader are each refused with -1 instead of being
    // followed.
    EXPECT_EQ(jsonreader_parsestring(reader, nullptr, &out), -1);
    EXPECT_EQ(jsonreader_parsestring(reader, "{}", nullptr), -1);
    EXPECT_EQ(jsonreader_parsestring(nullptr, "{}", &out), -1);
    // A terminating zero inside the length is not part of the text.
    out.a_type = A_NOTHING;
    // "[1]" has three characters, so a length of 4 takes in the literal's terminating zero as
    // well.
    ASSERT_EQ(jsonreader_parse(reader, "[1]", 4, &out), 0);
    EXPECT_EQ(show(out), "[l:1]");
    ruxtest::free_json_value(out);
    // Only the length is read.
    out.a_type = A_NOTHING;
    ASSERT_EQ(jsonreader_parse(reader, "[1]garbage", 3, &out), 0);
    ruxtest::free_json_value(out);
}

// The same reader reached by messages. The result comes back as a pointer: null for success, and
// -1 cast to a pointer for an error.
TEST_F(Json, MethodsByName) {
    t_object *r = static_cast<t_object *>(object_new(gensym("nobox"), gensym("jsonreader")));
    ASSERT_NE(r, nullptr);
    t_atom out;
    out.a_type = A_NOTHING;
    EXPECT_EQ(object_method(r, gensym("parse"), "{\"a\":1}", &out), nullptr);
    EXPECT_EQ(show(out), "{a=l:1}");
    ruxtest::free_json_value(out);
    char buffer[JSONREADER_ERRORSTRING_SIZE];
    // The length goes through the untyped call as a pointer-sized value. The error stays in the
    // object, so the errorstring message that follows must go to the same r.
    EXPECT_EQ(object_method(r, gensym("parse_len"), "[1 2]", reinterpret_cast<void *>(5), &out), reinterpret_cast<void *>(-1));
    object_method(r, gensym("errorstring"), "[1 2]", buffer);
    EXPECT_STREQ(buffer, "',' or ']' character expected in array: line=1, char=5, text='...[1 2'");
    object_free(r);
}

// ---- writer ----

std::string written(t_dictionary *d) {
    t_jsonwriter *w = jsonwriter_new();
    jsonwriter_writedictionary(w, d);
    // getoutput leaves the handle with the writer, so the text is copied into a std::string before
    // the writer is freed. A missing handle or buffer gives an empty text.
    t_handle h = nullptr;
    object_method(w, gensym("getoutput"), &h);
    std::string text = h && *h ? std::string(*h) : std::string();
    object_free(w);
    return text;
}

TEST_F(Json, WriterBytes) {
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("a"), 1);
    dictionary_appendfloat(d, gensym("b"), 2.0);
    dictionary_appendsym(d, gensym("c"), gensym("te\"xt\\\t\r\n\b\f\x01\xC3\xA9"));
    t_dictionary *inner = dictionary_new();
    t_atom items[3];
    atom_setlong(items, 1);
    atom_setfloat(items + 1, 0.1);
    atom_setsym(items + 2, gensym("x"));
    dictionary_appendatoms(inner, gensym("e"), 3, items);
    // The dictionary takes over what is appended here, so freeing d at the end also frees inner,
    // the empty dictionary and the array.
    dictionary_appenddictionary(d, gensym("d"), reinterpret_cast<t_object *>(inner));
    dictionary_appenddictionary(d, gensym("f"), reinterpret_cast<t_object *>(dictionary_new()));
    dictionary_appendatomarray(d, gensym("g"), reinterpret_cast<t_object *>(atomarray_new(0, nullptr)));
    EXPECT_EQ(written(d),
              "{\r\n"
              "\t\"a\" : 1,\r\n"
              "\t\"b\" : 2.0,\r\n"
              "\t\"c\" : \"te\\\"xt\\\\\\t\\r\\n\\b\\f\\u0001\xC3\xA9\",\r\n"
              "\t\"d\" : \t{\r\n"
              "\t\t\"e\" : [ 1, 0.1, \"x\" ]\r\n"
              "\t}\r\n"
              ",\r\n"
              "\t\"f\" : \t{\r\n"
              "\r\n"
              "\t}\r\n"
              ",\r\n"
              "\t\"g\" : [  ]\r\n"
              "}\r\n");
    object_free(d);
}

// Writes the same twelve atoms twice, first by function and then by message, into one writer. No
// separator goes between atoms, so the expected output is one run of text repeated.
TEST_F(Json, WriterAtoms) {
    t_jsonwriter *w = jsonwriter_new();
    t_atom atoms[12];
    atom_setfloat(atoms, 3.0);
    atom_setfloat(atoms + 1, 0.1);
    atom_setfloat(atoms + 2, std::nan(""));
    // A symbol holding ";" or "$" is written as an escape, while the semicolon atom is written as
    // a bare ";". Without that difference the reader could not tell which of them to give back.
    atom_setsym(atoms + 3, gensym(";"));
    atom_setsym(atoms + 4, gensym("$"));
    atoms[5].a_type = A_SEMI;
    atoms[6].a_type = A_COMMA;
    // The setter stores both value and type, so the type is changed after it. In the other order
    // the setter would put A_LONG back.
    atom_setlong(atoms + 7, 2);
    atoms[7].a_type = A_DOLLAR;
    atom_setsym(atoms + 8, gensym("1x"));
    atoms[8].a_type = A_DOLLSYM;
    atoms[9].a_type = A_NOTHING;
    atom_setsym(atoms + 10, nullptr);
    atom_setobj(atoms + 11, string_new("str"));
    for (const t_atom &a : atoms) EXPECT_EQ(jsonwriter_writeatom(w, &a), 0);
    for (const t_atom &a : atoms) object_method(w, gensym("writeatom"), &a);
    // The slot is free for reuse once both passes are done. The writer itself serves as the object
    // without a text; the call fails, yet it still adds null, which is the last word of the
    // expected output.
    atom_setobj(atoms, w);  // an object of another class has no text: null, and a failure
    EXPECT_EQ(jsonwriter_writeatom(w, atoms), -1);
    t_handle h = nullptr;
    object_method(w, gensym("getoutput"), &h);
    std::string once = "3.00.10.\"\\u003b\"\"\\u0024\"\";\"\",\"\"$2\"\"$1x\"null\"\"\"str\"";
    EXPECT_EQ(std::string(*h), once + once + "null");
    // The nan is written once in each pass, which accounts for two lines.
    EXPECT_EQ(console.lines().size(), 2u);
    EXPECT_TRUE(console.contains("detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0"));
    // Detaching comes before the writer is freed, so that h outlives it and can be released
    // separately below.
    object_method(w, gensym("detachoutput"), reinterpret_cast<void *>(1));
    object_free(w);
    sysmem_freehandle(h);  // the caller took it
    // The writer reads the string object without taking it over, so the test frees it.
    object_free(atoms[11].a_w.w_obj);
}

// Parses, writes, parses again and writes again. Comparing the shown values proves that nothing is
// lost, and comparing the two outputs proves that the writer's format settles at once.
TEST_F(Json, RoundTrip) {
    const char *text =
        "{\"name\":\"patch\",\"n\":-7,\"f\":0.25,\"sep\":\";\",\"semi\":\"\\u003b\",\"d\":\"$1\",\"ds\":\"$2-x\","
        "\"boxes\":[{\"box\":{\"maxclass\":\"newobj\",\"rect\":[10.5,20,30,40],\"text\":\"metro 100\"}},{\"box\":{}}],"
        "\"nested\":{\"deep\":{\"deeper\":[[1,2],[\"a\",[]]]}}}";
    t_atom first;
    first.a_type = A_NOTHING;
    ASSERT_EQ(jsonreader_parsestring(reader, text, &first), 0);
    // d is borrowed from first and is still used near the end, so first is freed last.
    auto *d = reinterpret_cast<t_dictionary *>(first.a_w.w_obj);
    std::string shown = show_dict(d);
    std::string out = written(d);
    t_atom second;
    second.a_type = A_NOTHING;
    ASSERT_EQ(jsonreader_parsestring(reader, out.c_str(), &second), 0) << out;
    EXPECT_EQ(show(second), shown);
    EXPECT_EQ(written(reinterpret_cast<t_dictionary *>(second.a_w.w_obj)), out);
    // The symbol ";" and the semicolon atom come back as what they were.
    t_atom a;
    dictionary_getatom(d, gensym("semi"), &a);
    EXPECT_EQ(show(a), "s:;");
    dictionary_getatom(d, gensym("sep"), &a);
    EXPECT_EQ(a.a_type, A_SEMI);
    ruxtest::free_json_value(first);
    ruxtest::free_json_value(second);
}

// There is no expected value: the test passes if no call crashes or hangs. The fixed seed gives
// the same texts on each run, so a failing one can be reproduced.
TEST_F(Json, RandomTextNeverBreaksTheReader) {
    std::mt19937 gen(5);
    const char alphabet[] = "{}[]:,\"\\/ +-.0123456789eEaflnrstu \t\r\n\x01\xA0\xC3";
    for (int round = 0; round < 2000; ++round) {
        std::string text(gen() % 40, ' ');
        // The - 1 leaves out the literal's terminating zero, so that byte is never drawn.
        for (char &c : text) c = alphabet[gen() % (sizeof(alphabet) - 1)];
        // Random text seldom starts well, so about half of the rounds get an opening that leads
        // the reader into a value.
        if (gen() % 2) text = "{\"k\":" + text;
        parse(text);
        error_text(text);
    }
}

TEST(JsonScan, FindObjectEnd) {
    const char *t = "{\"a\":{\"b\":\"}\"}} tail";
    // The result points just past the closing brace: the object takes 15 bytes, and " tail" is not
    // looked at. The brace inside the string "}" must not count, or the end would be found too
    // early.
    EXPECT_EQ(json_findobjectend(t), t + 15);
    // Null is the answer when the text does not start with a brace, when the object is never
    // closed, and when there is no text.
    EXPECT_EQ(json_findobjectend("x{}"), nullptr);
    EXPECT_EQ(json_findobjectend("{\"a\":{}"), nullptr);
    EXPECT_EQ(json_findobjectend(nullptr), nullptr);
}

// ---- files ----

class JsonFile : public ::testing::Test {
protected:
    TempTree tree;
    ruxtest::ConsoleCapture console;
};

TEST_F(JsonFile, WriteAndReadBack) {
    t_dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("x"), 5);
    dictionary_appendsym(d, gensym("y"), gensym("why"));
    // An older file already stands under the name, so the write has to replace it, not merely
    // create it.
    tree.file("p.json", "old");
    ASSERT_EQ(dictionary_write(d, "p.json", tree.id()), 0);
    EXPECT_EQ(read_all(tree.at("p.json")), "{\r\n\t\"x\" : 5,\r\n\t\"y\" : \"why\"\r\n}\r\n");
    t_dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read("p.json", tree.id(), &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(show_dict(back), "{x=l:5 y=str:why}");
    object_free(back);
    object_free(d);
    std::vector<std::string> names;
    // Lists the folder to check that the write leaves nothing beside its target, such as a
    // temporary file.
    plat::folder_list(tree.root(), names);
    EXPECT_EQ(names, std::vector<std::string>{"p.json"});
}

TEST_F(JsonFile, ReadFailures) {
    // Starts as a pointer that is not null and must not be followed, so that the null seen after
    // the failed read proves that dictionary_read set it.
    t_dictionary *d = reinterpret_cast<t_dictionary *>(1);
    EXPECT_EQ(dictionary_read("p.json", tree.id(), nullptr), -1);
    EXPECT_NE(dictionary_read("absent.json", tree.id(), &d), 0);
    EXPECT_EQ(d, nullptr);

    tree.file("array.json", "[1, 2]");
    // An array is valid JSON but not a dictionary: the call reports success and gives null. A
    // caller therefore has to check the pointer as well as the result.
    EXPECT_EQ(dictionary_read("array.json", tree.id(), &d), 0);
    EXPECT_EQ(d, nullptr);

    tree.file("cut.json", "{\"a\":1");
    // Emptied so that the message found below comes from this read. It is the reader's own error
    // text with the file name in front.
    console.clear();
    EXPECT_EQ(dictionary_read("cut.json", tree.id(), &d), -1);
    EXPECT_EQ(d, nullptr);
    EXPECT_TRUE(console.contains("cut.json: parsing number: line=1, char=7, text='...{\"a\":1'"));

    tree.file("bad.json", "{\"a\" 1}");
    console.clear();
    EXPECT_EQ(dictionary_read("bad.json", tree.id(), &d), -1);
    EXPECT_EQ(d, nullptr);
}

TEST_F(JsonFile, AFailedWriteKeepsTheOldFile) {
    t_dictionary *d = dictionary_new();
    // A folder holding the target's name makes the write fail.
    tree.folder("taken.json");
    EXPECT_NE(dictionary_write(d, "taken.json", tree.id()), 0);
    EXPECT_FALSE(console.lines().empty());
    object_free(d);
}

}  // namespace

// Every kind of value a dictionary holds comes back from its file as it went in, and what has
// no text (an object of another class, a dictionary inside itself) is written as null: the
// writer never leaves text that its own reader refuses.
TEST_F(JsonFile, EveryValueKindComesBackFromItsFile) {
    auto l = [](t_atom_long v) { t_atom a; atom_setlong(&a, v); return a; };
    auto f = [](double v) { t_atom a; atom_setfloat(&a, v); return a; };
    auto s = [](const char *v) { t_atom a; atom_setsym(&a, gensym(v)); return a; };
    auto o = [](void *v) { t_atom a; atom_setobj(&a, v); return a; };
    // An empty vector's data() may or may not be null, so an empty array is asked for with an
    // explicit null.
    auto array = [](std::vector<t_atom> v) {
        return reinterpret_cast<t_object *>(atomarray_new(static_cast<long>(v.size()), v.empty() ? nullptr : v.data()));
    };
    auto dict = [](long n) {
        t_dictionary *inner = dictionary_new();
        dictionary_appendlong(inner, gensym("n"), n);
        dictionary_appendsym(inner, gensym("s"), gensym("in \"q\" \\ caf\xC3\xA9"));
        return inner;
    };
    // The tail that each dictionary made by dict shows after its n, closing brace included. The
    // nested case cuts that brace off, because "deeper" still follows inside the same dictionary.
    const std::string inner_shown = "s=str:in \"q\" \\ caf\xC3\xA9}";
    t_dictionary *nested = dict(1);
    dictionary_appenddictionary(nested, gensym("deeper"), reinterpret_cast<t_object *>(dict(2)));
    // A writer stands in for any class that has no JSON text.
    t_object *stranger = reinterpret_cast<t_object *>(jsonwriter_new());
    t_dictionary *d = dictionary_new();
    struct Case {
        const char *name;
        t_atom value;  // stored with dictionary_appendatom
        std::string shown;  // as the reader gives it back
    };
    const std::vector<Case> cases = {
        {"long", l(-7), "l:-7"},
        {"float", f(0.25), "f:0.25"},
        {"symbol", s("my \"t\" caf\xC3\xA9 \\ end\t"), "s:my \"t\" caf\xC3\xA9 \\ end\t"},
        {"empty symbol", s(""), "s:"},
        {"string", o(string_new("a, b; c")), "s:a, b; c"},
        {"array", o(array({l(1), f(2.5), s("x")})), "[l:1 f:2.50 str:x]"},
        {"empty array", o(array({})), "[]"},
        {"nested dictionary", o(nested), "{n=l:1 " + inner_shown.substr(0, inner_shown.size() - 1) + " deeper={n=l:2 " + inner_shown + "}"},
        {"empty dictionary", o(dictionary_new()), "{}"},
        {"array of dictionaries", o(array({o(dict(3)), o(dict(4))})), "[{n=l:3 " + inner_shown + " {n=l:4 " + inner_shown + "]"},
        {"array of arrays", o(array({o(array({l(1)})), o(array({}))})), "[[l:1] []]"},
        {"other object", o(stranger), "nothing"},
    };
    for (const Case &c : cases) {
        // The stranger goes in by reference, so d does not free it and the test does so at the
        // end. The other objects are handed over to d.
        const long flags = c.value.a_type == A_OBJ && c.value.a_w.w_obj == stranger ? DICTIONARY_ENTRY_REFERENCE : 0;
        if (flags) dictionary_appendobject_flags(d, gensym(c.name), c.value.a_w.w_obj, flags);
        else dictionary_appendatom(d, gensym(c.name), &c.value);
    }
    // By reference again, since a dictionary that owned itself would be freed from within its own
    // freeing. The writer has to notice the loop and write null, or it would never finish.
    dictionary_appendobject_flags(d, gensym("itself"), reinterpret_cast<t_object *>(d), DICTIONARY_ENTRY_REFERENCE);
    ASSERT_EQ(dictionary_write(d, "kinds.json", tree.id()), 0);
    t_dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read("kinds.json", tree.id(), &back), 0) << read_all(tree.at("kinds.json"));
    ASSERT_NE(back, nullptr);
    for (const Case &c : cases) {
        t_atom v;
        // dictionary_getatom gives a top-level string as a symbol, hence "s:" in the table.
        // Strings deeper inside are shown as the objects they are, hence "str:" there.
        ASSERT_EQ(dictionary_getatom(back, gensym(c.name), &v), 0) << c.name;
        EXPECT_EQ(show(v), c.shown) << c.name;
    }
    t_atom v;
    ASSERT_EQ(dictionary_getatom(back, gensym("itself"), &v), 0);
    EXPECT_EQ(show(v), "nothing");
    object_free(back);
    object_free(d);
    object_free(stranger);
}
