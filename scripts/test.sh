source "$(dirname "$0")/common.sh"

only_bits='' targets=() selection=()
while [ $# -gt 0 ]; do
  case $1 in
    --bits) check_bits "${2:-}"; only_bits=$2 ;;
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

# prepare BITS: a new prefix is made while the compiler works.
prepare() {
  [ -f "$root/build/wine$1/ready" ] || with_wine "$1" true &
  say "building for $1 bits"
  build "win$1" "${targets[@]}"
}

trap wait EXIT
failed=()
if [ -n "$only_bits" ]; then
  prepare "$only_bits"
  wait
  run_tests "$only_bits" "$@" || failed+=("$only_bits")
else
  # The 32-bit tests may be in for a slow run, so they start first, and report after the others.
  report=$root/build/tests32.log
  prepare 32
  wait
  run_tests 32 "$@" >"$report" 2>&1 &
  tests32=$!
  prepare 64
  run_tests 64 "$@" || failed+=(64)
  tail -n +1 -f --pid=$tests32 "$report"
  wait $tests32 || failed+=(32)
fi
[ ${#failed[@]} = 0 ] || { say "tests failed at ${failed[*]} bits"; exit 1; }
