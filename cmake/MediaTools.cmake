# The program runs ffmpeg, ffprobe and the overlay font from its own resource
# folder, <prefix>/libexec/frameloom. The build tree has the same layout as an
# installed tree, so the built program runs in place.
find_program(FRAMELOOM_FFMPEG ffmpeg)
find_program(FRAMELOOM_FFPROBE ffprobe)
if(NOT FRAMELOOM_FFMPEG OR NOT FRAMELOOM_FFPROBE)
    message(FATAL_ERROR "Frameloom needs the ffmpeg and ffprobe programs (Debian package 'ffmpeg'); "
                        "ffmpeg: '${FRAMELOOM_FFMPEG}', ffprobe: '${FRAMELOOM_FFPROBE}'.")
endif()

find_file(FRAMELOOM_OVERLAY_FONT DejaVuSansMono.ttf
          PATHS /usr/share/fonts/truetype/dejavu /usr/share/fonts/TTF /usr/share/fonts
          NO_DEFAULT_PATH)
if(NOT FRAMELOOM_OVERLAY_FONT)
    message(FATAL_ERROR "Frameloom needs the DejaVu Sans Mono font file (Debian package 'fonts-dejavu-core').")
endif()

set(FRAMELOOM_RESOURCE_SUBDIR "${CMAKE_INSTALL_LIBEXECDIR}/frameloom")
set(FRAMELOOM_BUILD_RESOURCE_DIR "${CMAKE_BINARY_DIR}/${FRAMELOOM_RESOURCE_SUBDIR}")
# Where the programs look for it, from the folder they run from.
file(RELATIVE_PATH FRAMELOOM_RESOURCE_FROM_BINDIR "/${CMAKE_INSTALL_BINDIR}" "/${FRAMELOOM_RESOURCE_SUBDIR}")

file(MAKE_DIRECTORY "${FRAMELOOM_BUILD_RESOURCE_DIR}")
file(CREATE_LINK "${FRAMELOOM_FFMPEG}" "${FRAMELOOM_BUILD_RESOURCE_DIR}/ffmpeg" SYMBOLIC)
file(CREATE_LINK "${FRAMELOOM_FFPROBE}" "${FRAMELOOM_BUILD_RESOURCE_DIR}/ffprobe" SYMBOLIC)
configure_file("${FRAMELOOM_OVERLAY_FONT}" "${FRAMELOOM_BUILD_RESOURCE_DIR}/DejaVuSansMono.ttf" COPYONLY)

# Installed as links too: the tools and the font stay those of the system's
# packages (ffmpeg, fonts-dejavu-core), which the command-line package (that
# both programs share) depends on. The links are relative, from the folder
# they are installed in, so that they hold in a tree mounted or copied
# elsewhere (a chroot, a container's root) as Debian asks.
install(CODE "
    set(folder \"\${CMAKE_INSTALL_PREFIX}/${FRAMELOOM_RESOURCE_SUBDIR}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${folder}\")
    foreach(target_name \"${FRAMELOOM_FFMPEG};ffmpeg\" \"${FRAMELOOM_FFPROBE};ffprobe\"
                        \"${FRAMELOOM_OVERLAY_FONT};DejaVuSansMono.ttf\")
        list(GET target_name 0 target)
        list(GET target_name 1 name)
        file(RELATIVE_PATH relative \"\${folder}\" \"\${target}\")
        file(CREATE_LINK \"\${relative}\" \"\$ENV{DESTDIR}\${folder}/\${name}\" SYMBOLIC)
    endforeach()
" COMPONENT cli)
