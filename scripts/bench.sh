source "$(dirname "$0")/common.sh"

bench_decode() {
  need_packages g++ cmake ninja-build libjpeg62-turbo-dev libstb-dev
  build host decode_bench
  "$root/build/host/bin/decode_bench"
}

case ${1:-} in
  decode) bench_decode ;;
  *) refuse "there is no benchmark '${1:-}'; see ./dev help" ;;
esac
