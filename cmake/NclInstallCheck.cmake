# Installs a build into <build>/install-check/root, checks the installed
# files, builds the example client against that tree alone (find_package, and
# pkg-config on Linux) and runs it (through NCL_EMULATOR for Windows). The
# client in C is built beside it; the examples/MachineClient tests run it
# against every machine of ctrlsim.
#
#   cmake -DNCL_BUILD_DIR=... -DNCL_SOURCE_DIR=... [-DNCL_TOOLCHAIN=...]
#         [-DNCL_CXX_COMPILER=...] [-DNCL_BUILD_TYPE=...] [-DNCL_EXTRA_FLAGS=...]
#         [-DNCL_EMULATOR=...] [-DNCL_WINDOWS=ON] -P cmake/NclInstallCheck.cmake
#
# With no controller on the link the client reports that it cannot open node
# 0; a client that opens it is as good: either way the installed library was
# loaded and answered.
foreach(v NCL_BUILD_DIR NCL_SOURCE_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
endforeach()

set(work ${NCL_BUILD_DIR}/install-check)
set(root ${work}/root)
file(REMOVE_RECURSE ${work})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install ${NCL_BUILD_DIR} --prefix ${root})

set(expected include/nclink_common.h include/nclink_cnc.h include/nclink_pmc.h
  lib/cmake/nclink/nclinkConfig.cmake lib/cmake/nclink/nclinkConfigVersion.cmake
  lib/cmake/nclink/nclinkTargets.cmake lib/pkgconfig/nclink.pc)
if(NCL_WINDOWS)
  list(APPEND expected bin/nclink.dll lib/libnclink.dll.a lib/nclink.def)
else()
  list(APPEND expected lib/libnclink.so lib/libnclink.so.0)
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS ${root}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

if(NOT NCL_WINDOWS)
  find_program(objdump NAMES objdump)
  if(objdump)
    run("objdump" ${objdump} -p ${root}/lib/libnclink.so)
    execute_process(COMMAND ${objdump} -p ${root}/lib/libnclink.so OUTPUT_VARIABLE dyn)
    if(NOT dyn MATCHES "SONAME +libnclink\\.so\\.0\n")
      message(FATAL_ERROR "libnclink.so has no soname libnclink.so.0:\n${dyn}")
    endif()
  endif()
endif()

set(example ${NCL_SOURCE_DIR}/examples/status_client_shared.cpp)
set(args -S ${NCL_SOURCE_DIR}/cmake/install-check -B ${work}/build -G Ninja
  -Dnclink_DIR=${root}/lib/cmake/nclink -DNCL_EXAMPLE_SOURCE=${example}
  -DNCL_C_EXAMPLE_SOURCE=${NCL_SOURCE_DIR}/examples/machine_client_shared.c)
if(NCL_BUILD_TYPE)
  list(APPEND args -DCMAKE_BUILD_TYPE=${NCL_BUILD_TYPE})
endif()
if(NCL_TOOLCHAIN)
  list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${NCL_TOOLCHAIN})
elseif(NCL_CXX_COMPILER)
  list(APPEND args -DCMAKE_CXX_COMPILER=${NCL_CXX_COMPILER})
endif()
if(NCL_EXTRA_FLAGS)
  list(APPEND args "-DCMAKE_CXX_FLAGS=${NCL_EXTRA_FLAGS}" "-DCMAKE_C_FLAGS=${NCL_EXTRA_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${NCL_EXTRA_FLAGS}")
endif()
run("configuring the client" ${CMAKE_COMMAND} ${args})
run("building the client" ${CMAKE_COMMAND} --build ${work}/build)

if(NCL_WINDOWS)
  # An application ships the DLL beside its program.
  file(COPY ${root}/bin/nclink.dll DESTINATION ${work}/build)
  if(NOT DEFINED ENV{NCL_WINEPREFIX})
    set(ENV{NCL_WINEPREFIX} ${NCL_BUILD_DIR}/wineprefix)
  endif()
  set(client ${NCL_EMULATOR} ${work}/build/status_client.exe)
else()
  set(client ${work}/build/status_client)
endif()
# On Linux the client opens the production link: another build tree's
# simulator may be serving it right now, so the run takes its turn.
if(NOT NCL_WINDOWS AND NCL_PRODUCTION_LINK_LOCK)
  file(LOCK ${NCL_PRODUCTION_LINK_LOCK} GUARD PROCESS TIMEOUT 600 RESULT_VARIABLE lock_rc)
  if(NOT lock_rc EQUAL 0)
    message(FATAL_ERROR "could not take the production link's lock: ${lock_rc}")
  endif()
endif()
execute_process(COMMAND ${client} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT NCL_WINDOWS AND NCL_PRODUCTION_LINK_LOCK)
  file(LOCK ${NCL_PRODUCTION_LINK_LOCK} RELEASE)
endif()
if(NOT out MATCHES "^(Opening node 0: no controller on the link|Opened node 0 as handle)")
  message(FATAL_ERROR "the client built against the installed tree did not run as expected (${rc}):\n${out}\n${err}")
endif()

if(NOT NCL_WINDOWS)
  find_program(pkg_config NAMES pkg-config pkgconf)
  if(pkg_config AND NCL_CXX_COMPILER)
    set(ENV{PKG_CONFIG_PATH} ${root}/lib/pkgconfig)
    execute_process(COMMAND ${pkg_config} --cflags --libs nclink RESULT_VARIABLE rc OUTPUT_VARIABLE flags
      OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "pkg-config does not know the installed nclink")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    separate_arguments(extra UNIX_COMMAND "${NCL_EXTRA_FLAGS}")
    run("building the client with pkg-config" ${NCL_CXX_COMPILER} ${extra} ${example} ${flags}
      -o ${work}/status_client_pc)
  endif()
endif()
message(STATUS "installed tree: ${root}; the client built against it ran:\n${out}")
