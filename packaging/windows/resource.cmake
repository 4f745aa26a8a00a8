# Writes the program's Windows resource script (icon, version, manifest) for a
# version such as 0.1. The build calls the function; scripts/check-windows.sh runs
# this file as a script (cmake -DOUTPUT=... -DVERSION=... -P) to compile the same.
function(zuvo_windows_resource output version)
    set(ZUVO_VERSION ${version})
    # FILEVERSION wants four numbers: 0.1 is 0,1,0,0.
    string(REPLACE "." ";" numbers "${version}.0.0.0")
    list(SUBLIST numbers 0 4 numbers)
    list(JOIN numbers "," ZUVO_VERSION_NUMBERS)
    set(ZUVO_RESOURCE_DIR ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/zuvo_vodavir.rc.in ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    zuvo_windows_resource(${OUTPUT} ${VERSION})
endif()
