// A loadable library that is not a server: it exports neither
// DllGetClassObject nor DllRegisterServer. The activation and zovreg tests
// use it for the "library without the entry point" failures.
extern "C" __attribute__((visibility("default"))) int ZovNoEntryMarker() { return 1; }
