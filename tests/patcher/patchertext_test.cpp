// Compressed patcher text: the block's exact form, reading back what was written, blocks that
// were re-wrapped or damaged on the way, and bodies that state more than they carry.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "rux_patchertext.h"
#include "rux_sysmem.h"
#include "patcher/objectbox/patchertext.h"

namespace {

const std::string kBegin = "----------begin_rux5_patcher----------";
const std::string kEnd = "-----------end_rux5_patcher-----------";

struct Handle {
    t_handle h = sysmem_newhandle(0);
    ~Handle() { sysmem_freehandle(h); }
    std::string text() const { return *h ? std::string(*h) : std::string(); }
};

std::string compress(const std::string &json) {
    Handle out;
    EXPECT_EQ(patchertext_compress(json.data(), static_cast<long>(json.size()), out.h), 0);
    return out.text();
}

// The JSON text of the block, or "(none)" when the reader finds no block.
std::string uncompress(const std::string &text) {
    Handle out;
    if (patchertext_uncompress(static_cast<long>(text.size()), text.c_str(), out.h) != 0) return "(none)";
    EXPECT_EQ(sysmem_handlesize(out.h), out.text().size() + 1);
    return out.text();
}

std::vector<std::string> lines_of(const std::string &block) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = block.find("\r\n", at)) != std::string::npos; at = end + 2) lines.push_back(block.substr(at, end - at));
    EXPECT_EQ(at, block.size()) << "every line ends with CR LF";
    return lines;
}

std::string body_of(const std::string &block) {
    std::string body;
    const std::vector<std::string> lines = lines_of(block);
    for (size_t i = 1; i + 1 < lines.size(); ++i) body += lines[i];
    return body;
}

std::string json_of_size(size_t n) {
    std::string s = "{\"boxes\":[";
    for (unsigned i = 0; s.size() < n; ++i) s += std::to_string(i * 2654435761u % 100000) + ",";
    s.resize(n);
    return s;
}

TEST(PatcherText, BlockHasTheExactForm) {
    // zlib level 9 of these payloads, six bits a character, least significant bit first.
    EXPECT_EQ(compress(""), kBegin + "\r\n8.3o8......D.\r\n" + kEnd + "\r\n");
    EXPECT_EQ(compress("{\"a\":1}"), kBegin + "\r\n15.3o8pVoDUxJCqE..BpHPB\r\n" + kEnd + "\r\n");
}

TEST(PatcherText, HandleHoldsTheBlockAndItsZero) {
    const std::string json = json_of_size(5000);
    Handle out;
    ASSERT_EQ(patchertext_compress(json.data(), static_cast<long>(json.size()), out.h), 0);
    const std::string block = out.text();
    const size_t L = body_of(block).size();
    EXPECT_EQ(sysmem_handlesize(out.h), L + 2 * (L / 60) + 92);
    EXPECT_LT(block.size(), sysmem_handlesize(out.h));
}

TEST(PatcherText, ReadsBackByteForByte) {
    std::string binary = "{\"t\":\"";
    for (int i = 1; i < 256; ++i) binary += static_cast<char>(i);
    binary += "\"}";
    for (const std::string &json : {std::string(), std::string("{}"), json_of_size(1), json_of_size(777),
                                    json_of_size(100000), binary}) {
        const std::string block = compress(json);
        EXPECT_EQ(patchertext_iscompressed(block.c_str(), static_cast<long>(block.size())), 1);
        EXPECT_EQ(uncompress(block), json) << json.size() << " bytes";
    }
}

TEST(PatcherText, BodyFillingItsLastLineEndsWithoutAnEmptyLine) {
    bool found = false;
    for (size_t n = 1; n < 2000 && !found; ++n) {
        const std::string json = json_of_size(n);
        const std::string block = compress(json);
        const std::vector<std::string> lines = lines_of(block);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines.front(), kBegin);
        EXPECT_EQ(lines.back(), kEnd);
        for (size_t i = 1; i + 2 < lines.size(); ++i) ASSERT_EQ(lines[i].size(), 60u);
        const size_t last = lines[lines.size() - 2].size();
        ASSERT_TRUE(last >= 1 && last <= 60);
        if (body_of(block).size() % 60 == 0 && lines.size() > 3) {
            found = true;
            EXPECT_EQ(last, 60u);
            EXPECT_EQ(uncompress(block), json);
        }
    }
    EXPECT_TRUE(found) << "no payload gave a body of whole lines";
}

// Every line of the block changed on its way; the JSON comes back the same.
TEST(PatcherText, RewrappedIndentedOrQuotedBlocksDecodeAlike) {
    const std::string json = json_of_size(3000);
    const std::string block = compress(json);
    const std::vector<std::string> lines = lines_of(block);
    auto join = [&](const std::string &before, const std::string &after) {
        std::string s;
        for (const std::string &l : lines) s += before + l + after;
        return s;
    };
    std::string rewrapped = kBegin + "\n";
    const std::string body = body_of(block);
    for (size_t i = 0; i < body.size(); i += 17) rewrapped += body.substr(i, 17) + "\r";
    rewrapped += kEnd;
    const std::vector<std::string> variants = {
        join("", "\n"),
        join("", "\r"),
        join("\t    ", "\r\n"),
        join("> \"", "\"\n"),
        "Here is my patch:\n\n" + block + "\nthanks -- a user\n",
        rewrapped,
        block + "and then " + compress("{\"other\":2}"),  // only the first block counts
    };
    for (const std::string &v : variants) EXPECT_EQ(uncompress(v), json) << v.substr(0, 80);
}

TEST(PatcherText, MarkerFoundOnlyWithRoomAfterIt) {
    struct Case {
        const char *what;
        std::string text;
        long found;
    };
    const std::vector<Case> cases = {
        {"marker last in the text", "abc" + kBegin, 0},
        {"marker and one more", "abc" + kBegin + "x", 1},
        {"shorter than the marker", "-----", 0},
        {"empty", "", 0},
        {"cut marker", kBegin.substr(0, 37) + std::string(40, 'x'), 0},
        {"marker after a zero byte", std::string("ab\0", 3) + kBegin + "xx", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(patchertext_iscompressed(c.text.data(), static_cast<long>(c.text.size())), c.found) << c.what;
        if (!c.found) {
            Handle out;
            sysmem_resizehandle(out.h, 3);
            std::memcpy(*out.h, "ok", 3);
            EXPECT_EQ(patchertext_uncompress(static_cast<long>(c.text.size()), c.text.data(), out.h), -1) << c.what;
            EXPECT_EQ(out.text(), "ok") << c.what << ": the handle stays untouched";
        }
    }
    EXPECT_EQ(patchertext_iscompressed(nullptr, 100), 0);
    Handle out;
    EXPECT_EQ(patchertext_uncompress(100, nullptr, out.h), -1);
}

TEST(PatcherText, BodyWithoutDotGivesEmptyText) {
    Handle out;
    const std::string text = kBegin + "\r\nABCDEFGH\r\n" + kEnd + "\r\n";
    ASSERT_EQ(patchertext_uncompress(static_cast<long>(text.size()), text.c_str(), out.h), 0);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(sysmem_handlesize(out.h), 1u);
}

// A stated count far beyond what the body carries (or beyond any integer) is believed only as
// far as the characters go: the block still decodes and nothing huge is asked for.
TEST(PatcherText, StatedCountBeyondTheBodyIsNotAllocated) {
    const std::string json = json_of_size(400);
    const std::string block = compress(json);
    const size_t dot = block.find('.', kBegin.size());
    const size_t digits = kBegin.size() + 2;
    for (const std::string &count : {std::string("4000000000"), std::string("99999999999999999999999999")}) {
        const std::string forged = block.substr(0, digits) + count + block.substr(dot);
        EXPECT_EQ(uncompress(forged), json) << count;
    }
    // A count smaller than the body cuts the stream: what inflated before the cut stays.
    const std::string cut = block.substr(0, digits) + "20" + block.substr(dot);
    const std::string got = uncompress(cut);
    EXPECT_LT(got.size(), json.size());
    EXPECT_EQ(got, json.substr(0, got.size()));
}

// A damaged body is not reported here: the call succeeds with what inflated, which the JSON
// reader then refuses.
TEST(PatcherText, DamagedBodyKeepsWhatCameBefore) {
    const std::string json = json_of_size(20000);
    const std::string block = compress(json);
    std::string middle = block;
    const size_t at = middle.size() / 2;
    for (size_t i = at; i < at + 40; ++i)
        if (middle[i] != '\r' && middle[i] != '\n') middle[i] = middle[i] == 'A' ? 'B' : 'A';
    const std::string got = uncompress(middle);
    EXPECT_FALSE(got == json);
    ASSERT_GT(got.size(), 1000u);
    EXPECT_TRUE(got.compare(0, 1000, json, 0, 1000) == 0) << "the stream before the damage inflates as it was";
    // A broken zlib header inflates nothing.
    std::string header = block;
    const size_t body = block.find('.', kBegin.size()) + 1;
    header[body] = header[body] == 'A' ? 'B' : 'A';
    EXPECT_EQ(uncompress(header), "");
}

TEST(PatcherText, InflatingStopsAtTheLimit) {
    const std::string json(1 << 20, 'a');
    const std::string block = compress(json);
    EXPECT_LT(block.size(), 4000u);
    const size_t saved = rux::patchertext_setinflatelimit(64 * 1024);
    const std::string got = uncompress(block);
    rux::patchertext_setinflatelimit(saved);
    EXPECT_EQ(got, json.substr(0, 64 * 1024));
    EXPECT_EQ(uncompress(block), json);
}

// The sanitizer's allocation hooks, when the program has them: they give the largest block
// allocated while `recording` is set.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *)) __attribute__((weak));
std::atomic<bool> g_recording{false};
std::atomic<size_t> g_largest{0};

void on_malloc(const volatile void *, size_t size) {
    if (!g_recording) return;
    size_t seen = g_largest;
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}
void on_free(const volatile void *) {}

bool hooks_installed() {
    static const bool installed =
        __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    return installed;
}

// A block on the clipboard that inflates to far more than the limit: no block allocated on the
// way is larger than the limit.
TEST(PatcherText, InflatingTowardsTheLimitAllocatesNoMoreThanTheLimit) {
    if (!hooks_installed()) GTEST_SKIP() << "the program has no allocation hooks";
    const size_t limit = size_t(1) << 20;
    const std::string block = compress(std::string(size_t(16) << 20, ' '));
    const size_t saved = rux::patchertext_setinflatelimit(limit);
    std::string json;
    g_largest = 0;
    g_recording = true;
    const rux::t_unwrap verdict = rux::patchertext_unwrap(block.data(), static_cast<long>(block.size()), &json);
    g_recording = false;
    rux::patchertext_setinflatelimit(saved);
    EXPECT_EQ(verdict, rux::t_unwrap::toolarge);
    EXPECT_LE(g_largest.load(), limit + 1);
}

TEST(PatcherText, BlockWithoutEndMarkerIsReadUpToTheLast38Characters) {
    const std::string json = json_of_size(200);
    std::string block = compress(json);
    block.resize(block.find(kEnd));
    EXPECT_EQ(uncompress(block + std::string(38, ' ')), json);
    // Without the room, the last characters of the body are not used: the stream ends short.
    const std::string got = uncompress(block);
    EXPECT_LT(got.size(), json.size());
}

}  // namespace
