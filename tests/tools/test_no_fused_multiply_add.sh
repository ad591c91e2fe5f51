#!/usr/bin/env bash
# No fused multiply-add in the programs' code: a fused a * b + c rounds once where the
# program's arithmetic rounds the product first, so one contracted line changes the bits.
# -ffp-contract=off keeps the compiler from fusing (GCC for AArch64 fuses by default, and so
# would an x86-64 build for a processor with FMA); this reads the disassembly to prove it.
# Usage: test_no_fused_multiply_add.sh OBJDUMP PROGRAM...
set -euo pipefail
objdump=${1:?usage: test_no_fused_multiply_add.sh OBJDUMP PROGRAM...}
shift
[ "$#" -gt 0 ] || { echo "usage: test_no_fused_multiply_add.sh OBJDUMP PROGRAM..." >&2; exit 2; }
# x86-64: the FMA3 and FMA4 forms (vfmadd132sd, vfnmsubps, vfmaddsubpd, ...); AArch64: the
# scalar and vector forms (fmadd, fnmsub, fmla, fmls, and their by-element variants).
pattern='\s(v?f(n?m(add|sub)|maddsub|msubadd)[0-9a-z]*|fml[as](l2?)?)\s'
status=0
for program in "$@"; do
  listing=$("$objdump" -d --no-show-raw-insn "$program") || { echo "FAIL: $objdump cannot read $program" >&2; exit 1; }
  [ -n "$listing" ] || { echo "FAIL: no code in $program" >&2; exit 1; }
  found=$(grep -E "$pattern" <<<"$listing" || true)
  if [ -n "$found" ]; then
    echo "FAIL: $program has $(wc -l <<<"$found") fused multiply-adds, for instance:" >&2
    head -5 <<<"$found" >&2
    status=1
  else
    echo "none in $program"
  fi
done
exit "$status"
