// The generated XML document that the XML benchmarks read and write.
#pragma once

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

}  // namespace benchdoc
