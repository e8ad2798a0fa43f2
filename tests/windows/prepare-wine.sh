#!/usr/bin/env bash
# Creates the Wine prefix that every Windows test run starts from, once: the first
# `wineboot` takes long, so the prefix is kept in the build folder and reused.
#
# The user's profile folders that wineboot links to the Linux home (Desktop,
# Documents, ...) become plain folders, so no test writes into the real home.
# Usage: prepare-wine.sh <template folder>
set -euo pipefail
template=$(realpath -m "${1:?template folder}")
export WINEPREFIX=$template WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installers: the program needs neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

if [[ -f $template/.zk-ready ]]; then exit 0; fi
rm -rf "$template"
wineboot --init >/dev/null 2>&1
wineserver --wait
profile=$template/drive_c/users/$(id -un)
for link in "$profile"/*; do
  if [[ -L $link ]]; then
    rm "$link"
    mkdir "$link"
  fi
done
touch "$template/.zk-ready"
