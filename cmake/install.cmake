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

if(TARGET zelt-sim)
  set_target_properties(zelt-sim PROPERTIES EXPORT_NAME sim)
  zelt_absolute_headers(zelt-sim)
  install(TARGETS zelt-sim EXPORT zeltTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zelt
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

foreach(tool zelt-evg zelt-evr zelt-sim-command)
  if(TARGET ${tool})
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(EXPORT zeltTargets NAMESPACE zelt:: DESTINATION ${ZELT_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zeltConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zeltConfig.cmake INSTALL_DESTINATION ${ZELT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zeltConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zeltConfig.cmake ${PROJECT_BINARY_DIR}/zeltConfigVersion.cmake
  DESTINATION ${ZELT_CMAKE_DIR})

# zelt.pc names the prefix it is installed under, so it is written when
# installing, once `cmake --install --prefix` or the package has fixed it.
set(ZELT_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(ZELT_PREFIX @ZELT_PREFIX@)  # filled in at install time
configure_file(${CMAKE_CURRENT_LIST_DIR}/zelt.pc.in ${PROJECT_BINARY_DIR}/zelt.pc.in @ONLY)
install(CODE "
  set(pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZELT_PC_DIR}/zelt.pc\")
  message(STATUS \"Installing: \${pc}\")
  file(READ \"${PROJECT_BINARY_DIR}/zelt.pc.in\" text)
  string(REPLACE \"@ZELT_PREFIX@\" \"\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
  file(WRITE \"\${pc}\" \"\${text}\")
")

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(zelt_docs docs/tools.md sim/README.md)
if(ZELT_BUILD_PYTHON)
  list(APPEND zelt_docs python/README.md)
endif()
foreach(doc ${zelt_docs})
  get_filename_component(dir ${doc} DIRECTORY)
  install(FILES ${PROJECT_SOURCE_DIR}/${doc} DESTINATION ${CMAKE_INSTALL_DOCDIR}/${dir})
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  FILES_MATCHING PATTERN "*.c" PATTERN "*.h" PATTERN "*.py" PATTERN "README*")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelt)
set(CPACK_PACKAGE_VENDOR zelt)
set(CPACK_PACKAGE_CONTACT "zelt developers <zelt@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "C interface to the event generator and event receiver boards of an event-based\
 timing system, with simulated boards for running applications without hardware,\
 the bench tools zelt-evg and zelt-evr, headers, pkg-config and CMake package files.")
# Installed with DESTDIR, so that zelt.pc sees /usr as its prefix.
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
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)
