#!/usr/bin/env bash
# Installs the Debian 12 packages that Kelmor builds and tests with, only those missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  # the build links with lld when it is installed: much faster on large sanitizer programs
  lld
  qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-svg-dev qt6-l10n-tools
  # Qt's own texts (standard buttons, the file dialog, text fields' menus) in Russian
  qt6-translations-l10n
  libqt6svg6 qt6-qpa-plugins
  qcoro-qt6-dev libsqlite3-dev sqlite3 nlohmann-json3-dev libquazip1-qt6-dev
  qtkeychain-qt6-dev libqrcodegencpp-dev
  # the workbook reader parses sheets with expat: a 100,000-row sheet reads in about half the
  # processor time QXmlStreamReader took
  libexpat1-dev
  libgl-dev fonts-dejavu-core
  poppler-utils zbar-tools
  python3-openpyxl libreoffice-calc-nogui unzip
  # bench_backup times a backup against "zip -r" of the same folders
  zip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
