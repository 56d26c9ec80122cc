# Checks the includes of every source in SOURCE_DIR, a tree laid out as src/
# is, for what no include root can stop:
# - a path through "." or "..": from the including file's own folder, or
#   through a root's links, it reaches every folder of the tree;
# - a desktop part (DESKTOP_PARTS, the regular expression that cuts them off)
#   included by a core file (engine, media and the rest of platform), which
#   finds it beside itself in platform/;
# - a header of Qt's graphical or session-bus modules by its module path
#   (<QtWidgets/QWidget>) in a core or cli file, which the Qt include root
#   lets through.
# Usage: cmake -DSOURCE_DIR=<folder> -DDESKTOP_PARTS=<regex> -P check_includes.cmake
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
if(NOT sources)
    message(FATAL_ERROR "No sources in ${SOURCE_DIR}")
endif()
list(SORT sources)

set(refused "")
foreach(source ${sources})
    string(REGEX MATCH "^[^/]+" layer "${source}")
    get_filename_component(folder "${source}" DIRECTORY)
    set(core FALSE)
    if(layer MATCHES "^(engine|media|platform)$" AND NOT source MATCHES "${DESKTOP_PARTS}")
        set(core TRUE)
    endif()
    file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
        # A name without a folder is found beside the including file.
        set(found "${included}")
        if(NOT included MATCHES "/")
            set(found "${folder}/${included}")
        endif()
        if(included MATCHES "(^|/)\\.\\.?/")
            list(APPEND refused "${source}: ${line}: a relative path")
        elseif(core AND found MATCHES "${DESKTOP_PARTS}")
            list(APPEND refused "${source}: ${line}: a desktop part in the core")
        elseif((core OR layer STREQUAL "cli") AND included MATCHES "^Qt(Gui|Widgets|Svg|DBus)/")
            list(APPEND refused "${source}: ${line}: a graphical or session-bus Qt module below the window's layers")
        endif()
    endforeach()
endforeach()

# One line each, as written: an error message would be reflowed.
foreach(line ${refused})
    message(NOTICE "${line}")
endforeach()
if(refused)
    message(FATAL_ERROR "Includes that break the layering")
endif()
