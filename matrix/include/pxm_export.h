/* Linkage of pxmlib's exported interface. Every exported function and data symbol is declared
 * with PXM_API; everything else in the library is hidden. The headers compile as C99 and as
 * C++. */
#ifndef PXM_EXPORT_H
#define PXM_EXPORT_H

#define PXM_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define PXM_BEGIN_DECLS extern "C" {
#define PXM_END_DECLS }
#else
#define PXM_BEGIN_DECLS
#define PXM_END_DECLS
#endif

#endif
