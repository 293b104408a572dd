# What the Windows programs get besides their code: a version resource, and an installed
# folder that starts on a machine without Qt or zlib.
include_guard(GLOBAL)
include(GNUInstallDirs)

include(${CMAKE_CURRENT_LIST_DIR}/WindowsVersionResource.cmake)

# brisvane_add_version_resource(TARGET DESCRIPTION): the target's version resource.
function(brisvane_add_version_resource target description)
    set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    brisvane_configure_version_resource(${target} "${description}" ${resource})
    target_sources(${target} PRIVATE ${resource})
endfunction()

# brisvane_deploy_runtime(TARGET): installs beside the program what it loads at run time.
function(brisvane_deploy_runtime target)
    # DLLs of the shared libraries CMake knows as such (Qt's).
    install(FILES $<TARGET_RUNTIME_DLLS:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR})
    # Qt's DLLs, plugins (platform, styles, image formats) and translations, through
    # windeployqt.
    if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
        qt_generate_deploy_app_script(TARGET ${target} OUTPUT_SCRIPT deploy_script
                                      NO_UNSUPPORTED_PLATFORM_ERROR)
        install(SCRIPT ${deploy_script})
    else()
        message(WARNING "Qt ${Qt6_VERSION} has no deploy script (6.5 or later has): run "
                        "windeployqt on the installed ${target}.exe")
    endif()
endfunction()

# FindZLIB does not tell CMake that vcpkg's zlib is a DLL, so it is looked for beside its
# headers, as vcpkg lays it out; a static zlib needs nothing.
find_package(ZLIB REQUIRED)
find_file(BRISVANE_ZLIB_DLL NAMES zlib1.dll zlib.dll zlibd1.dll zlibd.dll
          PATHS ${ZLIB_INCLUDE_DIR}/../bin NO_DEFAULT_PATH)
if(BRISVANE_ZLIB_DLL)
    install(FILES ${BRISVANE_ZLIB_DLL} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The compiler's runtime (the Visual C++ or MinGW DLLs).
set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
include(InstallRequiredSystemLibraries)
