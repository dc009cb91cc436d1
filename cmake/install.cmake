# Install rules: the program, its manual page, desktop entry, icons, MIME
# additions and AppStream metadata, in the places the freedesktop.org
# standards name.

include(GNUInstallDirs)

set(OSTREL_DATA_DIR ${CMAKE_CURRENT_LIST_DIR}/../data)
set(OSTREL_ICON_DIR ${CMAKE_CURRENT_LIST_DIR}/../src/resources/icons)
set(OSTREL_HICOLOR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

install(TARGETS ostrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../doc/ostrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${OSTREL_DATA_DIR}/ostrel.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${OSTREL_DATA_DIR}/ostrel-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
  RENAME ostrel.xml)
install(FILES ${OSTREL_DATA_DIR}/org.ostrel.Ostrel.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The file managers' context menus: Dolphin's service menus, Nemo's actions
# and FileManager-Actions items for Nautilus and Caja. Each calls
# ostrel --extract-here or --compress.
install(FILES ${OSTREL_DATA_DIR}/kio/ostrel-extract.desktop ${OSTREL_DATA_DIR}/kio/ostrel-compress.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${OSTREL_DATA_DIR}/nemo/ostrel-extract-here.nemo_action
  ${OSTREL_DATA_DIR}/nemo/ostrel-compress.nemo_action
  DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
install(FILES ${OSTREL_DATA_DIR}/file-manager/ostrel-extract-here.desktop
  ${OSTREL_DATA_DIR}/file-manager/ostrel-compress.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/file-manager/actions)

# The program's own icons, and the larger ones drawn for the desktop only.
foreach(size 16 32 48)
  install(FILES ${OSTREL_ICON_DIR}/ostrel-${size}.png
    DESTINATION ${OSTREL_HICOLOR}/${size}x${size}/apps RENAME ostrel.png)
endforeach()
install(FILES ${OSTREL_ICON_DIR}/ostrel.png DESTINATION ${OSTREL_HICOLOR}/64x64/apps)
foreach(size 128 256)
  install(FILES ${OSTREL_DATA_DIR}/icons/ostrel-${size}.png
    DESTINATION ${OSTREL_HICOLOR}/${size}x${size}/apps RENAME ostrel.png)
endforeach()
install(FILES ${OSTREL_DATA_DIR}/icons/ostrel.svg DESTINATION ${OSTREL_HICOLOR}/scalable/apps)

# A direct install refreshes the desktop's caches; a staged one (DESTDIR, as
# packages are built) leaves that to the package's own scripts.
install(CODE [[
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    return()
  endif()
  find_program(OSTREL_UPDATE_MIME update-mime-database)
  if(OSTREL_UPDATE_MIME)
    execute_process(COMMAND ${OSTREL_UPDATE_MIME} "${CMAKE_INSTALL_PREFIX}/share/mime"
      OUTPUT_QUIET ERROR_QUIET)
  endif()
  find_program(OSTREL_UPDATE_DESKTOP update-desktop-database)
  if(OSTREL_UPDATE_DESKTOP)
    execute_process(COMMAND ${OSTREL_UPDATE_DESKTOP} -q "${CMAKE_INSTALL_PREFIX}/share/applications")
  endif()
]])
