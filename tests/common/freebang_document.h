// A document with a [freebang] at its top, one in its subpatcher [p inner] and one in [p deeper]
// inside that, each cabled to a probe "<tag>_freed" that hears its bang; and at its top
// [if $i1 then dispose] -> [thispatcher], with which it disposes of itself (the [if] has the id
// "go").
#pragma once

#include <string>

#include "common/patcher_probe.h"

namespace ruxtest {

// A patcher entry of the boxes and lines given (each as JSON text).
inline std::string entry_json(const std::string &boxes, const std::string &lines) {
    return "{\"fileversion\":1,\"boxes\":[" + boxes + "],\"lines\":[" + lines + "]}";
}

inline std::string freebang_boxes(const std::string &tag) {
    return newobj_json(tag + "_fb", "freebang") + "," + newobj_json(tag + "_heard", "lprobe " + tag + "_freed", 10, 40);
}
inline std::string freebang_line(const std::string &tag) { return line_json(tag + "_fb", 0, tag + "_heard", 0); }

inline std::string subpatcher_json(const std::string &name, const std::string &entry, double y) {
    return "{\"box\":{\"ruxclass\":\"newobj\",\"id\":\"" + name + "\",\"text\":\"p " + name +
           "\",\"patching_rect\":[10," + std::to_string(y) + ",60,20],\"patcher\":" + entry + "}}";
}

// The document's JSON text; `extra` adds patcher attributes (its "rect").
inline std::string freebang_document(const std::string &extra = "") {
    const std::string deeper = entry_json(freebang_boxes("deeper"), freebang_line("deeper"));
    const std::string inner =
        entry_json(freebang_boxes("inner") + "," + subpatcher_json("deeper", deeper, 80), freebang_line("inner"));
    const std::string boxes = newobj_json("go", "if $i1 then dispose", 100, 10) + "," +
                              newobj_json("this", "thispatcher", 100, 40) + "," + freebang_boxes("top") + "," +
                              subpatcher_json("inner", inner, 80);
    return patcher_json(boxes, line_json("go", 0, "this", 0) + "," + freebang_line("top"), extra);
}

// The tags of the probes that hear the document's freebangs.
inline const char *const kFreebangTags[] = {"top", "inner", "deeper"};

}  // namespace ruxtest
