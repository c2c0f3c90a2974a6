#!/usr/bin/env bash
# Keeps the layers running one way. Each folder may include its own headers and those of the
# layers below it, never those above:
#
#   app/  ->  plugins/  ->  picture/, render3d/  ->  core/  ->  platform/
#   tools/  ->  platform/ only (the content generators know nothing of the engine)
#
# picture/ and render3d/ stand side by side and do not include each other. Tests, benchmarks and
# fuzz targets may include anything. Prints every include that runs up and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

rank() {
  case $1 in
    app/*) echo 5 ;;
    plugins/*) echo 4 ;;
    picture/*|render3d/*) echo 3 ;;
    core/*) echo 2 ;;
    platform/*) echo 1 ;;
    *) echo 0 ;;
  esac
}

allowed() {  # file include
  local file=$1 include=$2
  case $file in
    tools/*) [[ $include == tools/* || $include == platform/* ]]; return ;;
  esac
  [[ $include == tools/* ]] && return 1  # the generators are programs of their own
  local from to
  from=$(rank "$file")
  to=$(rank "$include")
  [ "$to" -lt "$from" ] && return 0
  [ "$to" -gt "$from" ] && return 1
  [ "${file%%/*}" == "${include%%/*}" ]  # same rank: only within the same folder
}

bad=0
while IFS= read -r file; do
  while IFS= read -r include; do
    if ! allowed "$file" "$include"; then
      echo "$file includes $include"
      bad=1
    fi
  done < <(sed -nE 's/^#include "([^"]+)".*/\1/p' "$file")
done < <(git ls-files 'app/*' 'plugins/*' 'picture/*' 'render3d/*' 'core/*' 'platform/*' 'tools/*' | grep -E '\.(h|cpp)$')

if [ "$bad" -ne 0 ]; then
  echo "check-layers: includes above run up the layers" >&2
  exit 1
fi
echo "check-layers: every include runs down the layers"
