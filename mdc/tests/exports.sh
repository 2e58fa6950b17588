#!/bin/sh
# libmdcapi.so exports its C API (the Mdc functions) and nothing else.
set -e
symbols=$(nm -D --defined-only "$1" | awk '{print $3}')
others=$(printf '%s\n' "$symbols" | grep -v '^Mdc' || true)
api=$(printf '%s\n' "$symbols" | grep -c '^Mdc' || true)
if [ -n "$others" ] || [ "$api" -eq 0 ]; then
  echo "$1 exports besides its C API:"
  printf '%s\n' "$others"
  exit 1
fi
echo "$api C API functions exported, nothing else"
