#!/usr/bin/env bash
# Installs what is missing, builds Ostrel and runs every test. Run as root
# (as CI runs it), it then runs the tests of permissions again as uid 65534,
# from a copy of the test programs, so that read-only folders, unwritable
# targets, files without their write bit and hard links that cannot be made
# are met as a user meets them.
set -euo pipefail
here="$(dirname "$0")"
"$here/install-deps.sh"
"$here/build.sh"
cd "$here/../build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 300

[[ "$(id -u)" -eq 0 ]] || exit 0

# Each test program with the tests whose outcome depends on the user's rights.
permission_tests=(
  "ostrel_extract_tests Safety.*:Extract.*:ExtractKinds.*:ExtractFault.*:HiddenPaths.*:ReadCommand.*:OpenMember.*:MakeMemberDirectories.*:Selection.*"
  "ostrel_platform_tests FileServices.*:FindFilesTest.*:CurrentDirTest.*:DirCacheTest.*"
  "ostrel_write_tests Failure.*:WriteFaultArchive.*:SmallTree.*:GatherIn.*:Write.*"
)
copy="$(mktemp -d /tmp/ostrel-as-user.XXXXXX)"
trap 'rm -rf "$copy"' EXIT
chmod 0755 "$copy"
for entry in "${permission_tests[@]}"; do
  install -m 0755 "tests/${entry%% *}" "$copy/"
done
mkdir -m 0700 "$copy/home"
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if "${as_user[@]}" /bin/true 2>/dev/null; then
  chown 65534:65534 "$copy/home"
else
  # A machine whose root folder is closed to other users lets uid 65534 run
  # nothing; a user namespace gives uid 65534 there, without capabilities,
  # over files it owns, which is how a user meets their own files.
  echo "test.sh: uid 65534 cannot run programs here; the permission tests run as uid 65534 of a user namespace" >&2
  as_user=(unshare --user --map-user=65534 --map-group=65534)
fi
failed=0
for entry in "${permission_tests[@]}"; do
  program="${entry%% *}"
  echo "== $program as uid 65534"
  (cd "$copy/home" && env HOME="$copy/home" TMPDIR="$copy/home" XDG_RUNTIME_DIR="$copy/home" \
     QT_QPA_PLATFORM=offscreen "${as_user[@]}" "$copy/$program" --gtest_filter="${entry#* }" \
     --gtest_brief=1) || failed=1
done
exit "$failed"
