# Read by cpack before it builds the package. Without dpkg-shlibdeps CPack
# would only warn and build a package with no Depends at all, and without
# file(1) it finds no binary to give them: it stops here instead, naming the
# package to install. The time stamps are the changelog's (see CMakeLists.txt).
# Looked up as a shell would, in PATH alone.
find_program(RELKIT_SHLIBDEPS dpkg-shlibdeps NO_DEFAULT_PATH PATHS ENV PATH)
find_program(RELKIT_FILE file NO_DEFAULT_PATH PATHS ENV PATH)
set(relkit_missing)
if(NOT RELKIT_SHLIBDEPS)
  list(APPEND relkit_missing dpkg-dev)
endif()
if(NOT RELKIT_FILE)
  list(APPEND relkit_missing file)
endif()
if(relkit_missing)
  list(JOIN relkit_missing " " relkit_missing)
  message(FATAL_ERROR "The package's Depends need dpkg-shlibdeps and file(1); install them with: "
                      "apt-get install ${relkit_missing}")
endif()
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_RELKIT_SOURCE_DATE_EPOCH}")
endif()
