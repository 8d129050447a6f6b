source "$(dirname "$0")/common.sh"

need_toolchain
need_packages clang-format clang-tidy
cd "$root"

say "checking the formatting"
sources "$@" | xargs -P "$(nproc)" -n 20 clang-format --dry-run --Werror || { say "run ./dev format"; exit 1; }

# The DLL has no thread library: see src/driver/dll/CompilerRuntime.cpp.
if grep -rnE 'std::(\w*mutex|j?thread|condition_variable|call_once)|thread_local' src --exclude=CompilerRuntime.cpp; then
  say "the product takes its threads and locks from src/winapi"
  exit 1
fi

# The analyser reads the product as it ships, at 32 bits, with the cross-compiler's own C++ library.
mapfile -t files < <(sources "$@" | grep '^src/.*\.cpp$')
[ ${#files[@]} -gt 0 ] || exit 0
build win32 generated_sources
library=$(dirname "$(i686-w64-mingw32-g++-posix -print-libgcc-file-name)")/include/c++

analyse() {
  local report
  report=$(clang-tidy --quiet -p build/win32 --extra-arg=--target=i686-w64-mingw32 --extra-arg=-w \
    --extra-arg=-Qunused-arguments --extra-arg=-nostdinc++ --extra-arg="-isystem$library" \
    --extra-arg="-isystem$library/i686-w64-mingw32" "$1" 2>&1) || { echo "$report"; return 1; }
}
export -f analyse
export library

say "analysing ${#files[@]} files"
printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 1 bash -c 'analyse "$0"'
