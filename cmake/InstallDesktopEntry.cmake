# Runs at install time (install(SCRIPT)), so that the desktop entry names the program where this
# install puts it, also with `cmake --install --prefix` and DESTDIR.
#   VUDAR_DESKTOP_TEMPLATE  the entry's template
#   VUDAR_PROGRAM_DIR       the program's folder below the prefix
set(VUDAR_INSTALLED_PROGRAM "${CMAKE_INSTALL_PREFIX}/${VUDAR_PROGRAM_DIR}/vudar")
# Quoting in Exec would need these escaped twice over; no sane prefix has them.
if(VUDAR_INSTALLED_PROGRAM MATCHES "[\"`$\\\\%\n]")
  message(FATAL_ERROR "The install prefix ${CMAKE_INSTALL_PREFIX} has characters a desktop entry cannot name")
endif()
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/vn.zoviri.desktop.desktop")
configure_file("${VUDAR_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
message(STATUS "Installing: ${entry}")
