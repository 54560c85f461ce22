// Menus made by sysmenu_new and their records.
#include "sysmenu.h"

#include <cstring>

#include "app/menus/jmenu.h"
#include "rux_post.h"
#include "rux_symbol.h"
#include "rux_sysmem.h"
#include "sysmenu_native.h"

namespace {

// Handed to plat::menu_destroy as the callback for a menu's data word, which is 0 for a menu
// without a record. The title goes first, since only the record points to it, and each block
// returns to the allocator it came from.
void free_record(uintptr_t data) {
    t_sysmenu *record = reinterpret_cast<t_sysmenu *>(data);
    if (!record) return;
    if (char *title = record->title) sysmem_freeptr(title);
    freebytes(record, sizeof(t_sysmenu));
}

}  // namespace

using rux::sysmenu_native;

extern "C" {

RUX_API t_hmenu sysmenu_new(short id, const char *title) {
    plat::MenuHandle menu = plat::menu_create(plat::MenuKind::popup);
    if (!menu) return nullptr;
    t_sysmenu *record = reinterpret_cast<t_sysmenu *>(getbytes(sizeof(t_sysmenu)));
    if (!record) {
        // No record is attached yet, so the menu is destroyed without the callback.
        plat::menu_destroy(menu);
        return nullptr;
    }
    if (!title) title = "";
    size_t size = std::strlen(title) + 1;
    char *copy = sysmem_newptr(size);
    // When the title cannot be allocated the menu is still made, with a null title. Readers of
    // record->title must therefore allow for null, as sysmenu_gettitle does.
    if (copy) std::memcpy(copy, title, size);
    record->id = id;
    record->title = copy;
    record->reference = 0;
    // From here the menu owns the record: sysmenu_fromhandle finds it through this data word, and
    // destroying the menu with free_record releases it.
    plat::menu_setdata(menu, reinterpret_cast<uintptr_t>(record));
    return rux::sysmenu_handle(menu);
}

// The output is written on failure too, as null, so callers never see a stale pointer. The record
// still belongs to the menu and must not be used after the menu is destroyed.
t_rux_err sysmenu_fromhandle(t_hmenu menu, t_sysmenu **record) {
    uintptr_t data = 0;
    t_sysmenu *found = nullptr;
    if (plat::menu_getdata(sysmenu_native(menu), &data)) found = reinterpret_cast<t_sysmenu *>(data);
    if (record) *record = found;
    return found ? RUX_ERR_NONE : RUX_ERR_GENERIC;
}

RUX_API void sysmenu_dispose(t_hmenu menu) {
    if (!menu) return;
    // Submenus go with the menu; their records could never be found again, so they go too.
    plat::menu_destroy(sysmenu_native(menu), free_record);
}

void sysmenu_destroyhandle(t_hmenu menu) {
    plat::MenuHandle native = sysmenu_native(menu);
    // Items go from last to first, so the indexes still to be visited do not shift: three items
    // are removed as 2, 1, 0. Doing this before the destroy detaches the submenus, which
    // sysmenu_dispose would take along.
    for (int i = plat::menu_itemcount(native); i > 0; --i) plat::menu_removeitem(native, i - 1);
    plat::menu_destroy(native, free_record);
}

// A menu without a record also answers 0, so 0 does not prove that the menu was made with that id.
RUX_API short sysmenu_getid(t_hmenu menu) {
    t_sysmenu *record;
    return sysmenu_fromhandle(menu, &record) == RUX_ERR_NONE ? record->id : 0;
}

// The copy has no length limit: the buffer must have room for the whole title and its terminator.
// Without a record the buffer is left untouched.
RUX_API void sysmenu_gettitle(t_hmenu menu, char *buffer) {
    t_sysmenu *record;
    if (!buffer || sysmenu_fromhandle(menu, &record) != RUX_ERR_NONE) return;
    const char *title = record->title;
    std::strcpy(buffer, title ? title : "");
}

// Answers the record itself, or null when the menu has none. The middle argument is ignored.
RUX_API t_sysmenu *sysmenu_setreference(t_hmenu menu, long, intptr_t value) {
    t_sysmenu *record;
    if (sysmenu_fromhandle(menu, &record) != RUX_ERR_NONE) return nullptr;
    record->reference = value;
    return record;
}

RUX_API t_rux_err sysmenu_deletemh(t_hmenu menu) { return sysmenu_fromhandle(menu, nullptr); }

// The output is written only on success. A help menu that is not registered and one without a
// native menu give the same error.
RUX_API t_rux_err sysmenu_gethelp(t_hmenu *menu) {
    if (!menu) return RUX_ERR_INVALID_PTR;
    t_jmenu *help = jmenu_lookup(gensym("helpmenu"));
    t_hmenu native = help ? help->native : nullptr;
    if (!native) return RUX_ERR_GENERIC;
    *menu = native;
    return RUX_ERR_NONE;
}

RUX_API long sysmenu_menufromid(void) {
    post("sysmenu_menufromid: not implemented on windows yet");
    return 0;
}

RUX_API long sysmenu_popup(void) {
    post("sysmenu_popup: not supported on windows");
    return 0;
}

}
