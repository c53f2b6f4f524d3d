#!/usr/bin/env bash
# CTest's emulator for the cross-built tests: runs one test executable under Wine.
# Wine hands no QT_* variable to a Windows program unless it is spelled WINEQT_*, and
# its console does not carry QtTest's output, which therefore goes through a file.
set -uo pipefail
exe="$1"
shift
while IFS='=' read -r name _; do
  case "$name" in QT_*) export "WINE$name=${!name}" ;; esac
done < <(env)
log="$(mktemp "${TMPDIR:-/tmp}/wine-test.XXXXXX")"
# On CTest's timeout, what the test wrote so far shows where it stopped.
trap 'kill "$pid" 2>/dev/null; cat "$log"; rm -f "$log"; exit 124' TERM INT
/usr/lib/wine/wine64 "$exe" "$@" -o "Z:${log//\//\\},txt" </dev/null &
pid=$!
wait "$pid"
rc=$?
cat "$log"
rm -f "$log"
exit $rc
