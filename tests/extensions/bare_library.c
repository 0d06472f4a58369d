/* A library that is no extension: it exports neither GetNumPlugins nor GetPluginTables. */
__declspec(dllexport) int vynBareLibrary(void) { return 7; }
