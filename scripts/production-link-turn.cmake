# Runs a command while holding the production link's turn:
#   cmake -DNCL_LOCK=FILE -P scripts/production-link-turn.cmake -- COMMAND [ARG...]
# The turn is a record lock on FILE, the one the tests that use the
# production link's names take (also in other checkouts), so a simulator
# program started by COMMAND never meets another one on those names, and a
# test that must find nobody serving them waits until COMMAND has ended.
# Ends with COMMAND's result (any failure as 1).
cmake_minimum_required(VERSION 3.20)
if(NOT NCL_LOCK)
  message(FATAL_ERROR "production-link-turn: NCL_LOCK is not set")
endif()
set(cmd "")
set(take OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(take)
    list(APPEND cmd "${CMAKE_ARGV${i}}")
  elseif("${CMAKE_ARGV${i}}" STREQUAL "--")
    set(take ON)
  endif()
endforeach()
list(LENGTH cmd n)
if(n EQUAL 0)
  message(FATAL_ERROR "production-link-turn: no command after --")
endif()
file(LOCK "${NCL_LOCK}" GUARD PROCESS TIMEOUT 0 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(NOTICE "waiting for the production link: another test run or example holds ${NCL_LOCK}")
  file(LOCK "${NCL_LOCK}" GUARD PROCESS TIMEOUT 900 RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not take the production link's turn (${NCL_LOCK}): ${rc}")
  endif()
endif()
execute_process(COMMAND ${cmd} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the command ended with ${rc}")
endif()
