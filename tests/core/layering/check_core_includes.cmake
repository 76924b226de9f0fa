# Fails when a file under <ROOT>/core includes a file of src/features or src/app.
# The core is built first and used by everything else, so it may only include itself,
# Qt and the libraries; a relative include that climbs out of its folder counts too.
#   cmake -DROOT=<src folder> -P check_core_includes.cmake
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT IS_DIRECTORY "${ROOT}/core")
  message(FATAL_ERROR "ROOT must name a folder with a core subfolder, got '${ROOT}'")
endif()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/core/*.h" "${ROOT}/core/*.cpp")
if(NOT sources)
  message(FATAL_ERROR "no sources under ${ROOT}/core")
endif()

set(violations "")
foreach(source IN LISTS sources)
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" target "${line}")
    if(target MATCHES "^(features|app)/" OR target MATCHES "(^|/)\\.\\./")
      list(APPEND violations "${source}: ${target}")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "src/core must not include src/features or src/app:\n  ${text}")
endif()
list(LENGTH sources count)
message(STATUS "${count} files under core include nothing of features or app")
