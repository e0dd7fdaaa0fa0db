# Installation: headers, the library (versioned SONAME) with its managed
# assembly beside it, qelvalue for hosts, qelcall with its describe helper,
# the sample, a pkg-config file and a CMake package (find_package).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(DNI_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dotnetinvoker)

# Each file belongs to one component, which is one Debian package
# (cmake/Package.cmake): runtime (the library and its managed half), dev (what
# a host is built with) and qelcall. A plain install takes them all.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/dotnetinvoker
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev FILES_MATCHING PATTERN "*.h")
install(TARGETS dotnetinvoker qelvalue EXPORT dotnetinvokerTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The library finds its managed half in its own directory.
install(FILES ${DNI_LIB_DIR}/DotNetFrameworkInvoker.dll DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime)

if(TARGET qelcall)
  install(TARGETS qelcall RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT qelcall)
  # qelcall looks for its helper next to itself, then next to the library.
  install(FILES ${QELCALL_DESCRIBE_PATH} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT qelcall)
endif()
if(TARGET Sample_assembly)
  install(FILES ${DNI_SAMPLE_DIR}/Sample.dll ${CMAKE_SOURCE_DIR}/samples/Sample.cs ${CMAKE_SOURCE_DIR}/samples/walk.qel
    DESTINATION ${CMAKE_INSTALL_DATADIR}/dotnetinvoker/samples COMPONENT qelcall)
endif()

# CMake package: dotnetinvoker::dotnetinvoker and dotnetinvoker::qelvalue.
install(EXPORT dotnetinvokerTargets NAMESPACE dotnetinvoker:: DESTINATION ${DNI_CMAKE_DIR} COMPONENT dev)
set(config_in ${CMAKE_BINARY_DIR}/install/dotnetinvokerConfig.cmake.in)
file(WRITE ${config_in} [=[
@PACKAGE_INIT@
# Imported targets: dotnetinvoker::dotnetinvoker (the invoker library) and
# dotnetinvoker::qelvalue (CQelValue and CQelArgumentList for host values).
include("${CMAKE_CURRENT_LIST_DIR}/dotnetinvokerTargets.cmake")
check_required_components(dotnetinvoker)
]=])
configure_package_config_file(${config_in} ${CMAKE_BINARY_DIR}/install/dotnetinvokerConfig.cmake
  INSTALL_DESTINATION ${DNI_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/install/dotnetinvokerConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/install/dotnetinvokerConfig.cmake
  ${CMAKE_BINARY_DIR}/install/dotnetinvokerConfigVersion.cmake DESTINATION ${DNI_CMAKE_DIR} COMPONENT dev)

# pkg-config, relocatable: the prefix is found from the file's own place, so
# `cmake --install --prefix` anywhere gives a working file.
file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
# qelvalue is static and Variant.h reaches the runtime's BSTR release by dlsym.
set(pc_dl "")
foreach(lib ${CMAKE_DL_LIBS})
  string(APPEND pc_dl " -l${lib}")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/install/dotnetinvoker.pc
"prefix=\${pcfiledir}/${pc_to_prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: dotnetinvoker
Description: Use .NET classes from a native host through CreateDotNetInvoker (host values: qelvalue)
Version: ${PROJECT_VERSION}
Cflags: -I\${includedir}
Libs: -L\${libdir} -ldotnetinvoker -lqelvalue${pc_dl}
")
install(FILES ${CMAKE_BINARY_DIR}/install/dotnetinvoker.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The example host built against an installed tree only.
if(BUILD_TESTING AND TARGET minimal_host)
  add_test(NAME example_host_against_install
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DEXAMPLE_DIR=${CMAKE_SOURCE_DIR}/examples
            -DWORK=${CMAKE_BINARY_DIR}/install-test -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
            -DDATADIR=${CMAKE_INSTALL_DATADIR} -DGENERATOR=${CMAKE_GENERATOR}
            -P ${CMAKE_SOURCE_DIR}/examples/InstallTest.cmake)
  set_tests_properties(example_host_against_install PROPERTIES TIMEOUT 600)
  # The Debian packages (cmake/Package.cmake), unpacked into a temporary root.
  add_test(NAME package_deb
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/deb_packages_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(package_deb PROPERTIES TIMEOUT 600)
  add_test(NAME example_host COMMAND minimal_host ${DNI_SAMPLE_DIR}/Sample.dll)
  set_tests_properties(example_host PROPERTIES PASS_REGULAR_EXPRESSION "^Add\\(2, 3\\) = 5\n$")
endif()

# The command-line tests run qelcall on the sample: build both before them.
if(TARGET host_qelcall_cli)
  add_dependencies(host_qelcall_cli qelcall Sample_assembly)
endif()
