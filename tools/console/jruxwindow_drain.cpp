// The drain: on the main thread, ring entries become the console's rows. The flags of each entry
// say whether it begins a line, appends to it and ends it; a line that ends becomes a row, or
// extends the row still open.
#include <cstring>

#include "rux_post.h"
#include "rux_qelem.h"
#include "rux_sysmem.h"
#include "kernel/objects/object_internal.h"
#include "kernel/text/utf8_cut.h"
#include "system/scheduling/sched_level.h"
#include "tools/console/jruxwindow_internal.h"
#include "tools/console/ruxviewer.h"

namespace rux {

bool jruxwindow_getpost(t_jruxwindow *x, t_postentry *out, bool *report);

namespace {

// Appends to the line buffer, never past a row's length; a cut falls on a whole character.
void buffer_append(t_jruxwindow *x, const char *text) {
    size_t room = kLineChars - x->linelength;
    const size_t length = utf8_cutlength(text, std::strlen(text), room);
    std::memcpy(x->linebuffer + x->linelength, text, length);
    x->linelength += length;
    x->linebuffer[x->linelength] = 0;
}

void buffer_clear(t_jruxwindow *x) {
    x->linelength = 0;
    x->linebuffer[0] = 0;
}

// The line under construction becomes a row of the given attribution, or extends the open row.
// Answers the row it went to.
t_postrow *line_to_row(t_jruxwindow *x, t_object *object, t_symbol *postname, int kind) {
    if (x->openrow) {
        auto *row = reinterpret_cast<t_postrow *>(x->openrow);
        ruxviewer_appendtorow(row, x->linebuffer);
        return row;
    }
    return ruxviewer_addrow(kind, postname, x->linebuffer, object);
}

void take_entry(t_jruxwindow *x, const t_postentry &e) {
    static t_symbol *const empty = gensym("");
    // Begin: the line under construction is finished first.
    if ((e.flags & kPostBegin) || ((e.flags & kPostBeginOnNewPoster) && e.object != x->currentobject)) {
        if (x->linelength > 0) {
            line_to_row(x, e.object, e.postname, e.kind);
            buffer_clear(x);
        }
        x->openrow = nullptr;
        x->currentobject = nullptr;
        x->currentkind = 0;
        x->currentpostname = empty;
    }
    if (e.flags & kPostAppend) {
        if (x->linelength > 0) buffer_append(x, " ");
        buffer_append(x, e.text ? e.text : "");
        x->currentobject = e.object;
        x->currentkind = e.kind;
        x->currentpostname = e.postname ? e.postname : empty;
    }
    if ((e.flags & kPostEnd) && x->linelength > 0) {
        t_postrow *row = line_to_row(x, x->currentobject, x->currentpostname, x->currentkind);
        x->openrow = row ? &row->ob : nullptr;
        buffer_clear(x);
    }
}

void report_overflow(t_object *object) {
    // The last entry's poster may be gone: it is named only while it lives.
    object_error_obtrusive(object && object_isalive_valid(object) ? object : nullptr,
                           "Too many lines (> %ld) were posted to the Rux Window at once; output truncated.",
                           static_cast<long>(kRingCapacity));
}

}  // namespace

void jruxwindow_drainrun(t_jruxwindow *x) {
    if (!x || !x->entries) return;
    t_postentry e{};
    bool report = false;
    for (long taken = 1; jruxwindow_getpost(x, &e, &report); ++taken) {
        if (report) report_overflow(e.object);
        take_entry(x, e);
        sysmem_freeptr(e.text);
        if (taken == kRingCapacity) {
            // The rest waits for the next run: the main thread does other work meanwhile.
            ruxviewer_flushrows();
            qelem_set(x->drainqelem);
            return;
        }
    }
    ruxviewer_flushrows();
    relaxed_store(&x->clockpending, static_cast<int32_t>(0));
}

void jruxwindow_forgetrow(t_object *row) {
    t_jruxwindow *x = console_get();
    if (x && x->openrow == row) x->openrow = nullptr;
}

}  // namespace rux
