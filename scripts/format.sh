source "$(dirname "$0")/common.sh"

need_packages clang-format
cd "$root"
sources "$@" | xargs -P "$(nproc)" -n 20 clang-format -i
