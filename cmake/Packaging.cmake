# What `cmake --install` puts where, and the packages made from it.
#   Windows: one folder to unzip anywhere: quillstone.exe with collect.bat beside it (the
#            script finds the program there), the READMEs and the example logs.
#   Linux:   bin/quillstone, and collect.sh, the READMEs and the example logs under
#            share/doc/quillstone; a .deb (under /usr) and a .tar.gz (relative paths).
if(WIN32)
  install(TARGETS quillstone RUNTIME DESTINATION .)
  install(FILES examples/collect.bat README.md README.ja.md DESTINATION .)
  install(DIRECTORY examples/logs DESTINATION examples)
else()
  include(GNUInstallDirs)
  install(TARGETS quillstone RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(PROGRAMS examples/collect.sh DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES README.md README.ja.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(DIRECTORY examples/logs DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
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
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillstone developers")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  find_program(QUILLSTONE_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(QUILLSTONE_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
  endif()
  # The .deb installs under /usr; the .tar.gz keeps bin/ and share/ relative.
  set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/PackagePrefix.cmake)
endif()
include(CPack)
