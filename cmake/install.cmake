# What `cmake --install` puts under the prefix besides the drawing package
# (drawing_package.cmake). The host build: the program and the examples in
# bin/, the cartridge images and the web pages its cross builds made in
# share/dsspin/ and share/dsspin/web/ (with bin/dsspin-serve-web to serve
# them), the README, docs/ and the licence, the manual page and a desktop
# menu entry with its icon. The DS build: its cartridge images.
include(GNUInstallDirs)
set(DSSPIN_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/dsspin)

# dsspin_install_images(DIR): every cartridge image of the program that a DS
# build made anywhere under DIR (dsspin.nds and the dsspin-NAME.nds of the
# other programs; not the emulator tests' probe), into share/dsspin/. The
# images are looked for when installing, so a program added to the DS build
# needs no line here.
function(dsspin_install_images dir)
  install(CODE "
    file(GLOB_RECURSE images \"${dir}/dsspin*.nds\")
    if(NOT EXISTS \"${dir}/dsspin.nds\")
      message(FATAL_ERROR \"${dir}/dsspin.nds is missing: build before installing\")
    endif()
    file(INSTALL \${images} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${DSSPIN_INSTALL_DATADIR}\")")
endfunction()

if(DSSPIN_ON_DS)
  dsspin_install_images(${CMAKE_BINARY_DIR})
  return()
elseif(DSSPIN_IN_BROWSER)
  return()
endif()

# The examples install themselves (examples/CMakeLists.txt).
install(TARGETS dsspin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(DSSPIN_ROM)
  get_filename_component(_dsspin_nds_dir ${DSSPIN_ROM} DIRECTORY)
  dsspin_install_images(${_dsspin_nds_dir})
endif()
# Every page at the top of the web build, with its script and WebAssembly.
if(DSSPIN_WEB_SITE)
  install(CODE "
    if(NOT EXISTS \"${DSSPIN_WEB_SITE}/index.html\")
      message(FATAL_ERROR \"${DSSPIN_WEB_SITE}/index.html is missing: build before installing\")
    endif()
    file(GLOB files \"${DSSPIN_WEB_SITE}/*.html\" \"${DSSPIN_WEB_SITE}/*.js\"
                    \"${DSSPIN_WEB_SITE}/*.wasm\" \"${DSSPIN_WEB_SITE}/*.css\")
    file(INSTALL \${files} DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${DSSPIN_INSTALL_DATADIR}/web\")")
  # Their server, so the installed tree serves its own pages: the script and
  # the module it imports in share/dsspin/, where it finds the pages (web/),
  # and bin/dsspin-serve-web, a link to it.
  install(PROGRAMS scripts/serve-web DESTINATION ${DSSPIN_INSTALL_DATADIR})
  install(FILES scripts/shown_text.py DESTINATION ${DSSPIN_INSTALL_DATADIR})
  if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_DATADIR}")
    set(_dsspin_server ${CMAKE_INSTALL_FULL_DATADIR}/dsspin/serve-web)
  else()
    file(RELATIVE_PATH _dsspin_server /prefix/${CMAKE_INSTALL_BINDIR}
      /prefix/${DSSPIN_INSTALL_DATADIR}/serve-web)
  endif()
  file(CREATE_LINK ${_dsspin_server} ${CMAKE_BINARY_DIR}/dsspin-serve-web SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/dsspin-serve-web DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The README and the documents in docs/ with the pictures they show, at the
# same places beside them.
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB _dsspin_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${_dsspin_docs} docs/demo.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
install(FILES data/icon.png DESTINATION ${CMAKE_INSTALL_DOCDIR}/data)
# What they link to: the examples' page with its sources and pictures, the
# tests' and the benchmarks' pages (with the benchmarks' notes).
install(FILES examples/README.md examples/blanks.cpp examples/lines.cpp examples/balls.cpp
  examples/blanks.png examples/lines.png examples/balls.png
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES tests/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}/tests)
file(GLOB _dsspin_bench_docs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.md)
install(FILES ${_dsspin_bench_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR}/bench)

# The manual page, written from the program's own --help and --version.
set(_dsspin_man ${CMAKE_BINARY_DIR}/dsspin.1)
add_custom_command(OUTPUT ${_dsspin_man}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:dsspin> -DOUTPUT=${_dsspin_man}
          -DSUMMARY=${PROJECT_DESCRIPTION} -DDOCDIR=${CMAKE_INSTALL_DOCDIR}
          -P ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
  DEPENDS dsspin ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake
  COMMENT "Writing the manual page dsspin.1"
  VERBATIM)
add_custom_target(dsspin_man ALL DEPENDS ${_dsspin_man})
install(FILES ${_dsspin_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The desktop menu's entry, with the cartridge's icon as the program's.
install(FILES data/dsspin.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/icon.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
  RENAME dsspin.png)
