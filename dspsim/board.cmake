# The board service zirovivizur-dsp: the DSP behind a local socket, with its
# state kept across restarts.
add_library(board_core STATIC
  board_server.cpp board_server.h
  default_node.cpp default_node.h
  default_output_policy.cpp default_output_policy.h
  board_state_file.cpp board_state_file.h)
target_link_libraries(board_core PUBLIC dspsim_core)
zv_strict(board_core)

# GLOBAL: the board's tests build a PipeWire client of their own.
pkg_check_modules(PIPEWIRE REQUIRED IMPORTED_TARGET GLOBAL libpipewire-0.3)
# PipeWire's headers are C with GNU extensions; as system headers they keep
# the strict warnings on for our own code.
get_target_property(_pipewire_includes PkgConfig::PIPEWIRE INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(PkgConfig::PIPEWIRE PROPERTIES
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_pipewire_includes}")

# The control commands of a running board; settings files as the program
# reads and writes them (Qt Core only).
add_library(board_control STATIC
  board/board_control.cpp board/board_control.h
  board/board_control_client.cpp board/board_control_client.h)
target_link_libraries(board_control PUBLIC board_core settings_format)
zv_strict(board_control)

add_executable(zirovivizur-dsp board_main.cpp pipewire_sink.cpp pipewire_sink.h)
target_link_libraries(zirovivizur-dsp PRIVATE board_control board_core dspsim_engine
                      PkgConfig::PIPEWIRE)
target_compile_definitions(zirovivizur-dsp PRIVATE ZV_VERSION="${PROJECT_VERSION}")
zv_strict(zirovivizur-dsp)
install(TARGETS zirovivizur-dsp RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
