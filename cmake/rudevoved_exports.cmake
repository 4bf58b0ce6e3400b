# zv_rudevoved_exports(target [WITHOUT name]): makes DLL `target` export the
# seven operations of dsp/rudevoved.h under their plain names, as the maker's
# RUDEVOVED.dll does, and gives it an import library that binds a program's
# calls to those names. WITHOUT leaves one operation out (a test's DLL that
# lacks it).
#
# With __stdcall the compiler names VX_Close _VX_Close@0; the linker drops
# the @0 from the export (--kill-at), but would then write an import library
# that a __stdcall caller cannot link against. dlltool writes it from the
# same list instead: the caller's decorated names, importing the plain ones.
find_program(ZV_DLLTOOL NAMES ${ZV_MINGW_TRIPLET}-dlltool dlltool REQUIRED)

set(ZV_RUDEVOVED_OPERATIONS VX_Initialize@4 VX_Close@0 VX_DLLVer@0 VX_DSPFuncTx@8
    VX_DSPFuncRx@4 VX_PutIntArray@8 VX_GetIntArray@8)

function(zv_rudevoved_exports target)
  cmake_parse_arguments(ARG "" "WITHOUT" "" ${ARGN})
  set(def ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
  set(lines "LIBRARY RUDEVOVED.dll\nEXPORTS\n")
  foreach(operation IN LISTS ZV_RUDEVOVED_OPERATIONS)
    string(REGEX REPLACE "@.*" "" name ${operation})
    if(name STREQUAL ARG_WITHOUT)
      continue()
    endif()
    # __cdecl names carry no byte count.
    if(ZV_DSP_CDECL)
      set(operation ${name})
    endif()
    string(APPEND lines "  ${operation}\n")
  endforeach()
  file(WRITE ${def} "${lines}")
  target_sources(${target} PRIVATE ${def})
  target_link_options(${target} PRIVATE LINKER:--kill-at)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${ZV_DLLTOOL} --kill-at --input-def ${def}
                             --output-lib $<TARGET_LINKER_FILE:${target}>
                     VERBATIM)
endfunction()
