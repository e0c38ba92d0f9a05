# Shared by the scripts in tools/: the Debian 12 packages the project needs, and an
# idempotent installer that asks apt-get only for what is missing.

# Building and running the program.
ZW_BUILD_PACKAGES=(
    cmake ninja-build g++              # tool chain
    qt6-base-dev libpugixml-dev        # Qt 6 (with its X11 platform plugin), XML
    libxcb1-dev                        # the end-to-end harness (X windows, drops, pixels)
    fonts-dejavu-core                  # a minimal system has no font at all
    dpkg-dev file                      # the Debian package's dependencies (dpkg-shlibdeps)
)
# Running every test: an X server without a display, real key presses, the accessibility bus
# with its Python reader (dbus-run-session, at-spi-bus-launcher, pyatspi), and the clang build
# with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer (llvm-14 symbolises its
# reports).
# Also: the clipboard read from outside the program (xclip) and the checks of the desktop
# entry and the AppStream metadata; the Debian package's check (lintian) and its manual page (man-db), its MIME type
# (shared-mime-info), Qt's German dialogs (qt6-translations-l10n, and locales for the German
# locale), and the program on Wayland (weston, qt6-wayland, wl-clipboard).
ZW_TEST_PACKAGES=(xvfb xauth xdotool x11-utils dbus at-spi2-core python3-pyatspi
                  clang libclang-rt-14-dev llvm-14 xclip desktop-file-utils appstream
                  lintian shared-mime-info qt6-translations-l10n locales
                  weston qt6-wayland wl-clipboard man-db)
# Making the icon's PNG sizes from its SVG (tools/icons).
ZW_ICON_PACKAGES=(librsvg2-bin)
ZW_ICON_SIZES=(16 22 24 32 48 64 128 256)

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
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

zw_jobs() {
    nproc 2>/dev/null || echo 2
}

# The normal build in build/.
zw_configure() {
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
}
