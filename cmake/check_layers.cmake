# Fails when a source file under SOURCE/src includes a header of a layer above its own. The layers,
# each building on those before it: host <- platform <- graphics <- sim <- flight <- editor, net <-
# shell. A lower layer that must reach a higher one does so through a table of calls the higher one
# installs (the *_calls.h seams), never by including it.
#   cmake -DSOURCE=<tree> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<tree> -P check_layers.cmake")
endif()

# What each layer may include besides itself.
set(below_host "")
set(below_platform host)
set(below_graphics host platform)
set(below_sim host platform graphics)
set(below_flight host platform graphics sim)
set(below_editor host platform graphics sim flight)
set(below_net host platform graphics sim flight)
set(below_shell host platform graphics sim flight editor net)
set(layers host platform graphics sim flight editor net shell)

file(GLOB_RECURSE sources RELATIVE ${SOURCE}/src ${SOURCE}/src/*.h ${SOURCE}/src/*.cpp)
list(SORT sources)
set(wrong "")
set(checked 0)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" layer "${source}")
  if(NOT layer IN_LIST layers)
    continue()  # the program itself (main.cpp) sits on every layer
  endif()
  math(EXPR checked "${checked} + 1")
  file(STRINGS ${SOURCE}/src/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*$" "\\1" target "${line}")
    if(target STREQUAL layer OR NOT target IN_LIST layers OR target IN_LIST below_${layer})
      continue()
    endif()
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    list(APPEND wrong "src/${source} (${layer}) includes ${header} (${target})")
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no sources of any layer under ${SOURCE}/src")
endif()
if(wrong)
  list(LENGTH wrong count)
  list(JOIN wrong "\n  " listed)
  message(FATAL_ERROR "${count} include(s) against the layers:\n  ${listed}")
endif()
message(STATUS "${checked} sources: every include follows the layers")
