# The Debian package: `cpack -G DEB` in a configured build folder, or the
# `package` target, makes build/pagina_VERSION-REVISION_ARCH.deb of
# everything `cmake --install` installs, in /usr. Its dependencies are
# those dpkg-shlibdeps finds in the programs; the files a Debian package
# carries besides (copyright, changelog, lintian overrides) and the
# compressed manual are put in by debian/prepare_package.cmake once the
# install is staged.
set(PAGINA_DEBIAN_REVISION 1)

# The changelog's latest entry must be this version: the package version
# has one source, project().
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog pagina_changelog_head LIMIT_COUNT 1)
set(pagina_changelog_wanted "pagina (${PROJECT_VERSION}-${PAGINA_DEBIAN_REVISION}) ")
string(FIND "${pagina_changelog_head}" "${pagina_changelog_wanted}" pagina_changelog_at)
if(NOT pagina_changelog_at EQUAL 0)
  message(FATAL_ERROR "packaging/debian/changelog starts with '${pagina_changelog_head}': its latest entry "
                      "must be for ${PROJECT_VERSION}-${PAGINA_DEBIAN_REVISION}, the version project() gives")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pagina)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pagina authors")
set(CPACK_PACKAGE_CONTACT "Pagina maintainers <pagina@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-contained document viewers for an 80x25 text screen")
set(CPACK_PACKAGE_DESCRIPTION
"Pagina makes document viewers: one small program carries one document
inside itself and shows it on an 80x25 colour text screen, where the
reader scrolls, pans, goes to a line, finds text, jumps to anchors and
prints the document.
.
pagina-build turns an author's text (code page 437 or UTF-8, with a small
colour and anchor markup) into a viewer for POSIX terminals, a DOS .COM
program, a Windows console program or one self-contained HTML page,
without a compiler: it fills a copy of a prebuilt viewer stub. It can
also show the document in the terminal at once and again on every save.
The package holds the builder, its stubs, the manual page, a bash
completion and a CMake package for projects that make viewers at build
time.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PAGINA_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# `cpack` in a configured build folder builds everything first (its
# preinstall step), so a folder only configured makes a whole package.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};Pagina;ALL;/")
set(PAGINA_DEBIAN_FILES ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian/prepare_package.cmake)
# The variables prepare_package.cmake reads, passed through CPackConfig.
set(CPACK_PAGINA_DEBIAN_FILES ${PAGINA_DEBIAN_FILES})
set(CPACK_PAGINA_MANUAL share/man/man1/pagina-build.1)
include(CPack)
