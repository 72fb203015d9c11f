# The banner shows the build date as "Feb  3 2010". When SOURCE_DATE_EPOCH is set at
# configure time, that date is used, so that two builds of the same sources agree byte
# for byte; otherwise the compiler's __DATE__ stands.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  # string(TIMESTAMP) reads SOURCE_DATE_EPOCH itself.
  string(TIMESTAMP _qs_month "%m" UTC)
  string(TIMESTAMP _qs_day "%d" UTC)
  string(TIMESTAMP _qs_year "%Y" UTC)
  set(_qs_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  math(EXPR _qs_month_index "${_qs_month} - 1")
  list(GET _qs_months ${_qs_month_index} _qs_month_name)
  string(REGEX REPLACE "^0" " " _qs_day "${_qs_day}")
  set(QUILLSTONE_BUILD_DATE "${_qs_month_name} ${_qs_day} ${_qs_year}")
  message(STATUS "Banner date from SOURCE_DATE_EPOCH: ${QUILLSTONE_BUILD_DATE}")
endif()
