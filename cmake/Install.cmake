# What `cmake --install` puts where, and the Debian package made from it: the programs, their
# manual pages, the desktop entry, the marker icons and the documents.
include(GNUInstallDirs)

set(KARVELLON_PROGRAMS karvellon-capture karvellon-draw)
if(TARGET karvellon)
  list(APPEND KARVELLON_PROGRAMS karvellon)
endif()
install(TARGETS ${KARVELLON_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The video module goes where the recorder looks for it: lib/karvellon/modules/ beside its
# bin/. A folder below lib/karvellon, since CPack has the package run ldconfig for any shared
# object right in a lib/ folder or one below, which the system's trigger does already.
install(TARGETS karvellon-video LIBRARY DESTINATION lib/karvellon/modules)

# Manual pages, compressed as Debian keeps them (-n: no name or time stamp in the file).
foreach(page ${KARVELLON_PROGRAMS})
  set(source ${CMAKE_SOURCE_DIR}/docs/man/${page}.1)
  set(packed ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${source} > ${packed}
    DEPENDS ${source})
  list(APPEND KARVELLON_MAN_PAGES ${packed})
endforeach()
# Debian's packages carry their history as changelog.gz (changelog.Debian.gz is for packages
# made from another project's release, which this is not).
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(karvellon-man-pages ALL
  DEPENDS ${KARVELLON_MAN_PAGES} ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${KARVELLON_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The marker, drawn by the macro language at each icon size.
add_executable(karvellon-icon tools/icon/karvellon_icon.cpp)
target_link_libraries(karvellon-icon PRIVATE karvellon_title karvellon_record)
foreach(size 32 48 64 128 256)
  set(folder ${CMAKE_BINARY_DIR}/icons/${size}x${size})
  add_custom_command(OUTPUT ${folder}/karvellon.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND karvellon-icon ${size} ${folder}/karvellon.png
    DEPENDS karvellon-icon VERBATIM)
  list(APPEND KARVELLON_ICONS ${folder}/karvellon.png)
  if(TARGET karvellon)
    install(FILES ${folder}/karvellon.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endif()
endforeach()
add_custom_target(karvellon-icons ALL DEPENDS ${KARVELLON_ICONS})

# The menu entry (and its icons) start the window program, so they come with it.
if(TARGET karvellon)
  install(FILES packaging/karvellon.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()

# Files that name installed paths are made when the prefix is known, at install time (CPack
# installs with DESTDIR, so the prefix is /usr there too): the kiosk's systemd unit, which
# starts the window program through xinit, and the studio's menu entry, which opens the web
# pages' draw.html. Each lies under the prefix; systemd, xscreensaver and the menus find
# them there when the prefix is /usr.
set(KARVELLON_WEB_PAGES ${CMAKE_SOURCE_DIR}/build/web CACHE PATH
  "The web pages to install (make web builds them); left out while they are not built")
set(made ${CMAKE_BINARY_DIR}/installed)
if(TARGET karvellon)
  install(CODE "
    set(KARVELLON_BIN \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    configure_file(${CMAKE_SOURCE_DIR}/packaging/karvellon-kiosk.service.in
      ${made}/karvellon-kiosk.service @ONLY)
    file(INSTALL ${made}/karvellon-kiosk.service
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    # The screen saver's program where xscreensaver looks for its hacks: the window program.
    set(hacks \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/libexec/xscreensaver\")
    file(MAKE_DIRECTORY \"\${hacks}\")
    file(CREATE_LINK ../../${CMAKE_INSTALL_BINDIR}/karvellon \"\${hacks}/karvellon\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_PREFIX}/libexec/xscreensaver/karvellon\")
  ")
  install(FILES packaging/karvellon.sysusers DESTINATION lib/sysusers.d RENAME karvellon.conf)
  install(FILES packaging/karvellon.xscreensaver.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config RENAME karvellon.xml)
endif()
install(CODE "
  set(pages ${KARVELLON_WEB_PAGES})
  if(EXISTS \${pages}/draw.html AND EXISTS \${pages}/index.html)
    set(KARVELLON_WEB \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/karvellon/web\")
    file(INSTALL \${pages}/ DESTINATION \"\${KARVELLON_WEB}\")
    configure_file(${CMAKE_SOURCE_DIR}/packaging/karvellon-studio.desktop.in
      ${made}/karvellon-studio.desktop @ONLY)
    file(INSTALL ${made}/karvellon-studio.desktop
      DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
  else()
    message(STATUS \"Web pages left out: \${pages} holds none (make web builds them)\")
  endif()
")
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME karvellon)
install(FILES README.md CONTRIBUTING.md tools/font/LICENSE-terminus.txt ${CMAKE_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Who holds what and under which licence, in Debian's machine-readable form, made from LICENSE
# and the font's licence as they stand.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/copyright
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUTPUT=${CMAKE_BINARY_DIR}/copyright
    "-DCONTACT=${KARVELLON_MAINTAINER}" -P ${CMAKE_SOURCE_DIR}/cmake/copyright.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/tools/font/LICENSE-terminus.txt
    ${CMAKE_SOURCE_DIR}/cmake/copyright.cmake
  VERBATIM)
add_custom_target(karvellon-copyright ALL DEPENDS ${CMAKE_BINARY_DIR}/copyright)
install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The software centres' entry for the window program: its release as the changelog's last one.
# The id is reverse-DNS in form, its first part the project's own name and no domain: the
# project has no web address of its own, so none is claimed, and the entry has no homepage
# and no screenshot (a screenshot must be a web address).
set(KARVELLON_APP_ID karvellon.boardgame.titlescreen)
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " found "${trailer}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months "${CMAKE_MATCH_2}" month)
math(EXPR month "${month} + 1")
math(EXPR day "${CMAKE_MATCH_1}")
string(LENGTH "${month}" digits)
if(digits EQUAL 1)
  set(month "0${month}")
endif()
string(LENGTH "${day}" digits)
if(digits EQUAL 1)
  set(day "0${day}")
endif()
set(KARVELLON_RELEASE_DATE "${CMAKE_MATCH_3}-${month}-${day}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
configure_file(packaging/karvellon.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/${KARVELLON_APP_ID}.metainfo.xml @ONLY)
if(TARGET karvellon)
  install(FILES ${CMAKE_BINARY_DIR}/${KARVELLON_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.gif" PATTERN "man" EXCLUDE)

# make package: a Debian package, its dependencies worked out from the binaries.
set(KARVELLON_MAINTAINER "KARVELLON developers <karvellon@example.org>"
  CACHE STRING "The Debian package's Maintainer field")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvellon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated title screen of the KARVELLON board game")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A 640 x 480, 16-colour board draws itself, then a marker tours its 24\n"
  "stations while a counter climbs and a tone rises. karvellon shows it in a\n"
  "window or full screen with sound, also as a screen saver or as a kiosk\n"
  "that starts the show again and again (a systemd unit, not enabled);\n"
  "karvellon-capture records it headless as pictures, an animated GIF, a WAV\n"
  "file, a video (MP4, WebM or Matroska) and a trace; karvellon-draw runs\n"
  "strings of its graphics macro language. The show and a macro studio also\n"
  "come as web pages that run in a browser.")
# Not "games": Debian keeps those in /usr/games, and these programs go in bin.
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KARVELLON_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The studio's menu entry opens the web page with xdg-open. The kiosk needs xinit and an X
# server (xserver-xorg: the metapackage xorg brings a desktop's worth besides), the screen
# saver xscreensaver.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xinit, xserver-xorg, xscreensaver")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Installed as `make install` installs: the prefix is /usr, the staging folder DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
