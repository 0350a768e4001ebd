include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zerizizerid)

install(TARGETS zerizizerid EXPORT zerizizerid-targets)
install(DIRECTORY src/zerizizerid platform/kivcore platform/kivaccelerate platform/kivmediatypes platform/kivunittesting
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
    FILES_MATCHING PATTERN *.h)

install(EXPORT zerizizerid-targets NAMESPACE zerizizerid:: DESTINATION ${package_dir})
write_basic_package_version_file(zerizizerid-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/zerizizerid-config.cmake ${PROJECT_BINARY_DIR}/zerizizerid-config-version.cmake
    DESTINATION ${package_dir})

# The pkg-config file finds the prefix from its own place, so an installed tree can be moved.
file(RELATIVE_PATH pkgconfig_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/zerizizerid.pc.in zerizizerid.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zerizizerid.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
