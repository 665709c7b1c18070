#!/bin/bash
# The include check catches a wrong include: a copy of src/ and README.md with one planted
# (the data-access layer including the window) must fail, naming the file and the header.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$root/src" "$root/README.md" "$copy/"
echo '#include "ui/main_form.h"' >>"$copy/src/dac/connection.cpp"
if output=$("$root/scripts/check-includes.sh" "$copy"); then
  echo "the planted include was not caught:" >&2
  echo "$output" >&2
  exit 1
fi
grep -q 'src/dac/connection.cpp:[0-9]*: includes "ui/main_form.h", which "dac" may not include' \
  <<<"$output" || { echo "unexpected report: $output" >&2; exit 1; }
echo "caught: $output"
