#!/usr/bin/env bash
# Runs veltrix-cli over the sample files with the commands in scripts/golden/cases.txt and
# compares what each prints (standard output, standard error and the exit status) with the
# kept outputs in scripts/golden/out/. A change that is meant to leave every result as it was
# must leave this silent. Results are the market's whatever zone the machine is set to, so the
# commands run with the machine's zone (TZ) set to New York, UTC and Tokyo in turn, and each
# must print the kept outputs.
#   scripts/cli-golden.sh [--cli PATH] [--zone TZ]...   compare; exit 1 and list the differences
#   scripts/cli-golden.sh [--cli PATH] --update         keep the current outputs as the expected
#                                                       ones (run in New York)
set -uo pipefail
cd "$(dirname "$0")/.."
cli=build/bin/veltrix-cli
update=0
zones=()
while [ $# -gt 0 ]; do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --zone) zones+=("$2"); shift 2 ;;
    --update) update=1; shift ;;
    *) echo "usage: scripts/cli-golden.sh [--cli PATH] [--zone TZ]... [--update]" >&2; exit 2 ;;
  esac
done
if [ $update -eq 1 ]; then
  zones=(America/New_York)
elif [ ${#zones[@]} -eq 0 ]; then
  zones=(America/New_York UTC Asia/Tokyo)
fi
[ -x "$cli" ] || { echo "no $cli: build first" >&2; exit 2; }
out=scripts/golden/out
mkdir -p "$out"
# The market zone is the default one, whatever the caller's environment chooses.
unset VELTRIX_MARKET_TZ
failed=0
for zone in "${zones[@]}"; do
  export TZ=$zone
  n=0
  while IFS= read -r line; do
    case $line in '' | '#'*) continue ;; esac
    n=$((n + 1))
    # Kind names hold blanks ("Moving Average"): the word after --kind runs to the next option.
    args=()
    read -r -a words <<<"$line"
    i=0
    while [ $i -lt ${#words[@]} ]; do
      w=${words[$i]}
      if [ "$w" = --kind ]; then
        args+=(--kind)
        i=$((i + 1))
        kind=${words[$i]}
        while [ $((i + 1)) -lt ${#words[@]} ] && [ "${words[$((i + 1))]#--}" = "${words[$((i + 1))]}" ]; do
          i=$((i + 1))
          kind="$kind ${words[$i]}"
        done
        args+=("$kind")
      else
        args+=("$w")
      fi
      i=$((i + 1))
    done
    got=$( { "$cli" "${args[@]}" 2>&1; echo "status: $?"; } )
    file=$(printf '%s/%03d.txt' "$out" "$n")
    if [ $update -eq 1 ]; then
      { echo "# $line"; printf '%s\n' "$got"; } >"$file"
    elif ! diff -q <({ echo "# $line"; printf '%s\n' "$got"; }) "$file" >/dev/null 2>&1; then
      echo "differs with TZ=$zone: $line ($file)"
      failed=1
    fi
  done <scripts/golden/cases.txt
done
if [ $update -eq 1 ]; then
  echo "kept the outputs of $n commands in $out"
elif [ $failed -eq 0 ]; then
  echo "all $n outputs as kept with TZ=${zones[*]}"
fi
exit $failed
