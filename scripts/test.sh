source "$(dirname "$0")/common.sh"

widths=(64 32) targets=() selection=()
while [ $# -gt 0 ]; do
  case $1 in
    --bits) check_bits "${2:-}"; widths=("$2") ;;
    --only) targets=("${2:?--only needs a folder of tests/}_tests"); selection=(-R "^$2/") ;;
    *) break ;;
  esac
  shift 2
done

# run_tests BITS [CTEST-ARGUMENT...]
run_tests() {
  local options=(--test-dir "$root/build/win$1" --output-on-failure --parallel "$(nproc)" "${selection[@]}")
  if host_runs "$1"; then
    say "running the $1-bit tests"
    options+=(--timeout 300 --no-tests=error)
  else
    say "this host cannot run $1-bit programs: running the tests labelled 'shipped' in an emulated PC"
    options+=(--timeout 1200 -L shipped)
  fi
  with_wine "$1" ctest "${options[@]}" "${@:2}"
}

need_toolchain

# New prefixes are made while the compiler works.
for bits in "${widths[@]}"; do
  [ -f "$root/build/wine$bits/ready" ] || with_wine "$bits" true &
done
trap wait EXIT
for bits in "${widths[@]}"; do
  say "building for $bits bits"
  build "win$bits" "${targets[@]}"
done
wait

failed=()
for bits in "${widths[@]}"; do
  run_tests "$bits" "$@" || failed+=("$bits")
done
[ ${#failed[@]} = 0 ] || { say "tests failed at ${failed[*]} bits"; exit 1; }
