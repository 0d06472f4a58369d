# What a Windows user downloads: `cmake --install` of the two Windows trees into one folder, which
# scripts/make-download.sh zips. The x86_64 tree brings vynpack.exe and its runtime, the i686 tree
# the runtime of the shipping target; both bring the same shared files.
#
#   vynpack.exe                  the builder (x86_64); it finds runtime/<machine>/vynrt.exe itself
#   runtime/i686/vynrt.exe       the runtime packages are made of, for 32-bit Windows (shipping)
#   runtime/x86_64/vynrt.exe     the same for 64-bit Windows
#   sdk/include/sdk/             the headers an extension library is built against
#   docs/api/                    the API reference (Markdown and vyn-api.json); docs/*.md
#   as3/                         the ActionScript 3 library: vyn.swc and its Haxe sources
#   examples/sample/             the sample project; examples/as3/ the ActionScript 3 sample
#   extensions/                  the extension guide and the sample extension library
#   GETTING-STARTED.txt
if(NOT WIN32 OR VYN_FUZZ)
  return()
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(vyn_machine x86_64)
  install(TARGETS vynpack RUNTIME DESTINATION .)
else()
  set(vyn_machine i686)
endif()
install(TARGETS vynrt RUNTIME DESTINATION runtime/${vyn_machine})

install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/sdk/ DESTINATION sdk/include/sdk FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/api DESTINATION docs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/form-events.md ${PROJECT_SOURCE_DIR}/docs/application-and-timer.md
              ${PROJECT_SOURCE_DIR}/docs/stand-in-player.md
        DESTINATION docs)
install(FILES ${PROJECT_SOURCE_DIR}/docs/getting-started.txt DESTINATION . RENAME GETTING-STARTED.txt)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/sample DESTINATION examples PATTERN make_assets.py EXCLUDE)

# The ActionScript 3 library and its sample: the SWC that the tree builds when Haxe is there, the
# Haxe sources and the typed declarations written from the reference, and the sample's folder.
# Each place is kept even while its files do not exist.
if(DEFINED VYN_AS3_SWC)
  install(FILES ${VYN_AS3_SWC} DESTINATION as3 OPTIONAL)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/as3/lib/ DESTINATION as3/haxe OPTIONAL)
if(DEFINED VYN_AS3_GENERATED_DIR)
  install(DIRECTORY ${VYN_AS3_GENERATED_DIR}/ DESTINATION as3/haxe OPTIONAL FILES_MATCHING PATTERN "*.hx")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/as3-library.md DESTINATION docs OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/as3 DESTINATION examples OPTIONAL)

# The extension guide and the sample extension library, with the extension loader.
install(FILES ${PROJECT_SOURCE_DIR}/docs/extensions.md DESTINATION extensions OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/extension DESTINATION extensions OPTIONAL)
