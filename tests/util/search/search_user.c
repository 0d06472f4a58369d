/* A library that imports search_dependency: it loads only where that one is found. */
__declspec(dllimport) int vynSearchDependency(void);

__declspec(dllexport) int vynSearchUser(void) { return vynSearchDependency() + 1; }
