#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running the reader
# need. Idempotent: packages already present are skipped, and apt is not
# touched at all when everything is there.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libqt6opengl6-dev libgl-dev libxkbcommon-dev libvulkan-dev qt6-qpa-plugins qt6-gtk-platformtheme
    # Qt's own dialogs and menus in the desktop's language
    qt6-translations-l10n
    fonts-noto-cjk fonts-wqy-microhei
    xvfb xauth xdg-utils
    clang-14 libclang-rt-14-dev
    # typing Chinese: the Qt 6 front end of the input method Chinese desktops use
    fcitx5-frontend-qt6
    # the screen reader's view: the accessibility bus and the walk that tests it
    at-spi2-core dbus-daemon python3-pyatspi gir1.2-atspi-2.0 python3-gi
    # the Debian package and its checks
    dpkg-dev appstream desktop-file-utils
    # chmlib, to read the sample book's help file back in the tests (its compiler, chmcmd from
    # fp-utils, is needed only to rebuild the committed file: sample/book/tools/help)
    libchm-bin
    # printing: the print system, a PDF queue for the tests, and poppler to read what it wrote
    cups printer-driver-cups-pdf poppler-utils libcups2-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all packages present"
    exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
