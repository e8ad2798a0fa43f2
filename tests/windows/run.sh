#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: the unit tests through ctest (Wine is the
# cross build's emulator), then the black-box HTTP suite against the .exe.
# Expects `make windows` to have built build-windows/.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=build-windows
template=$build/wine-template

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
tests/windows/prepare-wine.sh "$template"

# The unit tests get a prefix of their own, removed afterwards.
scratch=$(mktemp -d /tmp/zk-wine-unit-XXXXXX)
cleanup() {
  WINEPREFIX=$scratch/prefix wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
tests/windows/new-prefix.sh "$template" "$scratch/prefix"
status=0
# A blocked test fails after twice the timeout the Makefile sets for Linux: every start
# of a program under Wine is three Wine processes.
timeout_ms=${TEST_TIMEOUT_MS:-1200000}
WINEPREFIX=$scratch/prefix ctest --preset windows --timeout $((2 * timeout_ms / 1000)) || status=1

# Each test home makes its own prefix from the template (tests/http/wine.mjs).
ZK_BIN=$build/Zarto-Kelpin-Pro.exe ZK_WINE_TEMPLATE=$PWD/$template \
  node --test --test-concurrency=1 --test-timeout=$((2 * timeout_ms)) tests/http/ || status=1
exit $status
