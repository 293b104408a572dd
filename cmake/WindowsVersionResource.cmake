# brisvane_configure_version_resource(NAME DESCRIPTION OUTPUT): writes the Windows version
# resource of program NAME, in Chinese, to OUTPUT. 1.02.20160109 becomes the numeric version
# 1,2,2016,109: each of its four parts must fit in 16 bits, so the date part is split into
# year and month-day.
function(brisvane_configure_version_resource name description output)
    math(EXPR minor "${PROJECT_VERSION_MINOR} + 0")
    math(EXPR year "${PROJECT_VERSION_PATCH} / 10000")
    math(EXPR month_day "${PROJECT_VERSION_PATCH} % 10000")
    set(BRISVANE_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${minor},${year},${month_day}")
    set(BRISVANE_EXE_NAME ${name})
    set(BRISVANE_FILE_DESCRIPTION "${description}")
    configure_file(${PROJECT_SOURCE_DIR}/resources/windows/version.rc.in ${output} @ONLY)
endfunction()
