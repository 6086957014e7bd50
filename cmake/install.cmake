# Installation and the Debian package: the library with its SONAME links and
# headers, pkg-config and CMake package files, the simulated boards, the
# tools, the documentation and the examples' sources.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ZELT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zelt)

# Public headers are listed relative to their target's folder; install()
# here resolves them against this one, so make them absolute first.
function(zelt_absolute_headers target)
  get_target_property(headers ${target} PUBLIC_HEADER)
  get_target_property(dir ${target} SOURCE_DIR)
  if(headers)
    set(absolute "")
    foreach(h ${headers})
      get_filename_component(h ${h} ABSOLUTE BASE_DIR ${dir})
      list(APPEND absolute ${h})
    endforeach()
    set_target_properties(${target} PROPERTIES PUBLIC_HEADER "${absolute}")
  endif()
endfunction()

# Both <zelt/erapi.h> and "erapi.h" work for users of the installed tree.
zelt_absolute_headers(zelt)
install(TARGETS zelt EXPORT zeltTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zelt
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The parts of the C++ interface, which zelt.hpp includes as <zelt/cpp/...>.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zelt/cpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zelt)

if(TARGET zelt-sim)
  set_target_properties(zelt-sim PROPERTIES EXPORT_NAME sim)
  zelt_absolute_headers(zelt-sim)
  install(TARGETS zelt-sim EXPORT zeltTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zelt
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

find_program(ZELT_GZIP gzip REQUIRED)

# Each tool with its manual page, made from its --help by help2man.
find_program(ZELT_HELP2MAN help2man)
if(NOT ZELT_HELP2MAN)
  message(STATUS "zelt: no manual pages for the tools: help2man not found (Debian: help2man)")
endif()
set(zelt-evg_summary "configure and operate an event generator board")
set(zelt-evr_summary "configure and operate an event receiver board")
set(zelt-sim-command_summary "run a virtual timing system that programs share")
foreach(tool zelt-evg zelt-evr zelt-sim-command)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    if(ZELT_HELP2MAN)
      get_target_property(name ${tool} OUTPUT_NAME)
      if(NOT name)
        set(name ${tool})
      endif()
      set(page ${PROJECT_BINARY_DIR}/man/${name}.1)
      add_custom_command(OUTPUT ${page}.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${ZELT_HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
                --name=${${tool}_summary} --include=${PROJECT_SOURCE_DIR}/packaging/man/zelt-tools.h2m
                --output=${page} $<TARGET_FILE:${tool}>
        COMMAND ${ZELT_GZIP} -9nf ${page}
        DEPENDS ${tool} ${PROJECT_SOURCE_DIR}/packaging/man/zelt-tools.h2m
        COMMENT "Manual page ${name}.1"
        VERBATIM)
      add_custom_target(${tool}-man ALL DEPENDS ${page}.gz)
      install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endif()
endforeach()

install(EXPORT zeltTargets NAMESPACE zelt:: DESTINATION ${ZELT_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zeltConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zeltConfig.cmake INSTALL_DESTINATION ${ZELT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zeltConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zeltConfig.cmake ${PROJECT_BINARY_DIR}/zeltConfigVersion.cmake
  DESTINATION ${ZELT_CMAKE_DIR})

# zelt.pc finds the prefix from its own folder, so the tree works wherever
# it is installed or moved (`cmake --install --prefix`, the package).
set(ZELT_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${ZELT_PC_DIR}")
  set(ZELT_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH zelt_pc_up /zelt/${ZELT_PC_DIR} /zelt)
  string(REGEX REPLACE "/$" "" zelt_pc_up "${zelt_pc_up}")
  set(ZELT_PC_PREFIX "\${pcfiledir}/${zelt_pc_up}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zelt.pc.in ${PROJECT_BINARY_DIR}/zelt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zelt.pc DESTINATION ${ZELT_PC_DIR})
if(TARGET zelt-sim)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/zelt-sim.pc.in ${PROJECT_BINARY_DIR}/zelt-sim.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/zelt-sim.pc DESTINATION ${ZELT_PC_DIR})
endif()

# The README with what it links to, laid out as in the source tree (the API
# reference's own pages go into its HTML), and the copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
  FILES_MATCHING PATTERN "*.md" PATTERN "api" EXCLUDE)
set(zelt_docs sim/README.md)
if(ZELT_BUILD_PYTHON)
  list(APPEND zelt_docs python/README.md)
endif()
foreach(doc ${zelt_docs})
  get_filename_component(dir ${doc} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${doc} DESTINATION ${CMAKE_INSTALL_DOCDIR}/${dir})
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.c" PATTERN "*.cpp" PATTERN "*.h" PATTERN "*.py" PATTERN "README*"
  PATTERN "boards.h" EXCLUDE)
# The examples' sources name the installed simulator, once the prefix is known.
if(TARGET zelt-sim)
  install(CODE "
    set(h \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/examples/boards.h\")
    message(STATUS \"Installing: \${h}\")
    file(READ \"${PROJECT_SOURCE_DIR}/examples/boards.h\" text)
    string(REPLACE \"ZELT_SIM_LIBRARY \\\"libzelt-sim.so\\\"\"
      \"ZELT_SIM_LIBRARY \\\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/libzelt-sim.so\\\"\"
      text \"\${text}\")
    file(WRITE \"\${h}\" \"\${text}\")
  ")
else()
  install(FILES ${PROJECT_SOURCE_DIR}/examples/boards.h DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
endif()

# The package's Maintainer: by default the person building it, as Debian's
# tools find them (DEBFULLNAME, DEBEMAIL), else as git knows them here.
function(zelt_default_maintainer out)
  set(name "$ENV{DEBFULLNAME}")
  set(mail "$ENV{DEBEMAIL}")
  find_package(Git QUIET)
  if(GIT_FOUND AND name STREQUAL "")
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(GIT_FOUND AND mail STREQUAL "")
    execute_process(COMMAND ${GIT_EXECUTABLE} config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE mail OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(mail MATCHES "<")  # DEBEMAIL may hold "Name <address>" whole
    set(${out} "${mail}" PARENT_SCOPE)
  elseif(NOT name STREQUAL "" AND NOT mail STREQUAL "")
    set(${out} "${name} <${mail}>" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()
zelt_default_maintainer(zelt_maintainer)
set(ZELT_PACKAGE_MAINTAINER "${zelt_maintainer}" CACHE STRING
  "Maintainer field of the Debian package: Name <address>")
# The package's changelog names the maintainer too: without one, a
# placeholder address that Debian's checks accept.
if(ZELT_PACKAGE_MAINTAINER STREQUAL "")
  message(STATUS "zelt: no package maintainer known; for make package set "
                 "-DZELT_PACKAGE_MAINTAINER=\"Name <address>\"")
  set(ZELT_CHANGELOG_MAINTAINER "zelt <maintainer@example.invalid>")
else()
  set(ZELT_CHANGELOG_MAINTAINER "${ZELT_PACKAGE_MAINTAINER}")
endif()
# A native package's changelog, compressed as Debian keeps it, and the
# lintian overrides for what the one-package layout does on purpose.
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
  ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND ${ZELT_GZIP} -9nfk ${PROJECT_BINARY_DIR}/debian/changelog
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(zelt-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zelt)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelt)
set(CPACK_PACKAGE_VENDOR zelt)
set(CPACK_PACKAGE_CONTACT "${ZELT_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "C interface to the event generator and event receiver boards of an\n\
event-based timing system, with simulated boards for running applications\n\
without hardware, the bench tools zelt-evg and zelt-evr, headers,\n\
pkg-config and CMake package files.")
# Installed with DESTDIR, so that what is written at install time (the
# examples' simulator path) sees /usr as its prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(ZELT_BUILD_PYTHON)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3 (>= 3.11)")  # for the Python package zelt
endif()
# The shlibs file names libzelt.so.1, which programs link by its SONAME. The
# simulator keeps the SONAME libzelt-sim.so, without a version: the name it
# is preloaded and looked for by. It gets no line, so CPack is not asked to
# make one (it can only warn that it cannot).
get_target_property(zelt_soversion zelt SOVERSION)
file(WRITE ${PROJECT_BINARY_DIR}/debian/shlibs
  "libzelt ${zelt_soversion} ${CPACK_PACKAGE_NAME} (= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
# dpkg runs ldconfig once the package's libraries are in place.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/shlibs
  ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
include(CPack)
