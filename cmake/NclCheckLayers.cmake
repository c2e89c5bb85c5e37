# Checks that the library's lower layers include one way only:
#
#   src/platform/ < src/link/ < src/frame/ < src/datatables/ < src/node/
#
# A file of one of these folders may include headers of its own folder and
# of the folders before it, never of one after it. The subsystem folders
# (src/state/, src/pmc/, ...) stand above all five and are not checked.
#
#   cmake -DNCL_SOURCE_DIR=<repository> -P cmake/NclCheckLayers.cmake
if(NOT NCL_SOURCE_DIR)
  get_filename_component(NCL_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
endif()

set(_layers platform link frame datatables node)

set(_errors "")
set(_rank 0)
foreach(layer IN LISTS _layers)
  # The layers this one must not reach: every one after it.
  list(SUBLIST _layers ${_rank} -1 _above)
  list(REMOVE_AT _above 0)
  math(EXPR _rank "${_rank} + 1")
  if(NOT _above)
    continue()
  endif()
  list(JOIN _above "|" _above_re)
  file(GLOB_RECURSE _files "${NCL_SOURCE_DIR}/src/${layer}/*.h" "${NCL_SOURCE_DIR}/src/${layer}/*.cpp"
       "${NCL_SOURCE_DIR}/src/${layer}/*.inc" "${NCL_SOURCE_DIR}/src/${layer}/*.c")
  foreach(f IN LISTS _files)
    file(STRINGS "${f}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"src/(${_above_re})/")
    foreach(line IN LISTS _lines)
      file(RELATIVE_PATH rel "${NCL_SOURCE_DIR}" "${f}")
      string(STRIP "${line}" line)
      list(APPEND _errors "${rel}: ${line} (src/${layer}/ may include only the layers below it)")
    endforeach()
  endforeach()
endforeach()

if(_errors)
  list(JOIN _errors "\n  " _text)
  message(FATAL_ERROR "include layers broken:\n  ${_text}")
endif()
message(STATUS "include layers: platform < link < frame < datatables < node hold")
