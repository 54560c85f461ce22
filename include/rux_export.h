/* Linkage of the runtime's exported interface. Every exported function and data symbol is
 * declared with RUX_API; everything else in the runtime is hidden. The headers compile as C99
 * and as C++. */
#ifndef RUX_EXPORT_H
#define RUX_EXPORT_H

#define RUX_API __attribute__((visibility("default")))

#ifdef __cplusplus
#define RUX_BEGIN_DECLS extern "C" {
#define RUX_END_DECLS }
#else
#define RUX_BEGIN_DECLS
#define RUX_END_DECLS
#endif

/* printf-style checking of the posting functions' formats. */
#define RUX_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

#endif
