#pragma once

// MyrelEditor is built with hidden symbols, like the other libraries: only what carries
// MYREL_EDITOR_API is exported. It goes on every class of a public header (so that hosts see its
// members, vtable, typeinfo and meta-object) and on every free function declared there. Headers
// under internal/ carry neither macro and are not installed.
#define MYREL_EDITOR_API __attribute__((visibility("default")))

// Keeps one member of an exported class out of the library's interface.
#define MYREL_EDITOR_LOCAL __attribute__((visibility("hidden")))
