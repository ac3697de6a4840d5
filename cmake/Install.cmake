# What `cmake --install` puts where, the CMake package and tezra.pc for the
# suite's integrators, and the Debian package (cpack -G DEB).
#
# An installed tree is relocatable: the programs find the libraries in
# ../lib/tezra and the data in ../share/tezra beside themselves, and every
# RPATH is relative to its own file, so the tree works from any prefix.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TEZRA_INCLUDE_FOLDER ${CMAKE_INSTALL_INCLUDEDIR}/tezra)
set(TEZRA_CMAKE_FOLDER lib/cmake/Tezra)

# The libraries a frame links or loads, under Tezra:: in the package.
set(tezra_exported tezra_api tezra tzruntime tzclasslib kvor koblib zur quvo zafiron xotab)
set_target_properties(tezra_api PROPERTIES EXPORT_NAME api)
set_target_properties(tezra PROPERTIES EXPORT_NAME module)
set_target_properties(tzruntime PROPERTIES EXPORT_NAME runtime)
set_target_properties(tzclasslib PROPERTIES EXPORT_NAME classlib)
if(TEZRA_QT)
  list(APPEND tezra_exported tzqt)
  set_target_properties(tzqt PROPERTIES EXPORT_NAME qt)
endif()
foreach(library IN LISTS tezra_exported koblib_pg)
  get_target_property(type ${library} TYPE)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()

install(TARGETS ${tezra_exported} EXPORT TezraTargets
  LIBRARY DESTINATION ${TEZRA_LIBRARY_FOLDER}
  INCLUDES DESTINATION ${TEZRA_INCLUDE_FOLDER})
# Loaded by KOBLIB from its own folder when a store is a server's.
install(TARGETS koblib_pg LIBRARY DESTINATION ${TEZRA_LIBRARY_FOLDER})

set(tezra_programs koblib-admin)
if(TEZRA_QT)
  list(APPEND tezra_programs tezra-host)
endif()
set_target_properties(${tezra_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/../${TEZRA_LIBRARY_FOLDER}")
install(TARGETS ${tezra_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Headers keep the folders they are included by ("runtime/Queue.h").
install(DIRECTORY
  ${PROJECT_SOURCE_DIR}/tezra/include/
  ${PROJECT_SOURCE_DIR}/platform/runtime/include/
  ${PROJECT_SOURCE_DIR}/platform/classlib/include/
  ${PROJECT_SOURCE_DIR}/suite/kvor/include/
  ${PROJECT_SOURCE_DIR}/suite/koblib/include/
  ${PROJECT_SOURCE_DIR}/suite/zur/include/
  ${PROJECT_SOURCE_DIR}/suite/quvo/include/
  ${PROJECT_SOURCE_DIR}/suite/zafiron/include/
  ${PROJECT_SOURCE_DIR}/suite/xotab/include/
  DESTINATION ${TEZRA_INCLUDE_FOLDER})
if(TEZRA_QT)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/platform/qt/include/ DESTINATION ${TEZRA_INCLUDE_FOLDER})
endif()

# Where the host looks for them: ../share/tezra/images beside it.
install(DIRECTORY ${CMAKE_BINARY_DIR}/share/tezra/images DESTINATION ${CMAKE_INSTALL_DATADIR}/tezra)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
if(TEZRA_QT)
  install(FILES ${packaging}/tezra-host.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${packaging}/tezra.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/JOURNAL.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages are made from the programs' own --help and --version, so
# they cannot fall behind them. A build without help2man goes without, and
# so does a sanitizer build, whose programs are not what is installed.
find_program(HELP2MAN help2man)
if(HELP2MAN AND NOT TEZRA_SANITIZE)
  set(man_pages "")
  foreach(program IN LISTS tezra_programs)
    set(page ${CMAKE_BINARY_DIR}/share/man/man1/${program}.1)
    set(name_tezra-host "the suite's frame with the policies menu")
    set(name_koblib-admin "administer the security store of KOBLIB")
    add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/man/man1
      COMMAND ${HELP2MAN} --no-info --no-discard-stderr --section=1 "--name=${name_${program}}"
              --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program}
      COMMENT "Writing the manual page ${program}(1)" VERBATIM)
    list(APPEND man_pages ${page})
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages")
endif()

# find_package(Tezra CONFIG) and pkg-config tezra, both relative to where
# they are installed.
install(EXPORT TezraTargets NAMESPACE Tezra:: DESTINATION ${TEZRA_CMAKE_FOLDER})
configure_package_config_file(${packaging}/TezraConfig.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/TezraConfig.cmake INSTALL_DESTINATION ${TEZRA_CMAKE_FOLDER}
  PATH_VARS CMAKE_INSTALL_DATADIR)
# A 0.x version changes its interfaces with every minor version.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/TezraConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/packaging/TezraConfig.cmake
  ${CMAKE_BINARY_DIR}/packaging/TezraConfigVersion.cmake DESTINATION ${TEZRA_CMAKE_FOLDER})
configure_file(${packaging}/tezra.pc.in ${CMAKE_BINARY_DIR}/packaging/tezra.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/tezra.pc DESTINATION ${CMAKE_INSTALL_DATADIR}/pkgconfig)

# The Debian package: everything above under /usr. dpkg-shlibdeps works out
# the libraries it links; what it loads or shows with (Qt's platform plugins
# and Spanish translation, the fonts the layouts stand in for) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tezra)
set(CPACK_PACKAGE_VENDOR "TEZRA")
set(CPACK_PACKAGE_CONTACT "TEZRA developers <tezra@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "policies menu of the business suite, with its demo frame")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/${TEZRA_LIBRARY_FOLDER})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation, fonts-dejavu-core")
include(CPack)
