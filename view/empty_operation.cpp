// The common empty operation: one function that takes any arguments, does nothing and answers 0,
// exported under each name that older interfaces call and registered by many classes as a method
// that does nothing.
//
// The exported names are aliases of the one function. An alias must have the type of every
// declaration of its name in scope, and the headers give these names their own argument lists,
// so this file includes none of the headers that declare them.
#include "rux_object.h"
#include "view/empty_operation.h"

extern "C" {

// Not static: an alias names its target by its symbol, and a function of internal linkage may
// carry a mangled one even inside extern "C". Hidden: only the aliases are exported.
__attribute__((visibility("hidden"))) void *rux_empty_operation(void) { return nullptr; }

#define RUX_EMPTY_ALIAS(name) RUX_API void *name(void) __attribute__((nothrow, alias("rux_empty_operation")))

RUX_EMPTY_ALIAS(GWorldFromPict);
RUX_EMPTY_ALIAS(appbuilder_keyword);
RUX_EMPTY_ALIAS(appbuilder_register);
RUX_EMPTY_ALIAS(finder_addclass);
RUX_EMPTY_ALIAS(helpstring);
RUX_EMPTY_ALIAS(hilite_clearall);
RUX_EMPTY_ALIAS(hilite_settarget);
RUX_EMPTY_ALIAS(jpopupmenu_addownerdrawitem);
RUX_EMPTY_ALIAS(notify_free);
RUX_EMPTY_ALIAS(path_setpermanent);
RUX_EMPTY_ALIAS(sysmenu_delete);
RUX_EMPTY_ALIAS(sysmenu_insertsubmenu);
RUX_EMPTY_ALIAS(sysmenu_setfont);
RUX_EMPTY_ALIAS(sysmenu_setshortcut);
RUX_EMPTY_ALIAS(sysparallel_worker_free);
RUX_EMPTY_ALIAS(systext_ansitomac);
RUX_EMPTY_ALIAS(systext_mactoansi);
RUX_EMPTY_ALIAS(xmltree_document_xmlparse_default);
RUX_EMPTY_ALIAS(xmltree_document_xmlparse_doctype_end);
RUX_EMPTY_ALIAS(xmltree_document_xmlparse_doctype_start);

#undef RUX_EMPTY_ALIAS

}  // extern "C"

namespace rux {
t_method empty_operation() { return reinterpret_cast<t_method>(rux_empty_operation); }
}  // namespace rux
