# Checks that the folders of src/ include one way only. The tiers, lowest
# first (README.md, Layout):
#
#   platform < link < frame < datatables < node < capabilities
#   < pmc/core < pmc/services
#   < state, boards, tools, history, macros, maintenance, robot, files, offsets
#   < programs, settings, toollife
#   < memory, servo, work_offsets, sampling, punch
#   < gateway < display < capability_check
#
# A file may include headers of its own folder and of the tiers below its
# folder's, never of its own tier's other folders or of a tier above it. Every
# folder of src/ must stand in a tier, so a new folder is placed on purpose.
# src/pmc/ has a folder per subfolder; every other folder takes its subfolders
# with it (src/platform/posix/ is src/platform/).
#
#   cmake -DNCL_SOURCE_DIR=<repository> -P cmake/NclCheckLayers.cmake
if(NOT NCL_SOURCE_DIR)
  get_filename_component(NCL_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(_tiers
  "platform" "link" "frame" "datatables" "node" "capabilities"
  "pmc/core" "pmc/services"
  "state,boards,tools,history,macros,maintenance,robot,files,offsets"
  "programs,settings,toollife"
  "memory,servo,work_offsets,sampling,punch"
  "gateway" "display" "capability_check")

# _ncl_folder(<path below src/> <out>): the folder a path belongs to.
function(_ncl_folder rel out)
  string(REPLACE "/" ";" parts "${rel}")
  list(LENGTH parts n)
  list(GET parts 0 top)
  if(top STREQUAL "pmc" AND n GREATER 2)
    list(GET parts 1 sub)
    set(top "pmc/${sub}")
  endif()
  set(${out} "${top}" PARENT_SCOPE)
endfunction()

set(_rank 0)
foreach(tier IN LISTS _tiers)
  string(REPLACE "," ";" folders "${tier}")
  foreach(folder IN LISTS folders)
    string(MAKE_C_IDENTIFIER "${folder}" id)
    set(_tier_of_${id} ${_rank})
  endforeach()
  math(EXPR _rank "${_rank} + 1")
endforeach()

set(_errors "")
file(GLOB_RECURSE _files RELATIVE "${NCL_SOURCE_DIR}/src" "${NCL_SOURCE_DIR}/src/*.h" "${NCL_SOURCE_DIR}/src/*.cpp"
     "${NCL_SOURCE_DIR}/src/*.inc" "${NCL_SOURCE_DIR}/src/*.c")
foreach(rel IN LISTS _files)
  if(NOT rel MATCHES "/")
    continue()
  endif()
  _ncl_folder("${rel}" here)
  string(MAKE_C_IDENTIFIER "${here}" here_id)
  if(NOT DEFINED _tier_of_${here_id})
    list(APPEND _errors "src/${rel}: src/${here}/ stands in no tier (add it to the tiers of this check)")
    continue()
  endif()
  file(STRINGS "${NCL_SOURCE_DIR}/src/${rel}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"src/")
  foreach(line IN LISTS _lines)
    if(NOT line MATCHES "\"src/([^\"]+)\"")
      continue()
    endif()
    _ncl_folder("${CMAKE_MATCH_1}" there)
    if(there STREQUAL here)
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${there}" there_id)
    string(STRIP "${line}" line)
    if(NOT DEFINED _tier_of_${there_id})
      list(APPEND _errors "src/${rel}: ${line} (src/${there}/ stands in no tier)")
    elseif(NOT _tier_of_${there_id} LESS _tier_of_${here_id})
      list(APPEND _errors "src/${rel}: ${line} (src/${here}/ may include only the tiers below its own)")
    endif()
  endforeach()
endforeach()

if(_errors)
  list(JOIN _errors "\n  " _text)
  message(FATAL_ERROR "include layers broken:\n  ${_text}")
endif()
message(STATUS "include layers hold")
