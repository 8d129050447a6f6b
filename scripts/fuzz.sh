source "$(dirname "$0")/common.sh"

seconds=${1:-60}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || refuse "the time is a number of seconds, not '$seconds'"
work=$root/build/fuzz

# The corpus grows from run to run. A failing input is saved in build/fuzz; give it to the fuzzer to see it fail again.
fuzz_image_pipe() {
  local seed
  bash "$root/tests/imagepipeline/make-samples.sh" "$work/seeds"
  rm "$work"/seeds/*.pnm
  for seed in "$work"/seeds/*.jpg; do
    printf '\2\7\20' >>"$seed" # the options that end every input
  done
  mkdir -p "$work/corpus"
  quietly "$work/bin/pipe_fuzzer" -max_total_time="$seconds" -max_len=24000 -timeout=10 -verbosity=0 \
    -dict="$root/fuzz/jpeg.dict" -artifact_prefix="$work/" "$work/corpus" "$work/seeds"
}

# What needs Windows is fuzzed by the tests named ...RandomDamage..., each of which runs for the whole time.
fuzz_under_wine() {
  local folder folders programs=()
  mapfile -t folders < <(cd "$root/tests" && grep -rl --include='*Test.cpp' RandomDamage . | cut -d/ -f2 | sort -u)
  [ ${#folders[@]} -gt 0 ] || return 0
  build win64 "${folders[@]/%/_tests}"
  for folder in "${folders[@]}"; do
    programs+=("$root/build/win64/bin/${folder}_tests.exe")
  done
  XV_FUZZ_SECONDS=$seconds XV_FUZZ_SEED=${XV_FUZZ_SEED:-$((RANDOM << 15 | RANDOM))} \
    with_wine 64 bash -ec 'run_side_by_side "$@"' - "$root/scripts/run-test" "${programs[@]}"
}

# run_side_by_side RUNNER PROGRAM...: one process for each such test.
run_side_by_side() {
  local program test job jobs=() status=0
  for program in "${@:2}"; do
    for test in $("$1" "$program" --gtest_list_tests --gtest_filter='*RandomDamage*' | tr -d '\r' |
      awk '/^[^ ]/ { suite = $1 } /^ / { print suite $1 }'); do
      quietly "$1" "$program" --gtest_filter="$test" &
      jobs+=($!)
    done
  done
  for job in "${jobs[@]}"; do
    wait "$job" || status=1
  done
  return $status
}
export -f run_side_by_side quietly

need_toolchain
need_packages clang libclang-rt-dev
build fuzz pipe_fuzzer

say "fuzzing for $seconds seconds"
status=0
fuzz_image_pipe &
pipe_job=$!
fuzz_under_wine || status=1
wait $pipe_job || status=1
[ $status = 0 ] && say "nothing found" || say "a fault was found"
exit $status
