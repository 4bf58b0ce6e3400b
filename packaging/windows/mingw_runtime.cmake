# zv_mingw_runtime_dlls(variable): the DLLs of the cross-compiler's C++ and
# threads runtime that Qt's DLLs and the program load, as the compiler
# finds them.
function(zv_mingw_runtime_dlls variable)
  set(dlls)
  foreach(name libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${name}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")
      # libwinpthread lies with the target's libraries, not the compiler's.
      find_file(path_${name} ${name} PATHS /usr/${ZV_MINGW_TRIPLET}/lib NO_DEFAULT_PATH
                REQUIRED)
      set(path ${path_${name}})
    endif()
    list(APPEND dlls ${path})
  endforeach()
  set(${variable} ${dlls} PARENT_SCOPE)
endfunction()
