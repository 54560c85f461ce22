// The generated XML documents that the XML benchmarks read and write, and the parser alone on
// the same bytes, the least any reader built on it costs.
#pragma once

#include <expat.h>

#include <cstdint>
#include <string>

namespace benchdoc {

// About `kilobytes` KB of nested records: elements with attributes, text, comments and CDATA.
inline std::string generate(long kilobytes) {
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

// One tag of `count` attributes.
inline std::string wide_tag(int64_t count) {
    std::string s = "<r";
    for (int64_t i = 0; i < count; ++i) s += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return s + "/>";
}

// Parses the text with handlers that do nothing; false when it is not well-formed.
inline bool expat_empty(const std::string &text) {
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, [](void *, const XML_Char *, const XML_Char **) {}, [](void *, const XML_Char *) {});
    XML_SetCharacterDataHandler(p, [](void *, const XML_Char *, int) {});
    const bool ok = XML_Parse(p, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(p);
    return ok;
}

}  // namespace benchdoc
