#pragma once

// MyrelArchives is built with hidden symbols: only what carries MYREL_ARCHIVES_API is exported.
// It goes on every class and struct of a public header (so that hosts see its members, vtable
// and typeinfo, which exceptions need to be caught) and on every free function declared there.
// Headers under internal/ carry neither macro and are not installed.
#define MYREL_ARCHIVES_API __attribute__((visibility("default")))

// Keeps one member of an exported class out of the library's interface: a library-internal
// member whose signature names a type of an internal/ header, which a host cannot use.
#define MYREL_ARCHIVES_LOCAL __attribute__((visibility("hidden")))
