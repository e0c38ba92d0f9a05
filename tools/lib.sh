# Shared by tools/run and tools/test: the Debian packages the project needs, and an
# idempotent installer that asks apt-get only for what is missing.

ZW_BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev libpugixml-dev libbenchmark-dev fonts-dejavu-core)
ZW_TEST_PACKAGES=(xvfb xauth xdotool x11-utils clang libclang-rt-14-dev)

zw_install_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

zw_jobs() {
    nproc 2>/dev/null || echo 2
}
