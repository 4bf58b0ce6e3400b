# Lays out the Windows program's folder from build folder $1 into folder $2,
# as the installer and the zip hold it (the install rules of packaging/windows).
lay_out_program_folder() {
  cmake --install "$1" --prefix "$2" >/dev/null
}
