# What the Windows programs get besides their code: an icon, a manifest and a version resource
# each, and an installed folder that starts on a machine without Qt: the programs, their DLLs
# and Qt's plugin folders side by side, as Windows programs are laid out.
include_guard(GLOBAL)

# Not a cache entry: Qt's package has already cached GNUInstallDirs' "bin" by now.
set(CMAKE_INSTALL_BINDIR ".")
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/WindowsVersionResource.cmake)

# brisvane_add_windows_resources(TARGET DESCRIPTION): the program's icon, its common-controls 6
# / asInvoker manifest and its version resource in Chinese.
function(brisvane_add_windows_resources target description)
    set(resource_dir ${PROJECT_SOURCE_DIR}/resources)
    set(BRISVANE_ICON_FILE ${resource_dir}/icons/brisvane.ico)
    set(BRISVANE_MANIFEST_FILE ${resource_dir}/windows/brisvane.manifest)
    set(resources ${CMAKE_CURRENT_BINARY_DIR}/${target}-resources.rc)
    configure_file(${resource_dir}/windows/brisvane.rc.in ${resources} @ONLY)
    set(version ${CMAKE_CURRENT_BINARY_DIR}/${target}-version.rc)
    brisvane_configure_version_resource(${target} "${description}" ${version})
    target_sources(${target} PRIVATE ${resources} ${version})
    if(MSVC)
        # The linker must not add a manifest of its own next to ours.
        target_link_options(${target} PRIVATE /MANIFEST:NO)
    endif()
endfunction()

# Everything the programs load at run time, installed once beside them.
function(brisvane_deploy_runtime)
    get_property(done GLOBAL PROPERTY brisvane_runtime_deployed)
    if(done)
        return()
    endif()
    set_property(GLOBAL PROPERTY brisvane_runtime_deployed TRUE)

    if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5 AND NOT CMAKE_CROSSCOMPILING)
        # Qt's DLLs, plugins and translations through windeployqt.
        qt_generate_deploy_app_script(TARGET brisvane OUTPUT_SCRIPT deploy_script
                                      NO_UNSUPPORTED_PLATFORM_ERROR)
        install(SCRIPT ${deploy_script})
    else()
        brisvane_deploy_qt_by_hand()
    endif()
    install(FILES $<TARGET_RUNTIME_DLLS:brisvane> DESTINATION ${CMAKE_INSTALL_BINDIR})

    # zlib, brotli, zstd and SQLite, when they are DLLs: FindZLIB and pkg-config name only their
    # import libraries, so the DLLs are looked for where their packages put them.
    set(dll_folders ${ZLIB_INCLUDE_DIR}/../bin ${ZLIB_INCLUDE_DIR}/../lib
        ${BROTLIDEC_PREFIX}/bin ${ZSTD_PREFIX}/bin ${SQLITE3_PREFIX}/bin)
    foreach(dll zlib1 libbrotlidec libbrotlicommon libzstd libsqlite3-0)
        find_file(BRISVANE_${dll}_DLL NAMES ${dll}.dll PATHS ${dll_folders} NO_DEFAULT_PATH
                  NO_CMAKE_FIND_ROOT_PATH)
        if(BRISVANE_${dll}_DLL)
            install(FILES ${BRISVANE_${dll}_DLL} DESTINATION ${CMAKE_INSTALL_BINDIR})
        endif()
    endforeach()

    if(MINGW)
        # The MinGW runtime; InstallRequiredSystemLibraries knows only Visual C++'s.
        foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
            execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
            if(NOT IS_ABSOLUTE "${path}")
                message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
            endif()
            install(FILES ${path} DESTINATION ${CMAKE_INSTALL_BINDIR})
        endforeach()
    else()
        set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
        include(InstallRequiredSystemLibraries)
    endif()
    if(MINGW)
        # The DLLs that come from elsewhere carry their debug information (libstdc++ alone is
        # 23 MB of it); users get them stripped, as they get the programs.
        install(CODE "
            file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
            execute_process(COMMAND ${CMAKE_STRIP} --strip-unneeded \${dlls}
                            COMMAND_ERROR_IS_FATAL ANY)")
    endif()
endfunction()

# What windeployqt would install for these programs, for a Qt without Qt's deploy script: the
# plugins they load (the platform, the Windows style, the TLS back ends) and Qt's Chinese
# translations. Qt's DLLs themselves come with the programs' runtime DLLs.
function(brisvane_deploy_qt_by_hand)
    set(plugins
        platforms Qt6::QWindowsIntegrationPlugin
        styles Qt6::QWindowsVistaStylePlugin
        tls Qt6::QSchannelBackendPlugin
        tls Qt6::QTlsBackendCertOnlyPlugin)
    while(plugins)
        list(POP_FRONT plugins folder plugin)
        if(NOT TARGET ${plugin})
            message(FATAL_ERROR "Qt has no ${plugin}, which the Windows programs load")
        endif()
        install(FILES $<TARGET_FILE:${plugin}> DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
    endwhile()

    # The .qm files are the same on every system; a cross build takes the build machine's.
    find_file(BRISVANE_QTBASE_ZH_CN qtbase_zh_CN.qm
              PATHS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS} /usr/share/qt6/translations
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(NOT BRISVANE_QTBASE_ZH_CN)
        message(FATAL_ERROR "qtbase_zh_CN.qm not found (Debian: qt6-translations-l10n)")
    endif()
    install(FILES ${BRISVANE_QTBASE_ZH_CN} DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
endfunction()
