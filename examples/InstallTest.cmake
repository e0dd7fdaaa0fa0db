# Installs the build into a fresh prefix, builds the example host against that
# prefix alone (with find_package, then with pkg-config) and runs it; runs the
# installed qelcall too. Arguments: BUILD_DIR EXAMPLE_DIR WORK LIBDIR DATADIR GENERATOR.
set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(f include/dotnetinvoker/DotNetInvoker.h include/dotnetinvoker/QelValue.h include/dotnetinvoker/QelText.h
          ${LIBDIR}/libdotnetinvoker.so ${LIBDIR}/libdotnetinvoker.so.1 ${LIBDIR}/libqelvalue.a
          ${LIBDIR}/DotNetFrameworkInvoker.dll ${LIBDIR}/QelcallDescribe.dll bin/qelcall
          ${LIBDIR}/pkgconfig/dotnetinvoker.pc ${LIBDIR}/cmake/dotnetinvoker/dotnetinvokerConfig.cmake
          ${LIBDIR}/cmake/dotnetinvoker/dotnetinvokerConfigVersion.cmake
          ${DATADIR}/dotnetinvoker/samples/Sample.dll)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
run("readelf" readelf -d ${prefix}/${LIBDIR}/libdotnetinvoker.so)
if(NOT out MATCHES "SONAME\\) *Library soname: \\[libdotnetinvoker\\.so\\.1\\]")
  message(FATAL_ERROR "the installed library has no versioned SONAME:\n${out}")
endif()

set(sample ${prefix}/${DATADIR}/dotnetinvoker/samples/Sample.dll)
foreach(mode find_package pkg-config)
  set(build ${WORK}/example-${mode})
  if(mode STREQUAL "pkg-config")
    set(configure ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig
        ${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${build} -G ${GENERATOR} -DEXAMPLE_USE_PKGCONFIG=ON)
  else()
    set(configure ${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${build} -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix})
  endif()
  run("configure the example (${mode})" ${configure})
  run("build the example (${mode})" ${CMAKE_COMMAND} --build ${build})
  # It must run on the installed library, not the build tree's.
  run("ldd" ldd ${build}/minimal_host)
  string(FIND "${out}" "${prefix}/${LIBDIR}/libdotnetinvoker.so.1" at)
  if(at LESS 0)
    message(FATAL_ERROR "the example (${mode}) does not use the installed library:\n${out}")
  endif()
  run("run the example (${mode})" ${build}/minimal_host ${sample})
  if(NOT out STREQUAL "Add(2, 3) = 5\n")
    message(FATAL_ERROR "the example (${mode}) printed:\n${out}")
  endif()
  message("example host (${mode}): ${out}")
endforeach()

run("installed qelcall" ${prefix}/bin/qelcall ${sample} Sample.Calculator -- Add long:2 long:3)
if(NOT out MATCHES "return +long 5\n")
  message(FATAL_ERROR "installed qelcall printed:\n${out}")
endif()
run("installed qelcall describe" ${prefix}/bin/qelcall describe ${sample} Sample.Grid)
if(NOT out MATCHES "class Sample.Grid")
  message(FATAL_ERROR "installed qelcall describe printed:\n${out}")
endif()
message("installed qelcall: call and describe work")
