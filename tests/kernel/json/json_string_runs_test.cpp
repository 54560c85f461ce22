// Texts read from JSON whichever byte stands wherever in them: the reader takes runs of ordinary
// bytes at once, so a byte that ends a run (a control byte, a tab or line end, 0xA0, an escape)
// is put at every place across such a run, and the text read (or the error) is what the rules
// byte by byte give: control bytes dropped, a tab or line end refused, 0xA0 kept inside a UTF-8
// character and refused alone. Keys the same, read as names.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "rux.h"
#include "rux_dictionary.h"
#include "rux_json.h"

namespace {

// The text the reader makes of the bytes of a string, or nothing when it refuses them.
std::optional<std::string> expected_text(const std::string &bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\t' || c == '\n' || c == '\r') return std::nullopt;
        if (c == 0xA0 && !(i > 0 && static_cast<unsigned char>(bytes[i - 1]) == 0xC2)) return std::nullopt;
        if (c < 0x20) continue;
        out += static_cast<char>(c);
    }
    return out;
}

struct Read {
    bool ok = false;
    std::string value;
    std::string key;
};

// Reads {"<key>":"<value>"} and answers the text of the value and the name of the key.
Read read_pair(const std::string &key, const std::string &value) {
    const std::string text = "{\"" + key + "\":\"" + value + "\"}";
    t_jsonreader *reader = jsonreader_new();
    t_atom out;
    atom_setobj(&out, nullptr);
    Read r;
    r.ok = jsonreader_parse(reader, text.data(), static_cast<long>(text.size()), &out) == RUX_ERR_NONE;
    object_free(reader);
    if (!r.ok) return r;
    EXPECT_EQ(out.a_type, A_OBJ);
    auto *d = reinterpret_cast<t_dictionary *>(out.a_w.w_obj);
    long n = 0;
    t_symbol **keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    EXPECT_EQ(n, 1);
    if (n == 1) {
        r.key = keys[0]->name;
        const char *s = nullptr;
        EXPECT_EQ(dictionary_getstring(d, keys[0], &s), RUX_ERR_NONE);
        if (s) r.value = s;
    }
    dictionary_freekeys(d, n, keys);
    object_free(d);
    return r;
}

TEST(JsonStringRuns, EveryByteAtEveryPlaceOfALongTextReadsAsByteByByte) {
    const std::string filler = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string inserts[] = {"\x01", "\x1f", "\t", "\n", "\r", " ", "\x7f", "\x80", "\xff", "\xc2\xa0", "\xa0",
                                   "a\xa0", "\\\"", "\\\\", "\\n", "\\u0041", "\xe2\x82\xac"};
    for (const std::string &insert : inserts) {
        for (size_t at = 0; at <= 40; ++at) {
            std::string bytes = filler.substr(0, at) + insert + filler.substr(at, 48 - at);
            // Escapes are the reader's to resolve: compare with the text they stand for.
            std::string plain = bytes;
            std::string resolved = insert == "\\\"" ? "\"" : insert == "\\\\" ? "\\" : insert == "\\n" ? "\n" : insert == "\\u0041" ? "A" : "";
            if (!resolved.empty()) plain = filler.substr(0, at) + resolved + filler.substr(at, 48 - at);
            const std::optional<std::string> want = resolved.empty() ? expected_text(plain) : std::optional<std::string>(plain);
            const Read value = read_pair("k", bytes);
            const Read key = read_pair(bytes, "v");
            const std::string what = "insert " + std::to_string(static_cast<unsigned char>(insert[0])) + " at " + std::to_string(at);
            ASSERT_EQ(value.ok, want.has_value()) << what;
            ASSERT_EQ(key.ok, want.has_value()) << what;
            if (!want) continue;
            EXPECT_EQ(value.value, *want) << what;
            EXPECT_EQ(key.key, *want) << what;
        }
    }
}

}  // namespace
