# Writes the desktop entry at install time, so that its Exec line names the
# program where this install puts it (cmake --install --prefix included).
# Expects ENTRY_IN (the template), ENTRY_NAME and BINDIR / DATADIR as given
# to the install rules (relative to the prefix, or absolute).
foreach(dir BINDIR DATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(full_${dir} "${${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(PEMBERLOX_INSTALLED_PROGRAM "${full_BINDIR}/pemberlox")
set(target "$ENV{DESTDIR}${full_DATADIR}/applications/${ENTRY_NAME}")
message(STATUS "Installing: ${target}")
configure_file("${ENTRY_IN}" "${target}" @ONLY)
