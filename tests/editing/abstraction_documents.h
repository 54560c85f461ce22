// Documents that use an abstraction, "myabs": the abstraction itself (inlet, "+ 1", outlet), a
// document with two instances of it, and one showing it in a bpatcher; and the JSON of boxes,
// cords and patchers they are written with.
#pragma once

#include <string>
#include <vector>

namespace editingtest {

inline std::string box_json(const char *cls, const char *id, const char *text, double x, double y, double w, double h) {
    std::string out = std::string("{\"box\":{\"ruxclass\":\"") + cls + "\",\"id\":\"" + id + "\",";
    if (text) out += std::string("\"text\":\"") + text + "\",";
    return out + "\"patching_rect\":[" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," +
           std::to_string(h) + "]}}";
}

inline std::string line_json(const char *from, const char *to) {
    return std::string("{\"patchline\":{\"source\":[\"") + from + "\",0],\"destination\":[\"" + to + "\",0]}}";
}

inline std::string patcher_json(const char *rect, const std::string &boxes, const std::string &lines) {
    return std::string("{\"patcher\":{\"fileversion\":1,\"rect\":[") + rect + "],\"defrect\":[" + rect +
           "],\"boxes\":[" + boxes + "],\"lines\":[" + lines + "]}}";
}

// The abstraction: inlet, "+ 1", outlet.
const std::string kAbstraction =
    patcher_json("60.0, 520.0, 300.0, 200.0",
                 box_json("inlet", "obj-1", nullptr, 20, 20, 25, 25) + "," + box_json("newobj", "obj-2", "+ 1", 20, 70, 40, 20) +
                     "," + box_json("outlet", "obj-3", nullptr, 20, 120, 25, 25),
                 line_json("obj-1", "obj-2") + "," + line_json("obj-2", "obj-3"));
// Its box texts as a saved file holds them ("(none)" for the inlet and outlet).
const std::vector<std::string> kAbstractionTexts = {"(none)", "(none)", "+ 1"};
// The document using it twice.
const std::string kDocument =
    patcher_json("420.0, 100.0, 360.0, 260.0",
                 box_json("newobj", "obj-1", "int 5", 40, 20, 50, 20) + "," + box_json("newobj", "obj-2", "myabs", 40, 70, 60, 20) +
                     "," + box_json("newobj", "obj-3", "myabs", 160, 70, 60, 20) + "," +
                     box_json("newobj", "obj-4", "print", 40, 130, 40, 20),
                 line_json("obj-1", "obj-2") + "," + line_json("obj-2", "obj-4"));
// A document showing it in a bpatcher.
const std::string kBpatcherDocument =
    "{\"patcher\":{\"fileversion\":1,\"rect\":[420.0,100.0,360.0,260.0],\"defrect\":[420.0,100.0,360.0,260.0],"
    "\"boxes\":[{\"box\":{\"ruxclass\":\"bpatcher\",\"id\":\"obj-1\",\"name\":\"myabs.ruxpat\","
    "\"patching_rect\":[20.0,20.0,200.0,170.0]}}],\"lines\":[]}}";

}  // namespace editingtest
