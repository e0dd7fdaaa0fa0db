# dni_add_assembly(NAME n OUTPUT_DIR d SOURCES ... [REFERENCES a.dll ...] [EXE])
# Compiles C# sources with mcs into d/n.dll (or n.exe); target n_assembly.
function(dni_add_assembly)
  cmake_parse_arguments(A "EXE" "NAME;OUTPUT_DIR" "SOURCES;REFERENCES;DEPENDS" ${ARGN})
  if(A_EXE)
    set(out ${A_OUTPUT_DIR}/${A_NAME}.exe)
    set(kind exe)
  else()
    set(out ${A_OUTPUT_DIR}/${A_NAME}.dll)
    set(kind library)
  endif()
  set(refs "")
  foreach(r ${A_REFERENCES})
    list(APPEND refs -r:${r})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${A_OUTPUT_DIR}
    COMMAND ${MCS} -nologo -warn:4 -warnaserror -unsafe -optimize+ -debug -target:${kind}
            -out:${out} ${refs} ${A_SOURCES}
    DEPENDS ${A_SOURCES} ${A_REFERENCES} ${A_DEPENDS}
    COMMENT "Compiling ${A_NAME} (C#)"
    VERBATIM)
  add_custom_target(${A_NAME}_assembly ALL DEPENDS ${out})
  set(${A_NAME}_PATH ${out} PARENT_SCOPE)
endfunction()
