# The board service zirovivizur-dsp: the DSP behind a local socket, with its
# state kept across restarts.
add_library(board_core STATIC
  board_server.cpp board_server.h
  board_state_file.cpp board_state_file.h)
target_link_libraries(board_core PUBLIC dspsim_core)
zv_strict(board_core)
