# scan-script.sh DEV BITS: what `./dev scan` adds to its program. CommandTest.cpp has the rest.
set -euo pipefail
dev=$1 bits=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
trap 'echo "failed at line $LINENO"; tail -n +1 stdout stderr' ERR
cd "$folder"

# expect STATUS ERROR-LINES OPTION...
expect() {
  local status=0
  "$dev" scan "${@:3}" >stdout 2>stderr || status=$?
  [ $status = "$1" ] && [ "$(wc -l <stderr)" = "$2" ]
}

mkdir 'my pages'
{ printf 'P5\n64 64\n255\n'; head -c 4096 /dev/urandom; } >'my pages/süß.pgm'

expect 0 0 --help
grep -q -- --fault stdout
expect 2 1 --bits 16
expect 2 1 --bits "$bits" --page
expect 2 1 --page 'my pages'
expect 2 1 --out nowhere/scan.png
expect 2 1 --out scan.jpg
[ ! -s stdout ]

expect 0 0 --page 'my pages/süß.pgm' --bits "$bits" --out "$folder/out.pnm"
cmp 'my pages/süß.pgm' out.pnm
[ "$(tail -n +2 stdout)" = "Wrote $folder/out.pnm (64 x 64, grey)" ]

# Names that mean something else to Windows, or nothing.
cp out.pnm 'a:b?.pgm'
echo other >NUL.1-2.pnm
expect 0 0 --bits "$bits" --via network --source feeder --page 'a:b?.pgm' --page out.pnm --out nul.1.pnm
cmp out.pnm nul.1-1.pnm
cmp out.pnm nul.1-2.pnm
expect 2 1 --bits "$bits" --source feeder --page out.pnm --page NUL.1-2.pnm
grep -q "cannot use 'NUL.1-2.pnm': it is no binary" stderr

expect 1 1 --bits "$bits" --page out.pnm --fault error-status
[ ! -e scan.png ]
