# Debian packages, made with `cpack -G DEB` in the build directory: one per
# install component (cmake/Install.cmake).
#   libdotnetinvoker1     the library and its managed half, in /usr/lib
#   libdotnetinvoker-dev  headers, libqelvalue.a, the pkg-config and CMake files
#   qelcall               qelcall, its describe helper and the sample
# The library needs the runtime's shared library, its configuration and the
# class library assemblies it loads; the versions are Debian 12's.
set(CPACK_PACKAGE_NAME dotnetinvoker)
set(CPACK_PACKAGE_VENDOR "dotnetinvoker")
set(CPACK_PACKAGE_CONTACT "dotnetinvoker maintainers <dotnetinvoker@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev qelcall)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
# Packages carry the binaries without their debugging information. Each
# description's first line is the package's synopsis.
set(CPACK_STRIP_FILES ON)

set(dni_same_version "libdotnetinvoker1 (= ${PROJECT_VERSION})")
set(dni_native "libc6 (>= 2.34), libgcc-s1 (>= 3.3.1), libstdc++6 (>= 11)")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libdotnetinvoker1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS
  "${dni_native}, libmonosgen-2.0-1 (>= 6.8), mono-runtime-common (>= 6.8), libmono-corlib4.5-cil (>= 6.8), libmono-system4.0-cil (>= 6.8), libmono-system-core4.0-cil (>= 6.8)")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "use .NET classes from a native host: runtime library\nThe library embeds the Mono runtime; a host loads it and uses .NET classes\nthrough CreateDotNetInvoker and typed host values. Its managed half,\nDotNetFrameworkInvoker.dll, lies next to it.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libdotnetinvoker-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${dni_same_version}")
set(CPACK_DEBIAN_DEV_DESCRIPTION
  "use .NET classes from a native host: development files\nThe public headers, the host value library libqelvalue.a, and the\npkg-config (dotnetinvoker) and CMake (find_package(dotnetinvoker)) files.")

set(CPACK_DEBIAN_QELCALL_PACKAGE_NAME qelcall)
set(CPACK_DEBIAN_QELCALL_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_QELCALL_PACKAGE_DEPENDS "${dni_same_version}, ${dni_native}")
set(CPACK_DEBIAN_QELCALL_DESCRIPTION
  "use .NET classes from the command line through libdotnetinvoker\nqelcall loads an assembly, creates an instance and calls methods and\nproperties with typed host values, as a host program does. With the\nsample assembly and a walk-through script.")

include(CPack)
