#!/bin/bash
# Checks every #include "folder/file.h" of src/ against the README's "May include" table: a file
# in src/FOLDER may include its own folder and what FOLDER's row allows, nothing else.
#   check-includes.sh [ROOT]     ROOT holds README.md and src/ (the repository by default)
# The table's third column lists folder names and single headers (`folder/file.h`), separated by
# commas; "nothing of ours" allows none; "everything" allows all; words in parentheses explain and
# are not read. Prints each include the table does not allow and exits 1 when there is one.
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

declare -A allowed
while IFS='|' read -r _ folder _ may _; do
  folder=$(echo "$folder" | tr -d '` ')
  folder=${folder#src/}
  [[ -z "$folder" ]] && continue
  may=$(echo "$may" | sed -e 's/([^)]*)//g' -e 's/`//g')
  allowed[$folder]=","
  case "$may" in
    *"nothing of ours"*) ;;
    *everything*) allowed[$folder]="*" ;;
    *)
      IFS=',' read -ra items <<<"$may"
      for item in "${items[@]}"; do
        item=$(echo "$item" | tr -d ' ')
        [[ -n "$item" ]] && allowed[$folder]+="$item,"
      done
      ;;
  esac
done < <(sed -n '/^| Folder | What lives there | May include |$/,/^$/p' README.md | tail -n +3)

if [[ ${#allowed[@]} -eq 0 ]]; then
  echo "check-includes: no \"May include\" table in $root/README.md" >&2
  exit 2
fi

status=0
while IFS= read -r -d '' file; do
  relative=${file#src/}
  if [[ "$relative" == */* ]]; then folder=${relative%%/*}; else folder=$relative; fi
  if [[ -z "${allowed[$folder]+set}" ]]; then
    echo "$file: the folder \"$folder\" has no row in README's \"May include\" table"
    status=1
    continue
  fi
  rules=${allowed[$folder]}
  [[ "$rules" == "*" ]] && continue
  while IFS=: read -r line header; do
    [[ -f "src/$header" ]] || continue
    target=${header%%/*}
    [[ "$target" == "$folder" ]] && continue
    if [[ "$rules" == *",$target,"* || "$rules" == *",$header,"* ]]; then continue; fi
    echo "$file:$line: includes \"$header\", which \"$folder\" may not include"
    status=1
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]*/[^"]*"' "$file" |
    sed -E 's/^([0-9]+):.*"([^"]+)".*/\1:\2/')
done < <(find src -name '*.h' -o -name '*.cpp' -print0 | sort -z)

if [[ $status -eq 0 ]]; then echo "check-includes: every include of src/ is one the README allows"; fi
exit $status
