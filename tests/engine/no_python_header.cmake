# Fails if any engine source includes a Python header: the engine is plain C++.
file(GLOB_RECURSE sources "${ENGINE_DIR}/*.h" "${ENGINE_DIR}/*.cpp" "${ENGINE_DIR}/*.inc")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" hits REGEX "#[ \t]*include[ \t]*[<\"]Python")
  if(hits)
    message(FATAL_ERROR "${source} includes a Python header: ${hits}")
  endif()
endforeach()
