#!/usr/bin/env bash
# The main job, end to end on this machine: a host product asks for an
# update, Updater.exe downloads it from a local server into the target
# folder, gives it its final name, records that name in the host's registry
# key, and starts the installer when its signature verifies.
#
# It installs what it needs, builds, signs a sample installer with a test
# certificate made on the spot (trusted in a throw-away Wine prefix), serves
# it from 127.0.0.1, and runs the demo host twice: once with a registry key
# (the host reads the record), once without (the updater starts the file).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
. "$root/scripts/wine-env.sh"
wine_env_start
bin=$root/build/x64/updater
run=$WINE_RUN_DIR
mkdir -p "$run/files" "$root/build/x64/screenshots"

echo "== signing the sample installer"
"$root/tests/tools/sign-test-files.sh" "$run/signing" "$bin/SampleInstaller.exe" "$run/files/OrvalisSetup.exe"
openssl x509 -in "$run/signing/signer.crt" -outform DER -out "$run/signing/signer.der"
wine "$bin/TrustCertificate.exe" "$(winepath -w "$run/signing/signer.der")"

echo "== serving it on 127.0.0.1"
python3 "$root/tests/servers/servers.py" --run-dir "$run" --files-dir "$run/files" --max-seconds 300 &
server=$!
for _ in $(seq 100); do [ -f "$run/ports.env" ] && break; sleep 0.1; done
. "$run/ports.env"
address="http://127.0.0.1:$UPDATER_TEST_HTTP_PORT/paced/40/OrvalisSetup.exe"

screenshot() {  # the screen, a moment into the download
  sleep "$1"
  import -window root "$root/build/x64/screenshots/$2.png" 2>/dev/null || true
}

echo "== 1. a host with a registry key: the file is delivered and recorded"
key='HKEY_CURRENT_USER\Software\Orvalis\Update'
target='C:\users\Public\Orvalis Updates'
wine reg add "$key" /v TargetFilePath /t REG_SZ /d "$target" /f >/dev/null
screenshot 1.5 demo-window &
shot=$!
wine "$bin/HostDemo.exe" "$address" --registry-key "$key"
wait "$shot"
wine reg query "$key" | tr -d '\r' | grep -E 'Done|FinalFileName'

echo "== 2. a host without a key: the updater starts the verified installer"
brimwater=$(winepath -u 'C:\users\root\Temp\Brimwater')
rm -f "$brimwater"/OrvalisSetup*.started.txt
wine "$bin/HostDemo.exe" "$address" --command-line '/S /D=%UP_LEVEL_CUR_DIR%Orvalis'
for _ in $(seq 300); do
  started=$(ls "$brimwater"/OrvalisSetup*.exe.started.txt 2>/dev/null | head -1 || true)
  [ -n "$started" ] && break
  sleep 0.1
done
[ -n "${started:-}" ] || { echo "the installer was not started" >&2; exit 1; }
echo "final file: $(winepath -w "${started%.started.txt}")"
echo "the signed installer was started as: $(tr -d '\r' <"$started")"
kill "$server" 2>/dev/null || true
echo "screenshot: $root/build/x64/screenshots/demo-window.png"
