#!/usr/bin/env bash
# Every type that a header defines at file scope has a name no other header uses. The program is
# one link: two different types of one name break the one-definition rule, and an unoptimised
# build then runs one type's inline functions on the other's data (a test that passes at -O3 fails
# at -O0). Prints every name defined twice and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

duplicates=$(git ls-files '*.h' |
  xargs grep -HE '^(template <[^>]*> )?(struct|class|enum class|enum|union) [A-Za-z_][A-Za-z0-9_]*( final)? *(:[^;]*)?\{' |
  sed -E 's/^([^:]*):(template <[^>]*> )?(struct|class|enum class|enum|union) ([A-Za-z_][A-Za-z0-9_]*).*/\4 \1/' |
  sort | awk '{files[$1] = files[$1] " " $2; count[$1]++} END {for (n in count) if (count[n] > 1) print n ":" files[n]}')
if [[ -n $duplicates ]]; then
  echo "check-names: types defined in more than one header:"
  echo "$duplicates"
  exit 1
fi
echo "check-names: every type name is defined once"
