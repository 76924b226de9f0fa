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
# An entry may name a folder inside a feature ("directories/presentation"): files under it
# take that place instead of their feature's; the longest entry that holds a path wins.
set(kFeatureOrder
  directories company_branding sync security excel documents directories/presentation
  company_branding/presentation pdf work_order
  dashboard data_maintenance settings pilot)

# The place in kFeatureOrder of a path under features/ ("features/x/..."): the index of
# the longest entry whose folder holds it, -1 when none does.
function(feature_rank path outRank outName)
  set(best -1)
  set(bestName "")
  set(bestLength 0)
  set(index 0)
  foreach(entry IN LISTS kFeatureOrder)
    string(LENGTH "features/${entry}/" length)
    string(FIND "${path}" "features/${entry}/" at)
    if(at EQUAL 0 AND length GREATER bestLength)
      set(best ${index})
      set(bestName "${entry}")
      set(bestLength ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${outRank} ${best} PARENT_SCOPE)
  set(${outName} "${bestName}" PARENT_SCOPE)
endfunction()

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
  feature_rank("${source}" rank feature)
  if(rank EQUAL -1)
    string(REGEX REPLACE "^features/([^/]+)/.*$" "\\1" folder "${source}")
    list(APPEND violations "${source}: feature '${folder}' has no place in kFeatureOrder")
    continue()
  endif()
  include_targets("${ROOT}/${source}" targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "(^|/)\\.\\./")
      list(APPEND violations "${source}: ${target} (climbs out of its folder)")
    elseif(target MATCHES "^app/" AND NOT target STREQUAL "app/providers.h")
      list(APPEND violations "${source}: ${target} (a feature includes only app/providers.h of src/app)")
    elseif(target MATCHES "^features/")
      feature_rank("${target}" otherRank other)
      if(otherRank EQUAL -1)
        string(REGEX REPLACE "^features/([^/]+)/.*$" "\\1" other "${target}")
      endif()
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
