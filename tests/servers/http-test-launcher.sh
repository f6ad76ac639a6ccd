#!/usr/bin/env bash
# Launcher of the fetch tests: makes the test certificates, starts the local
# servers (HTTP, HTTPS, an untrusted HTTPS, an authenticating and an open
# proxy, all on 127.0.0.1), hands their ports and the request logs to the
# test program in environment variables and runs it under Wine. The servers
# end with this script (and by themselves after a time limit).
set -euo pipefail
exe=$1; shift
: "${WINEPREFIX:?run the suite through scripts/test.sh, which prepares the Wine prefix}"
here=$(cd "$(dirname "$0")" && pwd)
run=$(mktemp -d /tmp/updater-http.XXXXXX)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$run"
}
trap cleanup EXIT

"$here/make-certs.sh" "$run"
python3 "$here/servers.py" --run-dir "$run" --max-seconds 600 \
  --cert "$run/server.pem" --key "$run/server.key" \
  --untrusted-cert "$run/untrusted.pem" --untrusted-key "$run/untrusted.key" \
  ${UPDATER_TEST_FILES_DIR:+--files-dir "$UPDATER_TEST_FILES_DIR"} &
server_pid=$!
for _ in $(seq 100); do
  [ -f "$run/ports.env" ] && break
  kill -0 "$server_pid" 2>/dev/null || { echo "the test servers did not start" >&2; exit 1; }
  sleep 0.1
done
[ -f "$run/ports.env" ] || { echo "the test servers did not report their ports" >&2; exit 1; }
set -a
. "$run/ports.env"
set +a
export UPDATER_TEST_RUN_DIR=$run UPDATER_TEST_CA_FILE=$run/ca.der
wine "$exe" --gtest_color=no "$@"
