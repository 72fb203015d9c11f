# Checks the banner date that cmake/BuildDate.cmake makes from SOURCE_DATE_EPOCH.
#   cmake -E env SOURCE_DATE_EPOCH=... cmake -DEXPECTED=... -P build_date_check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/BuildDate.cmake)
if(NOT QUILLSTONE_BUILD_DATE STREQUAL EXPECTED)
  message(FATAL_ERROR "banner date '${QUILLSTONE_BUILD_DATE}', expected '${EXPECTED}'")
endif()
