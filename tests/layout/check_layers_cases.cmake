# Feeds the layer check small trees of one include each and expects its
# verdict: a tier above, a folder of the same tier and a folder in no tier
# fail; a tier below and a subfolder of one's own folder pass.
#
#   cmake -DNCL_SOURCE_DIR=<repository> -DWORK_DIR=<scratch> -P tests/layout/check_layers_cases.cmake
set(_cases
  # file                         included header                    verdict
  "src/frame/bad.cpp"            "src/gateway/row_kit.h"            fail
  "src/tools/bad.cpp"            "src/state/alarms.h"               fail
  "src/pmc/core/bad.cpp"         "src/pmc/services/symbols.h"       fail
  "src/frame/bad.cpp"            "src/shared/helpers.h"             fail
  "src/extra/bad.cpp"            "src/frame/results.h"              fail
  "src/punch/good.cpp"           "src/tools/tools.h"                pass
  "src/gateway/good.cpp"         "src/pmc/services/symbols.h"       pass
  "src/platform/posix/good.cpp"  "src/platform/platform.h"          pass)

set(_failures "")
list(LENGTH _cases n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET _cases ${i} file)
  list(GET _cases ${j} header)
  list(GET _cases ${k} verdict)
  set(tree "${WORK_DIR}/case${i}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/${file}" "#include \"${header}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DNCL_SOURCE_DIR=${tree} -P ${NCL_SOURCE_DIR}/cmake/NclCheckLayers.cmake
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0)
    set(got pass)
  else()
    set(got fail)
  endif()
  if(NOT got STREQUAL verdict)
    list(APPEND _failures "${file} including ${header}: expected ${verdict}, got ${got}")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()

if(_failures)
  list(JOIN _failures "\n  " _text)
  message(FATAL_ERROR "layer check verdicts wrong:\n  ${_text}")
endif()
