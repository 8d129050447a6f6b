source "$(dirname "$0")/common.sh"

bench_decode() {
  need_packages g++ cmake ninja-build libjpeg62-turbo-dev libstb-dev
  build host decode_bench
  "$root/build/host/bin/decode_bench"
}

# The emulated PC would measure the emulator.
bench_scan() {
  need_toolchain
  local bits=32
  host_runs 32 || { bits=64; say "this host cannot run 32-bit programs natively, so the 64-bit build is measured"; }
  build "win$bits" scan_bench
  with_wine "$bits" "$root/scripts/run-test" "$root/build/win$bits/bin/scan_bench.exe" </dev/null
}

case ${1:-} in
  decode) bench_decode ;;
  scan) bench_scan ;;
  *) refuse "there is no benchmark '${1:-}'; see ./dev help" ;;
esac
