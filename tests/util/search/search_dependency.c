/* A library of our own that another one imports: where a loader looks for it is what the tests of
 * the library search watch. */
__declspec(dllexport) int vynSearchDependency(void) { return 7; }
