/* Linked lists of objects, and the item flags shared by lists, hash tables and dictionaries. */
#ifndef RUX_LINKLIST_H
#define RUX_LINKLIST_H

#include "rux_types.h"

RUX_BEGIN_DECLS

/* How a container treats its items. 0, the default: the items are objects the container owns. */
enum {
    ITEM_FLAG_REFERENCE = 0x1, /* the container never frees the item */
    ITEM_FLAG_DATA = 0x2,      /* plain data: never freed, never sent messages */
    ITEM_FLAG_MEMORY = 0x4,    /* a memory block, freed with sysmem_freeptr, never sent messages */
    ITEM_FLAG_SILENT = 0x100   /* a hash table sends no notifications */
};

RUX_END_DECLS

#endif
