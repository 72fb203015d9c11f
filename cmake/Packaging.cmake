# What `cmake --install` puts where, and the packages made from it.
#   Windows: one folder to unzip anywhere: quillstone.exe with collect.bat beside it (the
#            script finds the program there), the READMEs and the example logs.
#   Linux:   bin/quillstone and beside it the collector, examples/collect.sh, as
#            bin/quillstone-collect (it finds the program there); their manual pages in
#            English and Japanese under share/man; the READMEs, the example logs, the
#            changelog and the copyright file under share/doc/quillstone; a .deb (under
#            /usr) and a .tar.gz (relative paths).
if(WIN32)
  install(TARGETS quillstone RUNTIME DESTINATION .)
  install(FILES examples/collect.bat README.md README.ja.md DESTINATION .)
  install(DIRECTORY examples/logs DESTINATION examples)
else()
  include(GNUInstallDirs)
  install(TARGETS quillstone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(PROGRAMS examples/collect.sh DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME quillstone-collect)
  install(FILES README.md README.ja.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY examples/logs DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

  # The Maintainer field of the .deb, and the signature of its changelog.
  set(QUILLSTONE_PACKAGE_MAINTAINER "Quillstone developers <maintainer@quillstone.invalid>"
      CACHE STRING "Who maintains the package, as Name <address>")
  configure_file(packaging/changelog packaging/changelog @ONLY)

  # Manual pages and the changelog go out compressed, as Debian's tools leave them.
  set(_qs_out ${CMAKE_CURRENT_BINARY_DIR}/compressed)
  set(_qs_compressed)
  foreach(name man/quillstone.1 man/ja/quillstone.1 man/quillstone-collect.1
               man/ja/quillstone-collect.1 changelog)
    if(name STREQUAL "changelog")
      set(_qs_source ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog)
    else()
      set(_qs_source ${CMAKE_CURRENT_SOURCE_DIR}/${name})
    endif()
    add_custom_command(OUTPUT ${_qs_out}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -DINPUT=${_qs_source} -DOUTPUT=${_qs_out}/${name}.gz
              -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/Gzip.cmake
      DEPENDS ${_qs_source} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/Gzip.cmake
      COMMENT "Compressing ${name}" VERBATIM)
    list(APPEND _qs_compressed ${_qs_out}/${name}.gz)
  endforeach()
  # Built with the program, so that building the target quillstone alone is enough to
  # install and to package.
  add_custom_target(quillstone_docs DEPENDS ${_qs_compressed})
  add_dependencies(quillstone quillstone_docs)
  install(FILES ${_qs_out}/man/quillstone.1.gz ${_qs_out}/man/quillstone-collect.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${_qs_out}/man/ja/quillstone.1.gz ${_qs_out}/man/ja/quillstone-collect.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1)
  install(FILES ${_qs_out}/changelog.gz packaging/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME quillstone)
set(CPACK_PACKAGE_VENDOR Quillstone)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Counts strings in one text file and writes one row of spreadsheet cells")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quillstone-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_PACKAGE_FILE_NAME quillstone-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUILLSTONE_PACKAGE_MAINTAINER})
  set(CPACK_PACKAGE_DESCRIPTION [=[
Quillstone counts how often each of up to 20 strings occurs in one text file,
overlapping matches included, and writes the totals as one row of spreadsheet
cells: a line of a CSV file. On request it also gives the longest run of
consecutive lines that hold the first string, and the distinct fixed-length
values that follow a marker; a header run writes the matching column titles.

It is made for Shift_JIS log files of many gigabytes: memory stays constant,
and a large file is counted on every CPU. The collector, quillstone-collect,
turns a folder of logs into one CSV.]=])
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  find_program(QUILLSTONE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(QUILLSTONE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6")  # the C++ runtime is linked in
  endif()
  # The .deb installs under /usr; the .tar.gz keeps bin/ and share/ relative.
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagePrefix.cmake)
endif()
include(CPack)
