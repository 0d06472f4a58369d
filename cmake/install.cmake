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
# The extern declarations that give the SWC's typed methods their argument names in Haxe, and the
# stack traces that Haxe movies built from the sources need to catch in players without them.
if(DEFINED VYN_AS3_EXTERNS_DIR)
  install(DIRECTORY ${VYN_AS3_EXTERNS_DIR}/ DESTINATION as3/externs OPTIONAL FILES_MATCHING PATTERN "*.hx")
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/as3/support/ DESTINATION as3/haxe-support OPTIONAL)
install(FILES ${PROJECT_SOURCE_DIR}/docs/as3-library.md DESTINATION docs OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/as3 DESTINATION examples OPTIONAL
        PATTERN CMakeLists.txt EXCLUDE PATTERN build.hxml EXCLUDE)
# The sample's Haxe build in the source tree reads the sources there; the download's reads the SWC
# beside it.
if(EXISTS ${PROJECT_SOURCE_DIR}/examples/as3/Main.hx)
  file(WRITE ${PROJECT_BINARY_DIR}/download-as3-build.hxml
"# Builds sample.swf beside project.json (haxe build.hxml) against the library of this download;
# the externs give the typed methods' arguments their names in Haxe's messages.
-swf-lib ../../as3/vyn.swc
-cp ../../as3/externs
-main Main
-swf sample.swf
-swf-version 10
-swf-header 640:480:24:203060
")
  install(FILES ${PROJECT_BINARY_DIR}/download-as3-build.hxml DESTINATION examples/as3 RENAME build.hxml)
endif()
# The sample's movie, which its project file names beside it: without it the sample does not pack.
if(DEFINED VYN_AS3_SAMPLE_SWF)
  install(FILES ${VYN_AS3_SAMPLE_SWF} DESTINATION examples/as3 OPTIONAL)
endif()

# The extension guide and the sample extension library, with the extension loader.
install(FILES ${PROJECT_SOURCE_DIR}/docs/extensions.md DESTINATION extensions OPTIONAL)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/extension DESTINATION extensions OPTIONAL)
