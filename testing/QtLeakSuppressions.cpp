// Linked into the test programs of Qt widgets: fontconfig, which Qt loads to find fonts, keeps a
// cache that it never frees, and LeakSanitizer would fail every such program at exit for it.
// Mesa's software driver, which the graphics device loads where there is no GPU, likewise keeps
// state of the previews the window drew until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:swrast_dri.so\n"; }
