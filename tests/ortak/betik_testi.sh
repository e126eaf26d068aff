# What the shell tests share, sourced after `set -euo pipefail`: a temporary
# folder removed on exit ($gecici), and a failure count ($hatalar) that
# hata raises, with its message on standard error.
gecici="$(mktemp -d)"
trap 'rm -rf "$gecici"' EXIT
hatalar=0
hata() {
  echo "HATA: $*" >&2
  hatalar=$((hatalar + 1))
}
