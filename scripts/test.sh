#!/usr/bin/env bash
# Installs what is needed, checks the formatting and who includes whom, builds with warnings as errors and
# runs every test; runs clang-tidy over the core library; checks that every source of a
# Windows build compiles for Windows, and where a Windows toolchain is at hand builds for
# Windows and runs the tests and the installer under Wine (scripts/test-windows.sh);
# makes the Debian package of that build and checks it (lint, install, start, remove);
# then runs the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and each parser's fuzzing harness for a short while in that build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

status=0
run_suite() {
    local folder=$1
    shift
    echo "== build $folder"
    scripts/build.sh "$folder" -DZUVO_WERROR=ON "$@"
    echo "== tests in $folder"
    (cd "$folder" && ctest --output-on-failure --timeout 600 -j2) || status=1
}

echo "== formatting"
scripts/format.sh --check || status=1
echo "== who includes whom"
scripts/check-includes.sh || status=1
run_suite build/release
echo "== clang-tidy over the core library"
scripts/tidy.sh build/release || status=1
echo "== Windows compile check"
scripts/check-windows.sh || status=1
# The real Windows build with its tests and installer under Wine, where a toolchain
# of scripts/windows-toolchain.sh is at hand: named by ZUVO_WINDOWS_TOOLCHAIN, or
# packed beside the repository.
windows_toolchain=${ZUVO_WINDOWS_TOOLCHAIN:-}
if { [ -n "$windows_toolchain" ] && [ -f "$windows_toolchain/stamps/qtbase" ]; } ||
    ls ../shared/windows-toolchain/*.tar.zst >/dev/null 2>&1; then
    echo "== Windows build, tests and installer under Wine"
    scripts/test-windows.sh || status=1
else
    echo "== Windows run skipped: no Windows toolchain named by ZUVO_WINDOWS_TOOLCHAIN nor packed in ../shared/windows-toolchain/ (scripts/windows-toolchain.sh makes one)"
fi
echo "== Debian package from build/release: lint, install, start, remove"
(rm -rf build/package && scripts/package.sh build/package build/release && scripts/check-package.sh build/package/*.deb) || status=1
run_suite build/sanitize -DZUVO_SANITIZE=ON -DZUVO_BUILD_FUZZERS=ON
echo "== fuzzing, 10 seconds per parser"
scripts/fuzz.sh build/sanitize 10 || status=1
exit $status
