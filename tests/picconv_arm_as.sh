#!/usr/bin/env bash
# The pictures' assembler files as the DS build assembles them: each must
# assemble with arm-none-eabi-as, and its three symbols must be global and
# lie where the program and the layout expect.
#   picconv_arm_as.sh PICTURES_DIR AS NM OBJCOPY
set -euo pipefail
dir=$1 as=$2 nm=$3 objcopy=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
for entry in click1_img_bin:13244 zuvak_fun_img_bin:98304 splash_bounce_img_bin:98304; do
  symbol=${entry%%:*} bytes=${entry##*:}
  "$as" -o "$work/$symbol.o" "$dir/$symbol.s"
  # nm prints: value [size] type name, values in hex.
  symbols=$("$nm" -S "$work/$symbol.o")
  end=$(printf '%08x' "$bytes")
  for expected in "00000000 $(printf '%08x' "$bytes") R $symbol" \
                  "$end R ${symbol}_end" \
                  "$end 00000004 R ${symbol}_size"; do
    if ! grep -qx "$expected" <<<"$symbols"; then
      echo "$symbol: missing '$expected' in:"; echo "$symbols"; status=1
    fi
  done
  # The word after the pixels holds the byte count, little-endian.
  "$objcopy" -O binary -j ".rodata.$symbol" "$work/$symbol.o" "$work/$symbol.rodata"
  word=$(od -An -tu4 -j "$bytes" -N4 --endian=little "$work/$symbol.rodata" | tr -d ' ')
  if [ "$word" != "$bytes" ]; then
    echo "$symbol: size word is '$word', expected $bytes"; status=1
  fi
done
exit $status
