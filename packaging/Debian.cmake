# cpack -G DEB: two packages of what the build installs under /usr, their
# dependencies worked out from the binaries (dpkg-shlibdeps).
# - frameloom-cli_<version>_<arch>.deb: the command-line program, its manual
#   page and the resource folder of links to the system's ffmpeg, ffprobe and
#   overlay font; it also needs ffmpeg and fonts-dejavu-core, and no widget,
#   display or session-bus library, so it suits render nodes.
# - frameloom_<version>_<arch>.deb: the window, its manual page, desktop
#   entry, icon and AppStream metadata; it depends on frameloom-cli of the same
#   version for the resource folder both programs use.
set(FRAMELOOM_MAINTAINER "tovarin <frameloom@tovarin.example.com>" CACHE STRING "The Debian package's maintainer")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME frameloom)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR tovarin)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small proxies of camera footage with the timecode burned in")
set(CPACK_PACKAGE_DESCRIPTION
    "Frameloom turns large camera video files into small H.264 proxy copies for\n"
    "upload to transcription services. Each proxy carries the file name, the\n"
    "running source timecode, the time elapsed in the clip and the file date\n"
    "burned into its picture, so edits made on a transcript can be matched back\n"
    "to the original footage.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${FRAMELOOM_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${FRAMELOOM_MAKER_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli desktop)
set(CPACK_DEBIAN_CLI_PACKAGE_NAME frameloom-cli)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME frameloom)
set(CPACK_DEBIAN_CLI_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_DESKTOP_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "ffmpeg, fonts-dejavu-core")
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "frameloom-cli (= ${PROJECT_VERSION})")
# Below the synopsis both share.
string(CONCAT CPACK_DEBIAN_CLI_DESCRIPTION
    "frameloom-cli makes the same proxies as the Frameloom window from a\n"
    "terminal, a script or a render farm, without a display or a session bus.")
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")

include(CPack)
