// The movie class: its registration (the attributes and messages in their table's order, the
// dispatch tables, the quit task, the working symbols), the constructor and the destructor.
#include <algorithm>
#include <cstring>
#include <new>

#include "pxm_attr.h"
#include "pxm_library.h"
#include "pxm_memory.h"
#include "pxm_mop.h"
#include "matrix/core/attributes/pxm_attr_class.h"
#include "matrix/movie/player/pxm_qt_movie.h"
#include "matrix/movie/player/pxm_qt_movie_edit.h"
#include "matrix/movie/player/pxm_qt_movie_methods.h"
#include "matrix/movie/pxm_qt_start.h"
#include "rux_attr.h"
#include "rux_class.h"
#include "rux_oldclass.h"
#include "rux_hashtab.h"
#include "rux_object.h"
#include "rux_post.h"
#include "rux_quittask.h"
#include "rux_symbol.h"

namespace pxm {

namespace {

// Builds the movie class once, keeps it for the rest of the process, and creates and tears down
// its objects. Init makes the two handler tables and the class, adds attributes and messages in a
// fixed order, publishes the class in g_class, and only then sets up the handlers and registers
// it. The constructor reads g_class, so it returns null until init has got that far. An object's
// worker thread is started as the last step of construction, and the destructor ends the threads
// and jobs before it releases what they could use.
t_class *g_class = nullptr;
// Both tables live from init to the quit task and are null outside that span, so code that fetches
// them through the accessors below must expect null.
t_hashtab *g_selectors = nullptr;
t_hashtab *g_attrs = nullptr;

// Zero asks for the default number of slots. With ITEM_FLAG_DATA the table takes its values as
// plain data; if it took them for objects, it could try to free addresses of code. A failed
// allocation gives null, which init does not treat as an error and the quit task skips.
t_hashtab *table_new() {
    t_hashtab *t = hashtab_new(0);
    if (t) hashtab_flags(t, ITEM_FLAG_DATA);  // the values are handler functions
    return t;
}

// gensym returns one pointer per spelling, so a message's symbol can be compared with these fields
// by == instead of by text. Two fields may hold the same pointer: savemovie and savemovie_msg do,
// and so do asyncimport_ and asyncimport. A new field needs its line here, or it stays null and
// matches no symbol.
MovieSyms make_syms() {
    MovieSyms s{};
    s.track = gensym("track");
    s.dialog = gensym("dialog");
    s.scrap = gensym("scrap");
    s.noshift = gensym("noshift");
    s.scale = gensym("scale");
    s.inplace = gensym("inplace");
    s.compress = gensym("compress");
    s.faststart = gensym("faststart");
    s.activeonly = gensym("activeonly");
    s.import = gensym("import");
    s.effect_src1 = gensym("___effect_src1");
    s.effect_src2 = gensym("___effect_src2");
    s.effect_track = gensym("___effect_track");
    s.bgcolor_track = gensym("___bgcolor_track");
    s.framereport = gensym("framereport");
    s.loopreport = gensym("loopreport");
    s.done = gensym("done");
    s.get_window_ptr = gensym("get_window_ptr");
    s.class_pxm_window = gensym("class_pxm_window");
    s.voclist = gensym("voclist");
    s.vocmodes = gensym("vocmodes");
    s.exporterlist = gensym("exporterlist");
    s.loadram = gensym("loadram");
    s.unloadram = gensym("unloadram");
    s.flatten = gensym("flatten");
    s.read = gensym("read");
    s.colormode = gensym("colormode");
    s.argb = gensym("argb");
    s.uyvy = gensym("uyvy");
    s.dispose = gensym("dispose");
    s.stop = gensym("stop");
    s.jump = gensym("jump");
    s.jump_true = gensym("jump_true");
    s.frame = gensym("frame");
    s.frame_true = gensym("frame_true");
    s.readfile = gensym("readfile");
    s.asyncreadfile = gensym("asyncreadfile");
    s.readfile_unthread = gensym("readfile_unthread");
    s.readurl = gensym("readurl");
    s.asyncreadurl = gensym("asyncreadurl");
    s.readurl_unthread = gensym("readurl_unthread");
    s.readscrap = gensym("readscrap");
    s.asyncimport_ = gensym("asyncimport");
    s.import_unthread = gensym("import_unthread");
    s.asyncstop = gensym("asyncstop");
    s.unloadram_cached = gensym("unloadram_cached");
    s.free = gensym("free");
    s.export_ = gensym("export");
    s.exportimage = gensym("exportimage");
    s.savemovie = gensym("savemovie");
    s.savemovieas = gensym("savemovieas");
    s.savemoviecopy = gensym("savemoviecopy");
    s.importfile = gensym("importfile");
    s.box = gensym("box");
    s.nobox = gensym("nobox");
    s.atomarray = gensym("atomarray");
    s.typedmess = gensym("typedmess");
    s.none = gensym("<none>");
    s.async = gensym("async");
    s.asyncread = gensym("asyncread");
    s.asyncimport = gensym("asyncimport");
    s.fps = gensym("fps");
    s.start = gensym("start");
    s.vol = gensym("vol");
    s.dropped = gensym("dropped");
    s.rebuild = gensym("rebuild");
    s.getinfo = gensym("getinfo");
    s.setinfo = gensym("setinfo");
    s.setinfo_ex = gensym("setinfo_ex");
    s.getdata = gensym("getdata");
    s.data = gensym("data");
    s.lock = gensym("lock");
    s.frommatrix = gensym("frommatrix");
    s.clear = gensym("clear");
    s.matrix_calc = gensym("matrix_calc");
    s.getindex = gensym("getindex");
    s.class_pxm_matrix = gensym("class_pxm_matrix");
    s.getmatrix = gensym("getmatrix");
    s.is_owner = gensym("is_owner");
    s.savemovie_msg = gensym("savemovie");
    s.mreset = gensym("mreset");
    s.time = gensym("time");
    s.rate = gensym("rate");
    s.noalpha = gensym("noalpha");
    return s;
}

// The attributes in the order of the class's table, each with its group ("" for none).
struct AttrRow {
    // The key looked up among the attributes that were made; a name with no match there is passed
    // over.
    const char *name;
    const char *group;
};
// The order counts twice: attributes enter the class row by row, and neighbouring rows with the
// same group share one category setting. A group may come back later, as Temporal does after
// Outputs; its category is then set again.
const AttrRow kAttrOrder[] = {
    {"time", "Temporal"},       {"loop", "Temporal"},        {"autostart", "Temporal"},  {"preroll", "Temporal"},
    {"interp", "Temporal"},     {"rate", "Temporal"},        {"loopstart", "Temporal"},  {"loopend", "Temporal"},
    {"loopreport", "Temporal"}, {"looppoints", "Temporal"},  {"use_movie_loop", "Temporal"},
    {"usemovieloop", "Temporal"}, {"framereport", "Temporal"}, {"vol", "Misc"},          {"autosave", "Misc"},
    {"poster", "Misc"},         {"movie_name", "Misc"},      {"moviename", "Misc"},      {"moviepath", "Misc"},
    {"adapt", "Spatial"},       {"srcrect", "Spatial"},      {"dstrect", "Spatial"},     {"usesrcrect", "Spatial"},
    {"usedstrect", "Spatial"},  {"highquality", "Spatial"},  {"singlefield", "Spatial"}, {"deinterlace", "Spatial"},
    {"colormode", "Spatial"},   {"window", "Outputs"},       {"editmode", "Temporal"},   {"edittime", "Temporal"},
    {"unique", "Temporal"},     {"timecodevis", "Timecode"}, {"timecodeinfo", "Timecode"}, {"timecode", "Timecode"},
    {"timescale", "Temporal"},  {"framecount", "Temporal"},  {"fps", "Temporal"},        {"movierate", "Temporal"},
    {"movie_dim", "Spatial"},   {"moviedim", "Spatial"},     {"optimize", ""},           {"exporter", "Export"},
    {"codec", "Export"},        {"codecquality", "Export"},  {"acodec", "Export"},       {"duration", "Editing"},
    {"editduration", "Editing"}, {"soc", "Outputs"},
};
// The text items ("ID3") come between, added by their own registration.
const AttrRow kAttrOrderAfterID3[] = {
    {"vrtilt", "QTVR"}, {"vrpan", "QTVR"}, {"vrfov", "QTVR"}, {"vrnode", "QTVR"}, {"vrcorrection", "QTVR"}, {"vrquality", "QTVR"},
};

// Adds the rows' attributes (taken out of `made`), each under its group.
template <size_t N> void add_rows(t_class *c, MovieAttrs &made, const AttrRow (&rows)[N]) {
    t_symbol *category = gensym("category");
    t_symbol *sticky = gensym("sticky_attr");
    const char *current = "";
    for (const AttrRow &row : rows) {
        auto it = made.find(row.name);
        // An attribute that is absent or null is skipped before the group test, so it cannot
        // change the category for the rows after it.
        if (it == made.end() || !it->second) continue;
        // The category is sticky: once set, it applies to the attributes added after it until it
        // is cleared, so it is touched only where the group changes. Going from moviedim (Spatial)
        // to optimize (no group) clears it and sets nothing; the next row, exporter, then sets
        // Export.
        if (std::strcmp(current, row.group) != 0) {
            class_sticky_clear(c, sticky, category);
            if (row.group[0])
                if (t_object *value = attribute_new_parse("category", gensym("symbol"), 0, row.group))
                    class_sticky(c, sticky, category, value);
            current = row.group;
        }
        pxm_class_addattr(c, it->second);
        // The class holds the attribute now. Taking it out of the map keeps add_attributes from
        // freeing it with the leftovers.
        made.erase(it);
    }
    // Without this last clear, the final row's category would stick to whatever is added next,
    // such as the ID3 attributes after the first table.
    class_sticky_clear(c, sticky, category);
}

// The calls below fill one shared map, keyed by name, and the two tables then decide the order in
// which its attributes enter the class, whatever order they were made in. What is still in the map
// at the end was never handed to the class, so it is freed here.
void add_attributes(t_class *c) {
    MovieAttrs made;
    movie_play_attrs(made);
    movie_life_attrs(made);
    movie_output_attrs(made);
    movie_info_attrs(made);
    movie_sound_attrs(made);
    movie_vr_attrs(made);
    movie_export_attrs(made);
    edit_attrs(made);
    add_rows(c, made, kAttrOrder);
    // The QTVR attributes wait in the map while these go in, which is why the leftovers can be
    // freed only after the second table.
    pxm_qt_movie_id3_init(c);
    add_rows(c, made, kAttrOrderAfterID3);
    // Nothing made is left out of the table.
    for (auto &rest : made)
        if (rest.second) object_free(rest.second);
}

// The messages in the order of the class's table.
void add_messages(t_class *c) {
    // A_CANT marks messages that code sends and a user cannot type. Their arguments are not
    // checked, so the handler's signature has to match its callers.
    pxm_class_addmethod(c, as_method(m_matrix_calc), "matrix_calc", A_CANT, 0);
    // A_USURP_LOW, like A_DEFER_LOW, moves the call to the low-priority queue, but a new call
    // replaces one still waiting instead of lining up behind it.
    pxm_class_addmethod(c, as_method(m_defer), "dispose", A_USURP_LOW, 0);
    // The same handler serves these six and also dispose, loadram and unloadram, so only the
    // selector tells the messages apart.
    for (const char *name : {"start", "stop", "jump", "jump_true", "frame", "frame_true"})
        pxm_class_addmethod(c, as_method(m_defer), name, A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(m_defer), "loadram", A_USURP_LOW, 0);
    pxm_class_addmethod(c, as_method(m_defer), "unloadram", A_USURP_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_kill), "kill", A_USURP_LOW, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_newmovie), "newmovie", A_USURP_LOW, 0);
    pxm_class_addmethod(c, as_method(m_notify), "notify", A_CANT, 0);
    // "register" is among the standard methods every library class has.
    pxm_class_addmethod(c, as_method(m_mreset), "mreset", A_CANT, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_clear), "clear", A_DEFER_LOW, 0);
    pxm_class_addmethod(c, as_method(m_open), "open", A_CANT, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_ismovie), "ismovie", A_CANT, 0);
    pxm_class_addmethod(c, as_method(pxm_qt_movie_dim), "dim", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_attach), "attach", A_CANT, 0);
    // The init functions here add messages of their own, so where they stand among the other lines
    // is part of the table's order.
    pxm_qt_movie_typed_init(c);
    pxm_qt_movie_export_init(c);
    movie_flatten_init(c);
    pxm_qt_movie_track_init(c);
    pxm_qt_movie_edit_init(c);
    movie_scrap_init(c);
    pxm_class_addmethod(c, as_method(m_checkurl), "checkurl", A_CANT, 0);
    pxm_class_addmethod(c, as_method(m_tempurl_open), "tempurl_open", A_CANT, 0);
    pxm_qt_movie_flash_init(c);
    pxm_qt_movie_fx_init(c);
    pxm_qt_movie_soc_init(c);
    pxm_qt_movie_tracksound_init(c);
    pxm_qt_movie_vr_init(c);
}

// Init calls this after it has set g_class; moved above that assignment, whatever runs from here
// would get a null class from qt_movie_class().
void add_handlers() {
    movie_life_init();
    movie_play_init();
    movie_open_init();
    movie_import_init();
    movie_worker_init();
    pxm_qt_movie_addattrhandler(movie_time_attr(), movie_time_set_real);
    pxm_qt_movie_addattrhandler(movie_rate_attr(), movie_rate_set_real);
}

// The constructor: (width, height), each raised to at least 1.
void *pxm_qt_movie_new(long width, long height) {
    // Arguments left out arrive as 0 through A_DEFLONG, so an object made without them is 1 by 1.
    // The upper limit is applied further down, where the sizes must fit 16-bit fields: 40000 by 0
    // ends up as 32767 by 1.
    width = std::max(1L, width);
    height = std::max(1L, height);
    auto *x = g_class ? static_cast<pxm_qt_movie *>(pxm_object_alloc(g_class)) : nullptr;
    if (!x) return nullptr;
    const MovieSyms &s = movie_syms();
    // Paired with exit_movies at the end of the destructor. It comes after the allocation test, so
    // a failed allocation has nothing to balance; from here on, giving up means calling
    // object_free.
    qt().enter_movies();
    // Init leaves this flag false, so the version check waits until an object is made.
    if (!qt_version().checked) pxm_qt_movie_checkversion();
    x->movie = nullptr;
    x->rate = 1.0f;
    x->vol = 1.0f;
    x->loop = 1;
    x->autostart = 1;
    x->codec = x->acodec = _pxm_sym_nothing;
    x->codec_type = x->acodec_type = 0;
    x->codecquality = gensym("normal");
    x->codecqualityvalue = 512;
    // Rect16 goes top, left, bottom, right, while srcrect and dstrect below take left, top, right,
    // bottom. For 320 by 240 this is {0, 0, 240, 320} and r is {0, 0, 320, 240}.
    x->rect = mv::Rect16{0, 0, static_cast<int16_t>(std::min(height, 32767L)), static_cast<int16_t>(std::min(width, 32767L))};
    x->width = static_cast<int32_t>(std::min(width, 32767L));
    x->height = static_cast<int32_t>(std::min(height, 32767L));
    const int32_t r[4] = {0, 0, x->width, x->height};
    std::memcpy(x->srcrect, r, sizeof r);
    std::memcpy(x->dstrect, r, sizeof r);
    x->window = x->blockedwindow = x->attached = x->soc = x->socremembered = _pxm_sym_nothing;
    x->reqname = _pxm_sym_nothing;
    // The mode symbol and the pixel format state the same choice in two forms and have to change
    // together; the world below is made in that format too.
    x->colormode = s.argb;
    x->pixelformat = mv::k32ARGB;
    x->outputpending = 3;
    movie_uniquereset(x);
    x->highquality = 1;
    x->singlefield = -1;
    x->deinterlace = -1;
    x->flattenjob = nullptr;
    x->exportercount = 0;
    x->exportercomponent = nullptr;
    x->exportersettings = x->imagesettings = nullptr;
    x->exportjob = nullptr;
    x->sound = nullptr;

    // The fill is opaque black, since the top byte of an ARGB value is alpha. If the world cannot
    // be made, the object is still built with a null gworld, so code that uses it has to test for
    // that.
    if (qt().world_new(&x->gworld, mv::k32ARGB, x->rect) == mv::kOk)
        pxm_gworld_clear(pxm_of(x->gworld), 0xff000000u);
    else
        x->gworld = nullptr;

    x->unloadclock = clock_new(x, reinterpret_cast<t_clock_fun>(pxm_qt_movie_unloadclock));
    pxm_matrix_info info;
    pxm_matrix_info_default(&info);
    x->work1 = pxm_object_new(gensym("pxm_matrix"), &info);
    x->work2 = pxm_object_new(gensym("pxm_matrix"), &info);
    // The flags change only after the two work matrices are made, so those own their cells.
    // refmatrix instead refers to cells held elsewhere, which must stay alive while it is used.
    info.flags = PXM_MATRIX_DATA_REFERENCE | PXM_MATRIX_DATA_FLAGS_USE;
    x->refmatrix = pxm_object_new(gensym("pxm_matrix"), &info);
    x->uyvy2ayuv = pxm_object_new(gensym("pxm_uyvy2ayuv"));
    x->ayuv2uyvy = pxm_object_new(gensym("pxm_ayuv2uyvy"));
    // A qelem runs its function later on the main thread at low priority, and setting it again
    // while it is pending does not queue a second call.
    x->fillq = qelem_new(x, reinterpret_cast<t_qelem_fun>(pxm_qt_soc_extractfill));
    x->startretry = qelem_new(x, reinterpret_cast<t_qelem_fun>(movie_startretry));
    x->loadpoll = qelem_new(x, reinterpret_cast<t_qelem_fun>(pxm_qt_movie_loadpoll));
    x->dspq = qelem_new(x, reinterpret_cast<t_qelem_fun>(pxm_qt_movie_socrestore));
    x->loopfn = pxm_qt_movie_loopcallback;
    x->prerolldone = pxm_qt_movie_prerolldone;
    x->importprogress = pxm_qt_movie_importprogress;
    pxm_qt_movie_mreset(x);

    // The thread is given x, so the fields and helper objects above have to be in place before it
    // starts. On failure object_free runs the destructor, which therefore has to cope with an
    // object whose worker never started.
    if (!movie_worker_start(x)) {
        object_error(&x->ob, "could not start the movie's worker thread");
        object_free(x);
        return nullptr;
    }
    return x;
}

// Works from the outside in: threads and jobs, then the movie, then the world it draws into, then
// the helpers. exit_movies comes last because earlier steps still call the movie library. A
// constructor that gave up also arrives here, so pointers are tested before they are released.
void pxm_qt_movie_free(pxm_qt_movie *x) {
    // An export thread touches the queue when it ends: it ends first.
    movie_export_end(x);
    movie_worker_end(x);
    movie_flatten_end(x);
    movie_export_end(x);
    edit_forget(x);
    if (x->movie) {
        qt().movie_set_rate(x->movie, 0);
        pxm_qt_soc_setrate(x, 0);
        // Saving has to come before the dispose below, while the movie still exists, and after the
        // rate is set to 0, so that it is not playing while it is written.
        if (x->autosave) pxm_object_method(x, movie_syms().savemovie_msg);
        pxm_qt_movie_dispose(x, nullptr, 0, nullptr);
    } else {
        // There is no movie to dispose of, but the loop callback must still not reach an object
        // that is going away.
        pxm_qt_movie_loopcancel(x);
    }
    if (x->gworld) {
        // A movie that is still held has to let go of the world first, or it would point at a
        // disposed one.
        if (x->movie) qt().movie_set_world(x->movie, nullptr);
        qt().world_dispose(x->gworld);
        x->gworld = nullptr;
    }
    pxm_qt_movie_tempmovie_close(x);
    if (x->attached && x->attached != _pxm_sym_nothing) pxm_object_detach(x->attached, x);
    movie_detachwindow(x);
    // The loop takes the addresses of the fields so that it can null them as well as free them. A
    // helper that could not be created is null and is skipped.
    for (void **m : {&x->refmatrix, &x->work1, &x->work2, &x->uyvy2ayuv, &x->ayuv2uyvy}) {
        if (*m) object_free(*m);
        *m = nullptr;
    }
    if (x->unloadclock) freeobject(reinterpret_cast<t_object *>(x->unloadclock));
    x->unloadclock = nullptr;
    movie_sound_free(x);
    // The qelems were created with x as their argument, so they must be gone before the object's
    // memory is.
    for (t_qelem **q : {&x->fillq, &x->startretry, &x->loadpoll, &x->dspq}) {
        if (*q) qelem_free(*q);
        *q = nullptr;
    }
    qt().exit_movies();
}

}  // namespace

// C++ initializes a local static once, even if several threads arrive together. Init makes a call
// early, so the symbols exist before the first object.
const MovieSyms &movie_syms() {
    static const MovieSyms s = make_syms();
    return s;
}

t_class *qt_movie_class() { return g_class; }
t_hashtab *qt_movie_selectors() { return g_selectors; }
t_hashtab *qt_movie_attrhandlers() { return g_attrs; }

// Makes room for a getter's answer. With count 4, a caller's array of 8 is reused and *ac becomes
// 4, while an array of 2 or a null pointer is replaced by new memory from pxm_getbytes, which the
// caller then owns. The atoms are left for the getter to fill. If memory runs out, *av is null and
// *ac is 0.
t_pxm_result movie_answer(long *ac, t_atom **av, long count) {
    if (!ac || !av) return PXM_ERR_INVALID_PTR;
    if (*ac < count || !*av) {
        *av = static_cast<t_atom *>(pxm_getbytes(count * static_cast<long>(sizeof(t_atom))));
        if (!*av) {
            *ac = 0;
            return PXM_ERR_OUT_OF_MEM;
        }
    }
    *ac = count;
    return PXM_ERR_NONE;
}

// offset is the byte position of the field within the object. pxm_object_new takes a varying list
// of arguments, so each must already have the width the attribute class reads; hence the cast to
// long.
t_object *movie_attr(const char *name, t_symbol *type, long flags, t_movie_getter get, t_movie_setter set,
                     size_t offset) {
    return static_cast<t_object *>(pxm_object_new(_pxm_sym_pxm_attr_offset, name, type, flags, as_method(get),
                                                  as_method(set), static_cast<long>(offset)));
}

// The 0L stands where the offset of a count field would go; without such a field the array keeps
// its fixed length of size.
t_object *movie_attr_array(const char *name, t_symbol *type, long size, long flags, t_movie_getter get,
                           t_movie_setter set, size_t offset) {
    return static_cast<t_object *>(pxm_object_new(_pxm_sym_pxm_attr_offset_array, name, type, size, flags,
                                                  as_method(get), as_method(set), 0L, static_cast<long>(offset)));
}

}  // namespace pxm

using namespace pxm;

extern "C" {

// Each path returns 0, failure included, so the result tells the caller nothing; a class that
// could not be made shows as g_class still null. A second call after success leaves at once, since
// building again would replace tables already in use.
long pxm_qt_movie_init(void) {
    if (g_class) return 0;
    movie_syms();
    g_selectors = table_new();
    g_attrs = table_new();
    t_class *c = pxm_class_new("pxm_qt_movie", reinterpret_cast<t_method>(pxm_qt_movie_new),
                               reinterpret_cast<t_method>(pxm_qt_movie_free), sizeof(pxm_qt_movie), A_DEFLONG, A_DEFLONG,
                               0);
    if (!c) {
        post("couldn't allocate memory for class pxm_qt_movie");
        return 0;
    }
    // A matrix operator with no input and one output of char cells.
    if (auto *mop = static_cast<pxm_mop *>(pxm_object_new(_pxm_sym_pxm_mop, 0L, 1L))) {
        // Reached only if the operator could be made; otherwise the class is registered without
        // it.
        pxm_mop_single_type(mop, _pxm_sym_char);
        pxm_class_addadornment(c, &mop->ob);
    }
    add_attributes(c);
    add_messages(c);
    // From here the constructor can make objects and a repeated init returns early, so attributes
    // and messages must already be in.
    g_class = c;
    add_handlers();
    pxm_class_register(c);
    quittask_install(reinterpret_cast<t_method>(pxm_qt_movie_quittask), nullptr);
    qt_version().checked = false;
    return 0;
}

// hashtab_chuck drops a table without freeing its values, which here are functions. Nulling the
// pointers makes the accessors return null to code that runs later in quitting. g_class stays set,
// so init will not build the class again.
void pxm_qt_movie_quittask(void *) {
    if (g_selectors) hashtab_chuck(g_selectors);
    if (g_attrs) hashtab_chuck(g_attrs);
    g_selectors = g_attrs = nullptr;
    qt_version().library = false;
}

}  // extern "C"
