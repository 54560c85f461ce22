/* The box header: the record that every user-interface object and every object box of a patcher
 * starts with, and the calls that build it. A plug-in's user-interface class embeds t_jbox at
 * the start of its own record. */
#ifndef RUX_JBOX_H
#define RUX_JBOX_H

#include "rux_atombuf.h"
#include "rux_jgraphics.h"
#include "rux_object.h"
#include "rux_types.h"

RUX_BEGIN_DECLS

typedef struct t_jbox {
    t_object header;
    void *obex;
    t_object *patcher;
    t_rect patching_rect;
    t_rect presentation_rect;
    t_symbol *varname;
    t_symbol *id;
    t_object *object;
    t_object *textfield;
    t_symbol *fontname;
    double fontsize;
    char *hint;
    t_jrgba color;
    char reserved1[8];
    t_atombuf *textatoms;
    int32_t marks;
    char redrawstate; /* 0 nothing pending, 1 contents, 2 everything */
    char hidden;
    char canhilite;
    char background;
    char ignoreclick;
    char bogus;
    char drawfirstin;
    char outline;
    char growy;
    char growboth;
    char nogrow;
    char drawinlast;
    char flag10;
    char mousedragdelta;
    char presentation;
    char iowhenlocked;
    char draghilite;
    char flag16;
    char hinttrack;
    char fontface;
    char *annotation;
    char opaque;
    char useimagebuffer;
    char inspectbox;
    char editactive;
    t_symbol *prototypename;
    char reserved2[4];
    t_object *dropview;
} t_jbox;

/* Constructor flags of jbox_new (jbox_initclass reads bits 7, 11, 13, 18 and 19). */
enum {
    JBOX_DRAWFIRSTIN = 1 << 0,
    JBOX_NODRAWBOX = 1 << 1,
    JBOX_DRAWINLAST = 1 << 2,
    JBOX_NOGROW = 1 << 4,
    JBOX_GROWY = 1 << 5,
    JBOX_GROWBOTH = 1 << 6,
    JBOX_IGNORELOCKCLICK = 1 << 7,
    JBOX_HILITE = 1 << 8,
    JBOX_BACKGROUND = 1 << 9,
    JBOX_FLAG10 = 1 << 10,
    JBOX_TEXTFIELD = 1 << 11,
    JBOX_MOUSEDRAGDELTA = 1 << 12,
    JBOX_COLOR = 1 << 13,
    JBOX_BINBUF = 1 << 14,
    JBOX_DRAWIOLOCKED = 1 << 15,
    JBOX_FLAG16 = 1 << 16,
    JBOX_INSPECTBOX = 1 << 17,
    JBOX_FONTATTR = 1 << 18,
    JBOX_FIXWIDTH = 1 << 19
};

/* A box's drawing parameters. */
typedef struct t_jboxdrawparams {
    float inlet_height;
    float inlet_voffset;   /* from the top edge */
    float outlet_height;
    float outlet_voffset;  /* from the bottom edge */
    float reserved;        /* kept as the caller gave it */
    float corner_radius;
    float border_thickness;
    t_jrgba border_color;
    t_jrgba fill_color;
} t_jboxdrawparams;

/* What jbox_hittest_io found under a point. */
enum { JBOX_HITTEST_NOTHING = 0, JBOX_HITTEST_BOX = 1, JBOX_HITTEST_INLET = 2, JBOX_HITTEST_OUTLET = 3 };

/* Adds the box attributes and methods to a class about to be registered in "box". */
RUX_API t_rux_err jbox_initclass(t_class *c, long flags);
/* Initialises the header of a freshly allocated box from the constructor's arguments: for a
 * class that takes its dictionary, argv[0] is the box dictionary (whose "#P" is the patcher);
 * otherwise argv[0] is the patcher and argv[1], when given, the box dictionary (else the
 * class's prototype serves). Answers 0. */
RUX_API t_rux_err jbox_new(t_jbox *b, long flags, long argc, t_atom *argv);
/* Finishes a box once its object has made its inlets and outlets. */
RUX_API void jbox_ready(t_jbox *b);
/* Releases what the header owns and tells the patcher that the box is gone. */
RUX_API void jbox_free(t_jbox *b);
/* Asks for a repaint of the whole box, or of its contents; answers 0. */
RUX_API t_rux_err jbox_redraw(t_jbox *b);
RUX_API t_rux_err jbox_redrawcontents(t_jbox *b);
/* Asks the box's patcher to give the box the keyboard focus in its views ("grabfocus"); the
 * patcher's answer. */
RUX_API t_rux_err jbox_grabfocus(t_jbox *b);
/* Tells the views of the box's patcher to show or hide the box's caption. */
RUX_API void jbox_show_caption(t_jbox *b);
RUX_API void jbox_hide_caption(t_jbox *b);
/* The box's "notify" method. */
RUX_API t_rux_err jbox_notify(t_jbox *b, t_symbol *s, t_symbol *msg, void *sender, void *data);

/* Inlets, outlets and their geometry, in patcher units relative to the box's top-left corner.
 * The drawing parameters start from the patcher's defaults; a class's "getdrawparams" method may
 * change them (its answer is returned). */
RUX_API t_rux_err jbox_getdrawparams(t_jbox *b, t_object *view, t_jboxdrawparams *params);
/* The rectangle of inlet (or outlet) n; *corner gets the inlet corner radius when given. -1 for
 * a missing rectangle or an index out of range. */
RUX_API t_rux_err jbox_getiorect(t_jbox *b, t_object *view, long n, long is_outlet, t_rect *rect, double *corner);
/* What lies under the point (view coordinates): JBOX_HITTEST_*, and the inlet or outlet number. */
RUX_API t_rux_err jbox_hittest_io(t_jbox *b, t_object *view, long *kind, long *index, double x, double y);
/* -1 when the box is not shown in the view (hidden in a locked view, or not in the presentation
 * a presentation view shows), else 0. */
RUX_API long jbox_isinvisibleinview(t_jbox *b, t_object *view);
/* -1 when a cord from outlet m of src to inlet n of dst can be made, else 0; -1 for m or n means
 * any (not both). */
RUX_API long jbox_canconnect(t_jbox *dst, t_jbox *src, long m, long n);
/* The box's text atoms, as text, become its text field's text (the box is redrawn when it
 * paints through an image buffer). The safe form converts them under the global lock when lock
 * is non-zero, for text atoms another thread may change. */
RUX_API void jbox_updatetextfield(t_jbox *b);
RUX_API void jbox_updatetextfield_safe(t_jbox *b, long lock);
/* Inlet n (the box's object for inlet 0 when the object is its own first inlet) and outlet n;
 * null when there is none. */
RUX_API void *jbox_getinlet(t_jbox *b, long n);
RUX_API void *jbox_getoutlet(t_jbox *b, long n);

/* Adjusts a proposed rectangle ("patching_rect" or "presentation_rect") as the box would: the
 * object's "oksize" may take it as it is; else the class's smallest and largest sizes bound it,
 * and a text box gets the height of its text at that width. */
RUX_API void jbox_constrainsize(t_symbol *which, t_rect *rect, t_jbox *b);
/* Gives the box the rectangle and scales its font size by the ratio of the new height to the
 * old one, keeping its lines (a box whose text field grows both ways just takes the rectangle).
 * The rectangle is the presentation one when the box is in the presentation and its patcher
 * shows the presentation, else the patching one. */
RUX_API void jbox_scaletorect(t_jbox *b, t_rect *rect);
/* Shows the menu of the box's attributes and messages for the inlet under the mouse (0 when
 * none) and carries out the choice; options bit 0 lists the box's own entries for an object box
 * too, bit 1 the attributes users may not set. */
RUX_API void jbox_contextmenu(long options, t_jbox *b, t_object *view, long inlet);

/* The rectangle a view shows the box in: its "presentation_rect" when the view is given and
 * shows the presentation, else its "patching_rect". -1 for a null box or output. */
RUX_API t_rux_err jbox_get_rect_for_view(t_object *box, t_object *view, t_rect *out);

/* The font a box's "fontname", "fontsize" and "fontface" attributes name. From "fontface"
 * (0 regular, 1 bold, 2 italic, 3 bold italic): weight 1 when bold, slant 1 when italic. */
RUX_API void jbox_fontface_to_weight_slant(t_object *box, long *weight, long *slant);
RUX_API long jbox_get_font_weight(t_object *box);
RUX_API long jbox_get_font_slant(t_object *box);
/* A new font of the box's face, style and size; null for a null box. */
RUX_API t_jfont *jbox_createfont(t_object *box);

/* Accessors: each reads or writes the attribute its name ends in, through the attribute
 * interface (filters, setters and notifications run). Char getters answer the value
 * sign-extended; char setters pass the argument's low 8 bits, sign-extended; number setters pass
 * 32-bit floats; colour, rectangle, point and size members behave as object_attr_getcolor and
 * its kin (rux_uiconvert.h). Setters answer -1 for a null object. */
RUX_API long jbox_get_hidden(t_object *x);
RUX_API long jbox_get_hinttrack(t_object *x);
RUX_API long jbox_get_canhilite(t_object *x);
RUX_API long jbox_get_background(t_object *x);
RUX_API long jbox_get_ignoreclick(t_object *x);
RUX_API long jbox_get_drawfirstin(t_object *x);
RUX_API long jbox_get_outline(t_object *x);
RUX_API long jbox_get_growy(t_object *x);
RUX_API long jbox_get_growboth(t_object *x);
RUX_API long jbox_get_nogrow(t_object *x);
RUX_API long jbox_get_drawinlast(t_object *x);
RUX_API long jbox_get_mousedragdelta(t_object *x);
RUX_API t_rux_err jbox_set_hidden(t_object *x, long c);
RUX_API t_rux_err jbox_set_hinttrack(t_object *x, long c);
RUX_API t_rux_err jbox_set_background(t_object *x, long c);
RUX_API t_rux_err jbox_set_ignoreclick(t_object *x, long c);
RUX_API t_rux_err jbox_set_outline(t_object *x, long c);
RUX_API t_rux_err jbox_set_mousedragdelta(t_object *x, long c);
RUX_API double jbox_get_fontsize(t_object *x);
RUX_API t_rux_err jbox_set_fontsize(t_object *x, double f);
RUX_API t_symbol *jbox_get_fontname(t_object *x);
RUX_API t_symbol *jbox_get_varname(t_object *x);
RUX_API t_symbol *jbox_get_id(t_object *x);
RUX_API t_symbol *jbox_get_ruxclass(t_object *x);
RUX_API t_rux_err jbox_set_fontname(t_object *x, t_symbol *s);
RUX_API t_rux_err jbox_set_varname(t_object *x, t_symbol *s);
RUX_API t_object *jbox_get_patcher(t_object *x);
RUX_API t_object *jbox_get_nextobject(t_object *x);
RUX_API t_object *jbox_get_prevobject(t_object *x);
RUX_API t_object *jbox_get_textfield(t_object *x);
RUX_API t_rux_err jbox_get_color(t_object *x, t_jrgba *c);
RUX_API t_rux_err jbox_set_color(t_object *x, const t_jrgba *c);
RUX_API t_rux_err jbox_get_patching_rect(t_object *x, t_rect *r);
RUX_API t_rux_err jbox_set_patching_rect(t_object *x, const t_rect *r);
RUX_API t_rux_err jbox_get_presentation_rect(t_object *x, t_rect *r);
RUX_API t_rux_err jbox_set_presentation_rect(t_object *x, const t_rect *r);
RUX_API t_rux_err jbox_get_patching_position(t_object *x, t_pt *pt);
RUX_API t_rux_err jbox_set_patching_position(t_object *x, const t_pt *pt);
RUX_API t_rux_err jbox_get_presentation_position(t_object *x, t_pt *pt);
RUX_API t_rux_err jbox_set_presentation_position(t_object *x, const t_pt *pt);
RUX_API t_rux_err jbox_get_patching_size(t_object *x, t_size *size);
RUX_API t_rux_err jbox_set_patching_size(t_object *x, const t_size *size);
RUX_API t_rux_err jbox_get_presentation_size(t_object *x, t_size *size);
RUX_API t_rux_err jbox_set_presentation_size(t_object *x, const t_size *size);
/* The same choice of rectangle for writing; the view is required. */
RUX_API t_rux_err jbox_set_rect_for_view(t_object *box, t_object *view, const t_rect *rect);
/* A rectangle attribute named by the caller. */
RUX_API t_rux_err jbox_get_rect_for_sym(t_object *box, t_symbol *which, t_rect *rect);
RUX_API t_rux_err jbox_set_rect_for_sym(t_object *box, t_symbol *which, const t_rect *rect);
/* Both layers: the presentation value first, then, when that succeeded, the patching one; the
 * first failure is answered. */
RUX_API t_rux_err jbox_set_rect(t_object *box, const t_rect *rect);
RUX_API t_rux_err jbox_set_position(t_object *box, const t_pt *pos);
RUX_API t_rux_err jbox_set_size(t_object *box, const t_size *size);
/* The object a box shows: an object box's inner object, a user-interface box itself. */
RUX_API t_object *jbox_get_object(t_object *box);
/* Replaces the box's hint text with a copy of the text (no attribute, no notification). */
RUX_API void jbox_set_hintstring(t_object *box, const char *text);

RUX_END_DECLS

#endif
