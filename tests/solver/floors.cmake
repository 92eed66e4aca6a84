# Fails when a source of the search library (SOLVER_DIR, src/solver) breaks its floors: an
# include that runs upward or sideways, or a namespace other than its folder's.
#   top:     solve.h, solve.cpp (the front door)  may include every floor
#   small/, large/, fast/                         their own folder, tables/ and the ground floor
#   tables/                                       its own folder and the ground floor
#   ground:  the files of src/solver itself       the ground floor only
# Every floor may include src/common/. Namespaces: korvane::solver for the top and the ground
# floor, korvane::solver::<folder> in a folder.
if(NOT SOLVER_DIR)
  message(FATAL_ERROR "no directory given: pass -DSOLVER_DIR=.../src/solver")
endif()

# The floor of a path below src/solver ("solve.h", "small/ida.h", ...).
function(floor_of path out)
  if(path MATCHES "^solve\\.(h|cpp)$")
    set(${out} top PARENT_SCOPE)
  elseif(path MATCHES "^([a-z_]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} ground PARENT_SCOPE)
  endif()
endfunction()

set(_allowed_small small tables ground)
set(_allowed_large large tables ground)
set(_allowed_fast fast tables ground)
set(_allowed_tables tables ground)
set(_allowed_ground ground)

set(_faults "")
file(GLOB_RECURSE sources RELATIVE "${SOLVER_DIR}" "${SOLVER_DIR}/*.h" "${SOLVER_DIR}/*.cpp")
foreach(source IN LISTS sources)
  floor_of("${source}" floor)
  file(STRINGS "${SOLVER_DIR}/${source}" includes REGEX "^#include \"src/solver/")
  if(NOT floor STREQUAL "top")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"src/solver/([^\"]+)\".*" "\\1" target "${line}")
      floor_of("${target}" target_floor)
      if(NOT target_floor IN_LIST _allowed_${floor})
        string(APPEND _faults "\n  ${source} (${floor}) includes ${target} (${target_floor})")
      endif()
    endforeach()
  endif()
  if(floor STREQUAL "top" OR floor STREQUAL "ground")
    set(namespace "korvane::solver")
  else()
    set(namespace "korvane::solver::${floor}")
  endif()
  file(STRINGS "${SOLVER_DIR}/${source}" opened REGEX "^namespace korvane::solver(::[a-z_]+)? \\{")
  foreach(line IN LISTS opened)
    if(NOT line STREQUAL "namespace ${namespace} {")
      string(APPEND _faults "\n  ${source} opens '${line}', expected namespace ${namespace}")
    endif()
  endforeach()
  if(NOT opened)
    string(APPEND _faults "\n  ${source} opens no namespace ${namespace}")
  endif()
endforeach()
if(_faults)
  message(FATAL_ERROR "the solver's floors are broken:${_faults}")
endif()
