#ifndef TARSIC_EXPORTCALLBACK_H
#define TARSIC_EXPORTCALLBACK_H

/* The callbacks of the exported C functions; usable from C and C++. The text belongs to the
   SDK and is valid only during the call: a host copies it at once. */

#include <stddef.h> /* wchar_t */

/* code 0 is success, any other value a TarsicError; data is the reply or an error text. */
typedef void (*ExportCallback)(unsigned short code, const char* data);

/* The same with wide text: the platform's own wchar_t (UTF-32 on Linux), zero-terminated. */
typedef void (*ExportCallbackW)(unsigned short code, const wchar_t* data);

#endif
