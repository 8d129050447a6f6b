source "$(dirname "$0")/common.sh"

usage() {
  cat <<'TEXT'
usage: ./dev scan [--via usb|network] [--source platen|feeder|duplex] [--bits 32|64]
                  [--page FILE]... [--fault NAME] [--out FILE]

Scans from the simulated scanner through the driver's DLL, after installing and building whatever is missing.

  --via     how the scanner is attached (usb)
  --source  where the paper lies (platen)
  --bits    which build of the driver runs (32 where the host runs that natively, otherwise 64; on any other host
            --bits 32 runs in an emulated PC)
  --page    one side of a sheet, in scanning order (a built-in page of text and colour). A binary PPM, PGM or PBM is
            scanned raw in colour, grey or black and white, and a JPEG file as JPEG. Its size in pixels is the scan
            area at 300 dpi, from 64 x 64 to 2550 x 3300. All pages have one kind and size. The driver turns each
            back side by 180 degrees.
  --fault   makes the device misbehave:
              babble             the page's body never ends
              broken-job-answer  the connection breaks in the middle of the answer to a new job
              cut                the page's body stops at half its length
              empty-page         none of the page comes, and the device says that it was whole
              error-status       the page is answered with status 500
              error-with-page    the page is answered with status 500, and the page as its body
              garbled            the capabilities document is damaged
              garbled-status     the page's status line says "2OO", and the page comes as its body
              gzip-page          the page comes with status 200 and "Content-Encoding: gzip", its bytes unchanged
              half-page          half the page comes, and the device says that it was whole
              html-page          the page comes with status 200 as "Content-Type: text/html"
              interim-status     the page's final answer is an interim 102, with the page as its body
              jam                the paper jams in mid-page
              missing-with-page  the page is answered with status 404, and the page as its body
              panel-cancel       someone presses Cancel on the device
              renumbered-page    the job numbers the page one more than it is
              silent-in-head     the device falls silent after the status line of the page's answer
              silent-in-body     the device falls silent at half the page's body
              silent-in-chunk    the device falls silent at half a chunk of the page's body
              silent-job         the device reads a request for the job of the page and never answers it
              silent-page        the device reads the request for the page and never answers it
              stall              the page's body stops at half its length, the device stays silent, and the
                                 user cancels the scan
              unplug             the device is unplugged in mid-page
              unusable-url       the job gives the page an empty address
              wide-lines         the job gives the page more bytes per line than its width takes
              xml-page           the page comes with status 200 as "Content-Type: text/xml"
            The page's header is framed:
              compact-chunked    "Transfer-Encoding:chunked", which is sound, so the scan works
              padded-chunked     "Transfer-Encoding: chunked " with a blank after it, which is sound too
              long-codings       "Transfer-Encoding:", 2,000 empty list elements and "chunked" on one line, sound
              spaced-chunked     "Transfer-Encoding : chunked", read without the blank over USB; over the network
                                 the communicator frames the body, and the driver refuses it
              negative-length    "Content-Length: -1"
              word-length        "Content-Length: abc"
              two-lengths        the true Content-Length, and then a second one of half of it
              hex-chunk-size     each chunk's size is written with "0x" in front
              gzip-chunked       "Transfer-Encoding: gzip, chunked", with the page's bytes unchanged in chunks
              spaced-gzip        "Content-Encoding : gzip", with the page's bytes unchanged
              folded-chunked     "Transfer-Encoding:" with "chunked" on a continuation line, unfolded over USB;
                                 over the network the communicator may frame the body by the first line, and the
                                 driver refuses it
              folded-identity    "Transfer-Encoding: identity" continued by ", chunked", and the page's
                                 Content-Length, the same
              chunked-gzip       "Transfer-Encoding: chunked, gzip", with the page's bytes unchanged in chunks
              folded-gzip        "Transfer-Encoding: chunked" continued by ", gzip", the same
              chunked-then-gzip  "Transfer-Encoding: chunked" and then "Transfer-Encoding: gzip", the same
              tab-chunked        "Transfer-Encoding" and a vertical tab before ": chunked", a line that is no field
              feed-chunked       the same with a form feed
              colonless-chunked  "Transfer-Encoding chunked", without a colon
            With JPEG pages:
              early-end          the page's data ends at its half with an end-of-image marker
              huge-frame         the page's frame says 65535 x 65535
              narrow-page        a JPEG half as wide as the page is sent in its place
  --out     a .png or .pnm file (scan.png). From the feeder, out.png becomes out-1.png, out-2.png and so on.

Exits with 1 if the scan fails, and with 2 at a bad option or an unreadable file.
TEXT
}

# Windows ignores case, forbids some characters and takes nul.png for a device. So the program sees none of the user's
# file names: it runs in a folder of its own, where the pages are named 0, 1, 2 and so on.
stage=$(mktemp -d)
trap 'wait; rm -rf "$stage"' EXIT

add_page() {
  [[ -f $1 && -r $1 ]] || refuse "cannot use '$1': it is no file that can be read"
  cp -- "$1" "$stage/${#pages[@]}"
  options+=(--page "${#pages[@]}")
  pages+=("$1")
}

check_out() {
  local folder
  folder=$(dirname -- "$out")
  [[ $out == *.png || $out == *.pnm ]] || refuse "--out cannot be '$out': it must end in .png or .pnm"
  [ -d "$folder" ] || refuse "--out cannot be '$out': there is no such folder"
  [[ ! -d $out && (-w $out || -w $folder) ]] || refuse "--out cannot be '$out': it cannot be written"
}

# The program's two outputs arrive as one stream. Progress is for a terminal alone, where it rewrites its line.
show_messages() {
  local line
  while IFS= read -r line; do
    [ ! -t 2 ] || printf '\r\033[K' >&2
    if [[ $line =~ ^'scan: cannot use '([0-9]+)(.*) ]]; then
      line="scan: cannot use '${pages[BASH_REMATCH[1]]}'${BASH_REMATCH[2]}"
    fi
    case $line in
      'Page '*) [ ! -t 2 ] || printf %s "$line" >&2 ;;
      'Scanning '*) echo "$line$notice" ;;
      'Wrote '*) echo "${line#Wrote }" >>"$stage/written" ;;
      *) echo "$line" >&2 ;;
    esac
  done
}

# Gives each page that ended well its real name.
deliver() {
  local file details name problem
  [ -f "$stage/written" ] || return 0
  while read -r file details; do
    name=${out%.*}${file#scan}
    if ! problem=$(cp -T -- "$stage/$file" "$name" 2>&1); then
      say "cannot write '$name': ${problem##*: }"
      exit 1
    fi
    echo "Wrote $name $details"
  done <"$stage/written"
}

# The program checks the other options, and what is in the pages.
bits='' out=scan.png pages=() options=()
while [ $# -gt 0 ]; do
  case $1 in
    -h | --help) usage; exit ;;
    --bits | --page | --out) [ $# -gt 1 ] || refuse "$1 needs a value" ;;&
    --bits) check_bits "$2"; bits=$2 ;;
    --page) add_page "$2" ;;
    --out) out=$2 ;;
    *) options+=("${@:1:2}") ;;
  esac
  shift $(($# > 1 ? 2 : 1))
done
check_out

need_toolchain
notice=''
if host_runs 32; then
  bits=${bits:-32}
elif [ -z "$bits" ]; then
  bits=64 notice=' (this host cannot run 32-bit programs natively)'
elif [ "$bits" = 32 ]; then
  notice=' (in an emulated PC, which takes a while)'
fi

# A new prefix is made while the compiler works.
[ -f "$root/build/wine$bits/ready" ] || with_wine "$bits" true &
if [ -f "$root/build/win$bits/bin/scan.exe" ]; then
  quietly build "win$bits" scan
else
  say "building for $bits bits"
  build "win$bits" scan
fi
wait

status=0
(cd "$stage" && with_wine "$bits" "$root/scripts/run-test" "$root/build/win$bits/bin/scan.exe" \
  --out "scan.${out##*.}" "${options[@]}" </dev/null) | show_messages || status=$?
deliver
exit $status
