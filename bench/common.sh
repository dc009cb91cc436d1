# Shared by the benchmark scripts: builds Ostrel, gives a work directory
# that goes at the end, the drivers, and `pairs`, which times Ostrel and its
# peers as whole processes in rounds of alternating order (bench/pairs.py).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" >/dev/null
list_driver="$root/build/bench/ostrel_list_bench"
extract_driver="$root/build/bench/ostrel_extract_bench"
write_driver="$root/build/bench/ostrel_write_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" XDG_RUNTIME_DIR="$work"

pairs() { python3 "$root/bench/pairs.py" --work "$work" "$@"; }

# The peers, named as they are: GNU tar in ustar format, and bsdtar.
peers_named() {
  echo "peers: $(tar --version | head -1), $(bsdtar --version | cut -d' ' -f1-2)"
}

# The generated tree of text-like data (bench/make_tree.py --text) in
# $work/tree, of the folders named only (all of it without a name).
text_tree() {
  python3 "$root/bench/make_tree.py" "$work/full" --text
  local parts=("$@")
  [ ${#parts[@]} -gt 0 ] || parts=(big small)
  mkdir "$work/tree"
  for part in "${parts[@]}"; do
    mkdir -p "$work/tree/$(dirname "$part")"
    mv "$work/full/$part" "$work/tree/$part"
  done
  rm -rf "$work/full"
}
