# cpack -G DEB: frameloom_<version>_<arch>.deb with everything the build
# installs under /usr (the program, its resource folder of links to the
# system's ffmpeg, ffprobe and overlay font, the desktop entry, the icon and
# the AppStream metadata), its dependencies worked out from the binaries
# (dpkg-shlibdeps) plus ffmpeg and fonts-dejavu-core.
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
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ffmpeg, fonts-dejavu-core")

include(CPack)
