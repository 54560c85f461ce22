// Builds collective files for tests, chunk by chunk, as the reader expects them: big-endian
// chunks of a four-character code, a size that counts the 8 header bytes, and the data.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ruxtest {

inline std::string be32(uint32_t v) {
    std::string s(4, '\0');
    s[0] = static_cast<char>(v >> 24);
    s[1] = static_cast<char>(v >> 16);
    s[2] = static_cast<char>(v >> 8);
    s[3] = static_cast<char>(v);
    return s;
}

inline std::string chunk(const std::string &code, const std::string &data) {
    return code.substr(0, 4) + be32(static_cast<uint32_t>(data.size() + 8)) + data;
}

// A string field: the text, its terminator and padding to a multiple of 4.
inline std::string text_field(const std::string &code, const std::string &text) {
    std::string data = text + '\0';
    while (data.size() % 4) data += '\0';
    return chunk(code, data);
}

inline std::string word_field(const std::string &code, uint32_t value) { return chunk(code, be32(value)); }
inline std::string code_field(const std::string &code, const std::string &type) { return chunk(code, type.substr(0, 4)); }

struct CollEntry {
    CollEntry(std::string n, std::string t, std::string d, uint32_t f = 0, std::string x = std::string())
        : name(std::move(n)), type(std::move(t)), data(std::move(d)), flags(f), extra(std::move(x)) {}
    std::string name;  // empty: no "fnam" field
    std::string type;
    std::string data;
    uint32_t flags;
    std::string extra;  // further field chunks, as they are
};

// A whole collective: the header, the entries' bytes, then the directory.
inline std::string collective(const std::vector<CollEntry> &entries) {
    std::string body;
    std::vector<uint32_t> offsets;
    const size_t header = 16;
    for (const CollEntry &e : entries) {
        offsets.push_back(static_cast<uint32_t>(header + body.size()));
        body += e.data;
    }
    std::string dlst;
    for (size_t i = 0; i < entries.size(); ++i) {
        const CollEntry &e = entries[i];
        std::string fields;
        if (!e.name.empty()) fields += text_field("fnam", e.name);
        fields += code_field("type", e.type);
        fields += word_field("of32", offsets[i]);
        fields += word_field("sz32", static_cast<uint32_t>(e.data.size()));
        if (e.flags) fields += word_field("flag", e.flags);
        fields += e.extra;
        dlst += chunk("dire", fields);
    }
    uint32_t diroffset = static_cast<uint32_t>(header + body.size());
    return chunk("vq@c", be32(0) + be32(diroffset)) + body + chunk("dlst", dlst);
}

}  // namespace ruxtest
