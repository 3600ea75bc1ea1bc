#!/usr/bin/env bash
# Installs what building and testing VEMO need beyond the machine's image. As
# root it installs the missing Debian packages; otherwise it lists them. Only
# missing build packages stop the build: without a test tool its tests skip.
set -eu
build_packages=(cmake make g++ libgtest-dev zlib1g-dev libpng-dev nlohmann-json3-dev)
test_packages=(fuse-emulator-utils zmakebas libdsk-utils valgrind mandoc python3 jq)

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

command -v dpkg-query > /dev/null || exit 0   # not Debian: nothing we can check
mapfile -t missing < <(missing_of "${build_packages[@]}" "${test_packages[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ] && command -v apt-get > /dev/null; then
  echo "setup: installing ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" > /dev/null
  exit 0
fi
mapfile -t missing_build < <(missing_of "${build_packages[@]}")
echo "setup: missing Debian packages: ${missing[*]} (install them as root: apt-get install ...)" >&2
[ ${#missing_build[@]} -eq 0 ] || exit 1
