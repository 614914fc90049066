# Read by cpack for each generator it runs. Without dpkg-shlibdeps, CPack quietly leaves the
# libraries the program links out of Depends, and the package installs without Qt.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(TARVO_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT TARVO_DPKG_SHLIBDEPS)
    message(FATAL_ERROR
            "dpkg-shlibdeps was not found (Debian package dpkg-dev); without it the package "
            "would not depend on the Qt libraries the program links.")
  endif()
endif()
