# Fails when an include under <ROOT> runs against the layers:
# - src/core includes only itself, Qt and the libraries: nothing of src/features or src/app;
# - each feature includes core, the features below it in kFeatureOrder and, of src/app,
#   only app/providers.h (screens reach services through the providers);
# - a relative include that climbs out of its folder counts as a violation everywhere.
#   cmake -DROOT=<src folder> -P check_layers.cmake
get_filename_component(ROOT "${ROOT}" ABSOLUTE)
if(NOT IS_DIRECTORY "${ROOT}/core")
  message(FATAL_ERROR "ROOT must name a folder with a core subfolder, got '${ROOT}'")
endif()

# The features, lowest first. A feature may include the ones before it, never one after
# it. A new feature folder takes its place here (docs/architecture.md explains the order).
set(kFeatureOrder
  directories company_branding sync security excel documents pdf work_order
  dashboard settings pilot)

function(include_targets file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  set(targets "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" target "${line}")
    list(APPEND targets "${target}")
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

set(violations "")

file(GLOB_RECURSE core_sources RELATIVE "${ROOT}" "${ROOT}/core/*.h" "${ROOT}/core/*.cpp")
if(NOT core_sources)
  message(FATAL_ERROR "no sources under ${ROOT}/core")
endif()
foreach(source IN LISTS core_sources)
  include_targets("${ROOT}/${source}" targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^(features|app)/" OR target MATCHES "(^|/)\\.\\./")
      list(APPEND violations "${source}: ${target} (core includes only core)")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE feature_sources RELATIVE "${ROOT}" "${ROOT}/features/*.h" "${ROOT}/features/*.cpp")
foreach(source IN LISTS feature_sources)
  string(REGEX REPLACE "^features/([^/]+)/.*$" "\\1" feature "${source}")
  list(FIND kFeatureOrder "${feature}" rank)
  if(rank EQUAL -1)
    list(APPEND violations "${source}: feature '${feature}' has no place in kFeatureOrder")
    continue()
  endif()
  include_targets("${ROOT}/${source}" targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "(^|/)\\.\\./")
      list(APPEND violations "${source}: ${target} (climbs out of its folder)")
    elseif(target MATCHES "^app/" AND NOT target STREQUAL "app/providers.h")
      list(APPEND violations "${source}: ${target} (a feature includes only app/providers.h of src/app)")
    elseif(target MATCHES "^features/([^/]+)/")
      set(other "${CMAKE_MATCH_1}")
      list(FIND kFeatureOrder "${other}" otherRank)
      if(otherRank EQUAL -1 OR otherRank GREATER rank)
        list(APPEND violations "${source}: ${target} (${feature} is below ${other})")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
list(LENGTH core_sources coreCount)
list(LENGTH feature_sources featureCount)
message(STATUS "${coreCount} core and ${featureCount} feature files follow the layers")
