# Cross build for 64-bit Windows with Debian's mingw-w64 (-posix thread model:
# std::thread and std::mutex work, winpthread is linked statically).
# Tests run under wine64 through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_ncl_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${_ncl_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_ncl_triple}-g++-posix)
set(CMAKE_RC_COMPILER  ${_ncl_triple}-windres)
set(CMAKE_AR           /usr/bin/${_ncl_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB       /usr/bin/${_ncl_triple}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP      /usr/bin/${_ncl_triple}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${_ncl_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# wine-run.sh runs /usr/lib/wine/wine64 with WINEDEBUG=-all, no runtime
# installers, and a wine prefix inside the build tree (see the script).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
