# Shared by scripts/run and scripts/test: installs the Debian packages that
# Frameloom needs when any of them is missing.

frameloom_install_packages() {
    local missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The Noto fonts and Symbola draw burned-in file names in the scripts and
# symbols that the overlay's DejaVu Sans Mono lacks (about 134 MiB installed,
# most of it the CJK fonts; see the README).
FRAMELOOM_BUILD_PACKAGES=(build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
                          ffmpeg fonts-dejavu-core qt6-qpa-plugins libfreetype-dev libfontconfig-dev libfribidi-dev
                          fonts-noto-core fonts-noto-cjk fonts-symbola qt6-xdgdesktopportal-platformtheme)

# frameloom_build <source folder> <build folder> [cmake options...]
frameloom_build() {
    local top=$1
    local build=$2
    shift 2
    cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$build" --parallel "$(nproc)"
}
