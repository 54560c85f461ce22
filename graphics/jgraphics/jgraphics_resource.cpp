// Named pictures of modules. Linux modules carry no resources: a module (the runtime for its
// own pictures, compiled in) registers its named data here, and lookups of an unknown module or
// name answer as a missing resource.
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "graphics/jgraphics/jgraphics_internal.h"

namespace {

struct Resource {
    const void *data;
    size_t size;
};

struct Registry {
    std::mutex mutex;
    std::map<std::pair<const void *, std::string>, Resource> entries;
};

Registry &registry() {
    static Registry r;
    return r;
}

bool find(const void *module, const char *name, Resource &out) {
    if (!module || !name) return false;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.entries.find({module, std::string(name)});
    if (it == r.entries.end()) return false;
    out = it->second;
    return true;
}

}  // namespace

namespace rux::graphics {

void resource_register(const void *module, const char *name, const void *data, size_t size) {
    if (!module || !name || !data) return;
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries[{module, std::string(name)}] = Resource{data, size};
}

void resource_unregister_module(const void *module) {
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (auto it = r.entries.begin(); it != r.entries.end();)
        it = it->first.first == module ? r.entries.erase(it) : std::next(it);
}

}  // namespace rux::graphics

extern "C" {

RUX_API t_rux_err jgraphics_get_resource_data(const void *module, const char *resname, long, t_symbol **,
                                              void **data, unsigned long *datasize) {
    Resource r{};
    if (!find(module, resname, r)) return 0;
    if (data) *data = const_cast<void *>(r.data);
    if (datasize) *datasize = static_cast<unsigned long>(r.size);
    return 0;
}

RUX_API t_jsurface *jgraphics_image_surface_create_from_resource(const void *module, const char *resname) {
    Resource r{};
    if (!find(module, resname, r) || r.size == 0) return nullptr;
    return jgraphics_image_surface_create_from_filedata(r.data, static_cast<unsigned long>(r.size));
}

}  // extern "C"
