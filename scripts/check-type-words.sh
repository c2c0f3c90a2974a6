#!/usr/bin/env bash
# Keeps every type word of the script language in one place: the rows of plugins/registry.cpp.
# Code that needs to know something of a type asks its row (reg_Find, reg_Root ...) instead of
# comparing a definition's type with a word. Fails on a type word written as a string literal:
#   - anywhere in the engine code of core/ and plugins/ (the registry's rows excepted, and the
#     parameters the plug-in classes declare, whose names may be type words: a cache's shift=);
#   - in app/, where words like "scene" or "key" are also command names and words of the content
#     tools' own languages, only where it is compared with a type (x.type == "screen",
#     type != "texture") or handed to the factory or the registry (plg_..., reg_...("...")).
# Comments are not read; tests, benchmarks and fuzz targets may write what they like.
set -euo pipefail
cd "$(dirname "$0")/.."

table=plugins/registry.cpp
words=$(sed -nE 's/^ *Row<[A-Za-z]+>\("([a-z]+)".*/\1/p' "$table" | paste -sd '|')
if [[ -z $words ]]; then
  echo "check-type-words: no rows found in $table" >&2
  exit 1
fi
literal="\"($words)\""
type="[A-Za-z_]*(\.|->)?type"
compared="($type *[!=]= *$literal|$literal *[!=]= *$type\b|\b(reg|plg)_[A-Za-z]+\([^)]*$literal)"

# file:line:text of every line of the files that matches the pattern, read without its comment
# and without the parameter rows of the plug-in classes ({"shift", lst_Value}: a parameter may
# share its name with a type).
matches() {  # pattern files...
  local pattern=$1 file
  shift
  for file in "$@"; do
    sed -E 's://.*$::; s/\{"[a-z0-9%]+", *lst_//g' "$file" | grep -nE "$pattern" | sed "s|^|$file:|" || true
  done
}

mapfile -t engine < <(git ls-files 'core/*' 'plugins/*' | grep -E '\.(h|cpp)$' | grep -vx "$table")
mapfile -t program < <(git ls-files 'app/*' | grep -E '\.(h|cpp)$')
found=$( (matches "$literal" "${engine[@]}"; matches "$compared" "${program[@]}") )
if [[ -n $found ]]; then
  echo "check-type-words: type words written outside $table (ask the row instead):"
  echo "$found"
  exit 1
fi
echo "check-type-words: every type word is written once, in $table"
