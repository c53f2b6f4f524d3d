#!/usr/bin/env bash
# Checks that every DLL imported by the executables and DLLs of FOLDER is in the folder
# itself or is a Windows system DLL (found in the SYSTEM32 folder given).
#   scripts/windows-imports.sh FOLDER SYSTEM32
set -euo pipefail
folder="$1"
system32="$2"
shopt -s nocasematch
declare -A have
while IFS= read -r f; do have["${f,,}"]=1; done < <(find "$folder" -maxdepth 1 -iname '*.dll' -printf '%f\n')
declare -A system
while IFS= read -r f; do system["${f,,}"]=1; done < <(find "$system32" -maxdepth 1 -printf '%f\n')
bad=0
declare -A used
while IFS= read -r pe; do
  while read -r _ _ dll; do
    key="${dll,,}"
    if [ -n "${have[$key]:-}" ]; then
      continue
    elif [ -n "${system[$key]:-}" ] || [[ "$key" == api-ms-win-* ]]; then
      used["$key"]=1
    else
      echo "   ${pe#"$folder"/} imports $dll, which is neither in the folder nor a system DLL" >&2
      bad=1
    fi
  done < <(x86_64-w64-mingw32-objdump -p "$pe" | grep 'DLL Name:')
done < <(find "$folder" \( -iname '*.exe' -o -iname '*.dll' \) | sort)
echo "   system DLLs used: $(printf '%s\n' "${!used[@]}" | sort | tr '\n' ' ')"
exit $bad
