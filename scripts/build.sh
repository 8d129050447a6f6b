source "$(dirname "$0")/common.sh"

widths=(32 64)
if [ "${1:-}" = --bits ]; then
  check_bits "${2:-}"
  widths=("$2")
  shift 2
fi

need_toolchain
for bits in "${widths[@]}"; do
  build "win$bits" "$@"
done
