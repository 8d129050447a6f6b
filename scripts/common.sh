# What the commands of ./dev share. Sourcing this does not change the working directory.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

say() { echo "dev: $*" >&2; }
refuse() { say "$*"; exit 2; }

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# quietly COMMAND...: shows the command's output only if it fails.
quietly() {
  local log status=0
  log=$(mktemp)
  "$@" >"$log" 2>&1 </dev/null || status=$?
  [ $status = 0 ] || cat "$log" >&2
  rm -f "$log"
  return $status
}

# need_packages PACKAGE...: installs those that are missing.
need_packages() {
  local package missing=()
  for package; do
    dpkg-query -W -f '${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  say "installing ${missing[*]}"
  quietly as_root dpkg --add-architecture i386
  quietly as_root apt-get update
  quietly as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

# What the Windows builds and their tests need, the emulated PC included where it is the only way to run 32 bits.
need_toolchain() {
  need_packages g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix mingw-w64-tools libwine-dev wine wine64 \
    wine32:i386 binutils cmake ninja-build googletest libboost1.81-dev libjpeg-turbo-progs nginx apache2
  host_runs 32 || need_packages qemu-system-x86 busybox-static cpio kmod
}

# host_runs BITS: whether this kernel runs programs of that width.
host_runs() {
  [ "$1" = 64 ] || /usr/lib/wine/wine --version >/dev/null 2>&1
}

check_bits() {
  [[ $1 == 32 || $1 == 64 ]] || refuse "--bits is 32 or 64, not '$1'"
}

# configure PRESET
configure() {
  [ -f "$root/build/$1/build.ninja" ] || quietly cmake -S "$root" --preset "$1"
}

# build PRESET [TARGET...]: builds what is stale in build/PRESET. Programs and DLLs land in build/PRESET/bin.
build() (
  local options=(-C "$root/build/$1")
  [ -t 2 ] || options+=(--quiet)
  # Two builds at once would write the same files.
  mkdir -p "$root/build"
  exec 7>"$root/build/$1.building"
  flock 7
  configure "$1"
  # Whatever runs beside the compiler has time-outs to keep.
  nice ninja "${options[@]}" "${@:2}" >&2 7>&-
)

# with_wine BITS COMMAND...: see scripts/with-wine.
with_wine() {
  "$root/scripts/with-wine" "$@"
}

# sources [PATH...]: our C++ files, relative to the root.
sources() {
  local folder folders=()
  for folder in src rig tests bench fuzz docs; do
    [ ! -d "$root/$folder" ] || folders+=("$folder")
  done
  (cd "$root" && find "${@:-${folders[@]}}" -name '*.cpp' -o -name '*.h' | sort)
}
