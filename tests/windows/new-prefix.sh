#!/usr/bin/env bash
# Makes a Wine prefix of its own for one test run, in well under a second: a copy of
# the prepared template's registry and small folders, with the large, read-only
# C:\windows shared through a link. Each prefix has its own wineserver, so it is a
# logon session of its own, just as each test home is on Linux.
#
# Usage: new-prefix.sh <template> <prefix> [profile folder]
# With a profile folder, the Windows user's profile (USERPROFILE, with AppData\Local,
# AppData\Roaming, Documents, Desktop and Temp) lives there instead of in the prefix.
set -euo pipefail
template=$(realpath "${1:?template}")
prefix=$(realpath -m "${2:?prefix}")
profile=${3:-}
user=$(id -un)

mkdir -p "$prefix/drive_c/users"
cp -a "$template/.update-timestamp" "$template"/*.reg "$template/dosdevices" "$prefix/"
for folder in "Program Files" "Program Files (x86)" ProgramData; do
  cp -a "$template/drive_c/$folder" "$prefix/drive_c/"
done
cp -a "$template/drive_c/users/Public" "$prefix/drive_c/users/"
if [[ -n $profile ]]; then
  mkdir -p "$profile"
  cp -a "$template/drive_c/users/$user/." "$profile/"
  ln -s "$(realpath "$profile")" "$prefix/drive_c/users/$user"
else
  cp -a "$template/drive_c/users/$user" "$prefix/drive_c/users/"
fi
ln -s "$template/drive_c/windows" "$prefix/drive_c/windows"
