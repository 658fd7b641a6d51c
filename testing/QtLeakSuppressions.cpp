// Linked into the test programs of Qt widgets: fontconfig, which Qt loads to find fonts, keeps a
// cache that it never frees, and LeakSanitizer would fail every such program at exit for it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
