/* Popup menus built item by item and shown modally; showing one answers the id of the chosen
 * item, 0 when the menu was dismissed (so items are numbered from 1). */
#ifndef RUX_JPOPUPMENU_H
#define RUX_JPOPUPMENU_H

#include "rux_types.h"
#include "rux_jgraphics.h"

RUX_BEGIN_DECLS

typedef struct t_jpopupmenu t_jpopupmenu;

RUX_API t_jpopupmenu *jpopupmenu_create(void);
RUX_API void jpopupmenu_destroy(t_jpopupmenu *menu);
RUX_API void jpopupmenu_clear(t_jpopupmenu *menu);
/* textcolor and icon may be null. */
RUX_API void jpopupmenu_additem(t_jpopupmenu *menu, int itemid, const char *utf8text, t_jrgba *textcolor,
                                int checked, int disabled, t_jsurface *icon);
/* The sub-menu's items are copied: the caller keeps and frees the sub-menu. */
RUX_API void jpopupmenu_addsubmenu(t_jpopupmenu *menu, const char *utf8name, t_jpopupmenu *submenu, int disabled);
RUX_API void jpopupmenu_addseperator(t_jpopupmenu *menu);
RUX_API void jpopupmenu_setcolors(t_jpopupmenu *menu, t_jrgba text, t_jrgba bg, t_jrgba highlightedtext,
                                  t_jrgba highlightedbg);
RUX_API void jpopupmenu_setfont(t_jpopupmenu *menu, t_jfont *font);
/* Shows the menu at a screen point with an item scrolled into view. */
RUX_API int jpopupmenu_popup(t_jpopupmenu *menu, t_pt screen, int defitemid);
/* Shows the menu beside a box of a patcher view. */
RUX_API int jpopupmenu_popup_nearbox(t_jpopupmenu *menu, t_object *box, t_object *view, int defitemid);

RUX_END_DECLS

#endif
