#!/usr/bin/env bash
# Installs what is missing, builds Kelmor and the development sync server, starts the
# server on loopback when none answers there yet, and starts Kelmor against it. The
# server started here stops with the application; its state stays in the data folder.
#
#   KELMOR_DEV_SERVER_PORT   port on 127.0.0.1 (default 8765)
#   KELMOR_DEV_SERVER_DATA   state folder (default ~/.local/share/kelmor-sync-server)
#   KELMOR_SERVICE_URL       a real company service instead (https://...): no local server
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

port="${KELMOR_DEV_SERVER_PORT:-8765}"
data="${KELMOR_DEV_SERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/kelmor-sync-server}"
service_url="${KELMOR_SERVICE_URL:-http://127.0.0.1:${port}}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELMOR_BUILD_TESTS=OFF -DKELMOR_BUILD_BENCH=OFF \
  -DKELMOR_SERVICE_URL="${service_url}"
cmake --build build --target kelmor kelmor-sync-server

server_pid=""
if [ -z "${KELMOR_SERVICE_URL:-}" ]; then
  if (exec 3<>"/dev/tcp/127.0.0.1/${port}") 2>/dev/null; then
    echo "A sync server already answers on 127.0.0.1:${port}; using it."
  else
    mkdir -p "${data}"
    ./build/tools/sync_server/kelmor-sync-server --data "${data}" --port "${port}" &
    server_pid=$!
    trap '[ -n "${server_pid}" ] && kill "${server_pid}" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do
      (exec 3<>"/dev/tcp/127.0.0.1/${port}") 2>/dev/null && break
      sleep 0.1
    done
  fi
fi

status=0
./build/src/kelmor "$@" || status=$?
exit "${status}"
