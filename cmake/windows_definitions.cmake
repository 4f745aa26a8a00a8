# Definitions for every Windows compilation: <windows.h> without its min and max
# macros, which break std::min and std::max under MSVC, and without the rarely
# used parts (sockets, COM) that slow every compilation and clash with Qt.
# scripts/check-windows.sh reads them from here too (cmake -P prints them).
set(ZUVO_WINDOWS_DEFINITIONS NOMINMAX WIN32_LEAN_AND_MEAN)
if(CMAKE_SCRIPT_MODE_FILE)
    string(REPLACE ";" " " text "${ZUVO_WINDOWS_DEFINITIONS}")
    message("${text}")
endif()
