# The Windows build (scripts/build-windows.sh): each program's resources (icon, manifest,
# version), the Qt and GCC runtime DLLs and the Qt plugins beside the programs in the build tree,
# so that they and the tests run there, and the portable layout of the release: one folder with
# the programs, what they load, the data files, the self-extractor stub and the licences.

# The SDK's root: Qt's prefix, three folders above its CMake package.
get_filename_component(TOLVEX_WINSDK_DIR "${Qt6_DIR}/../../.." ABSOLUTE)

# What the programs load: the Qt libraries they link, the GCC runtime, and the plugins Qt loads
# (the platform, the style, the picture readers of the preview and the icon picker).
set(TOLVEX_WINDOWS_DLLS Qt6Core Qt6Gui Qt6Widgets libstdc++-6 libgcc_s_seh-1 libwinpthread-1)
set(TOLVEX_WINDOWS_PLUGINS platforms/qwindows styles/qwindowsvistastyle imageformats/qico
    imageformats/qjpeg imageformats/qgif)
# Only the tests load these: Qt Test and the window-less platform.
set(TOLVEX_WINDOWS_TEST_DLLS Qt6Test)
set(TOLVEX_WINDOWS_TEST_PLUGINS platforms/qoffscreen)

# The icon, the manifest and the version information of `target`, shown as `description`.
function(tolvex_windows_program target description)
  set(TOLVEX_RC_NAME ${target})
  set(TOLVEX_RC_DESCRIPTION "${description}")
  set(TOLVEX_RC_ICON ${CMAKE_SOURCE_DIR}/data/tolvex.ico)
  set(TOLVEX_RC_MANIFEST ${CMAKE_SOURCE_DIR}/data/windows/program.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/data/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES
    OBJECT_DEPENDS "${TOLVEX_RC_ICON};${TOLVEX_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
endfunction()

# The runtime beside the programs in the build tree, copied when it changed.
set(runtime_outputs)
foreach(dll ${TOLVEX_WINDOWS_DLLS} ${TOLVEX_WINDOWS_TEST_DLLS})
  list(APPEND runtime_pairs "${TOLVEX_WINSDK_DIR}/bin/${dll}.dll" "${CMAKE_BINARY_DIR}/bin/${dll}.dll")
endforeach()
foreach(plugin ${TOLVEX_WINDOWS_PLUGINS} ${TOLVEX_WINDOWS_TEST_PLUGINS})
  list(APPEND runtime_pairs "${TOLVEX_WINSDK_DIR}/plugins/${plugin}.dll"
       "${CMAKE_BINARY_DIR}/bin/${plugin}.dll")
endforeach()
while(runtime_pairs)
  list(POP_FRONT runtime_pairs from to)
  add_custom_command(OUTPUT ${to} COMMAND ${CMAKE_COMMAND} -E copy ${from} ${to}
                     DEPENDS ${from} VERBATIM)
  list(APPEND runtime_outputs ${to})
endwhile()
add_custom_target(tolvex_windows_runtime ALL DEPENDS ${runtime_outputs})

# The release: everything in the package's one folder.
foreach(dll ${TOLVEX_WINDOWS_DLLS})
  install(FILES "${TOLVEX_WINSDK_DIR}/bin/${dll}.dll" DESTINATION .)
endforeach()
foreach(plugin ${TOLVEX_WINDOWS_PLUGINS})
  get_filename_component(folder ${plugin} DIRECTORY)
  install(FILES "${TOLVEX_WINSDK_DIR}/plugins/${plugin}.dll" DESTINATION ${folder})
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
install(DIRECTORY "${TOLVEX_WINSDK_DIR}/licenses/" DESTINATION licenses)
install(FILES "${TOLVEX_WINSDK_DIR}/VERSIONS.txt" DESTINATION licenses)

# `cpack` in the build directory writes the portable zip, tolvex-VERSION-windows-x64.zip, which
# unpacks to one folder of that name.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tolvex)
set(CPACK_PACKAGE_VENDOR "The Tolvex developers")
set(CPACK_PACKAGE_FILE_NAME tolvex-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
