# The Debian package (scripts/package): the programs in bin/, the shipped data in share/velkchat/ (an installed
# copy seeds each user's folder from it), the sample plugins in lib/velkchat/Plugins/, and what a desktop
# expects of a program: menu entry, icons, AppStream metadata, man pages, changelog and copyright.
# The two relative paths are the ones ProgramFolder looks for beside an installed bin/.

set(VELK_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VELK_PACKAGE_ID org.velkchat.VelkChat)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS velkchat velkchat-cli velknetbrowse RUNTIME DESTINATION bin)
# dlopen needs no execute bit, and a library outside the linker's path has no business carrying one.
install(TARGETS ping eventlog LIBRARY DESTINATION lib/velkchat/Plugins
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION share/velkchat PATTERN ".keep" EXCLUDE)
install(FILES ${VELK_PACKAGING_DIR}/${VELK_PACKAGE_ID}.desktop DESTINATION share/applications)
install(FILES ${VELK_PACKAGING_DIR}/${VELK_PACKAGE_ID}.metainfo.xml DESTINATION share/metainfo)
install(DIRECTORY ${VELK_PACKAGING_DIR}/icons/hicolor DESTINATION share/icons)
install(FILES ${VELK_PACKAGING_DIR}/copyright DESTINATION share/doc/velkchat)
install(FILES ${VELK_PACKAGING_DIR}/lintian-overrides DESTINATION share/lintian/overrides RENAME velkchat)

# Man pages and the changelog go compressed, without a time stamp so that rebuilds give the same bytes.
set(VELK_COMPRESSED_DOCS)
foreach(source man/velkchat.1 man/velkchat-cli.1 man/velknetbrowse.1 changelog)
    get_filename_component(name ${source} NAME)
    if(name STREQUAL "changelog")
        set(name changelog.Debian)
    endif()
    set(output ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
        COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" _ ${VELK_PACKAGING_DIR}/${source} ${output}
        DEPENDS ${VELK_PACKAGING_DIR}/${source} VERBATIM)
    list(APPEND VELK_COMPRESSED_DOCS ${output})
endforeach()
add_custom_target(velk_package_docs ALL DEPENDS ${VELK_COMPRESSED_DOCS})
install(FILES ${CMAKE_BINARY_DIR}/packaging/velkchat.1.gz ${CMAKE_BINARY_DIR}/packaging/velkchat-cli.1.gz
              ${CMAKE_BINARY_DIR}/packaging/velknetbrowse.1.gz
        DESTINATION share/man/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION share/doc/velkchat)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkchat)
set(CPACK_PACKAGE_VENDOR "VelkChat maintainers")
set(CPACK_PACKAGE_CONTACT "VelkChat maintainers <maintainers@users.noreply.c-seed-bcc751ff.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "serverless chat for the local network")
# Lines stay under 80 characters: the control file shows them as they are.
set(CPACK_PACKAGE_DESCRIPTION [[
VelkChat is a chat client for a local network that needs no server: every
running copy is a peer. Peers find each other with small sealed UDP
datagrams (broadcast or multicast) and keep their own user list.

It offers chat pages and channels, private messages with delivery
confirmation, a message board, files offered to everybody, a group or one
user, pop-up messages to and from Windows Messenger, a view of the network
neighbourhood and plugins written in C.

This package holds the desktop program, velkchat-cli (a terminal peer for
scripts, bots and machines without a display) and the sample plugins.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velkchat.example/")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Links and shares open with xdg-open; ping, gio (mounting shares) and Avahi serve the network page.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "iputils-ping, libglib2.0-bin, gvfs-backends, avahi-daemon")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The package goes beside the build tree's programs, not into the build tree's root.
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
