#!/bin/bash
# Benchmarks of the local core API against nginx serving a static JSON file of the same size
# (the floor), on loopback with wrk; then the core API beside many idle and slow connections,
# and its memory with 1,000 connections open. Usage: devserver/bench/run.sh BUILD_DIR
# Prints Markdown tables; every process it starts is stopped on exit.
set -euo pipefail
ulimit -n "$(ulimit -Hn)"  # room for the held connections
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
server="$build/talvero-core-dev"
work=$(mktemp -d)
chmod 755 "$work"  # nginx workers may run as another user
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_for() { for _ in $(seq 200); do curl -fs "$1" >/dev/null 2>&1 && return 0; sleep 0.05; done; return 1; }

api_port=$(free_port)
"$server" serve --port "$api_port" --data-dir "$work/data" >"$work/server.log" 2>&1 &
pids+=($!)
wait_for "http://127.0.0.1:$api_port/api/v1/health"
api="http://127.0.0.1:$api_port/api/v1"

# A customer with a 10,000-message conversation and 50 favorites.
token=$(curl -fs -X POST "$api/auth/register" -d '{"phone":"13900000001","pin":"1234"}' |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["token"])')
conv=$(curl -fs -X POST "$api/conversations?response=summary" -H "Authorization: Bearer $token" \
  -d '{"title":"bench"}' | python3 -c 'import json,sys; print(json.load(sys.stdin)["item"]["id"])')
for id in $(curl -fs "$api/catalog/library" | python3 -c 'import json,sys; [print(i["id"]) for i in json.load(sys.stdin)["items"]]'); do
  curl -fs -X PUT --data "" "$api/me/favorites/$id" -H "Authorization: Bearer $token" >/dev/null
done

cat >"$work/post.lua" <<LUA
local n = 0
wrk.method = "POST"
wrk.headers["Authorization"] = "Bearer $token"
wrk.headers["Content-Type"] = "application/json"
request = function()
  n = n + 1
  local body = string.format('{"text":"bench %d","clientMessageId":"%s-%d"}', n, tostring(math.random(1e9)), n)
  return wrk.format(nil, "/api/v1/conversations/$conv/messages?response=summary", nil, body)
end
LUA
cat >"$work/auth.lua" <<LUA
wrk.headers["Authorization"] = "Bearer $token"
LUA

# nginx serving static files of the same sizes.
mkdir -p "$work/nginx/html" "$work/nginx/tmp"
curl -fs "$api/health" >"$work/nginx/html/health.json"
curl -fs "$api/catalog/library" >"$work/nginx/html/library.json"
nginx_port=$(free_port)
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
worker_rlimit_nofile 8192;
events { worker_connections 4096; }
http {
  access_log off;
  keepalive_requests 1000000;  # as the core API: no close after 100 requests
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  uwsgi_temp_path $work/nginx/tmp;
  scgi_temp_path $work/nginx/tmp;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/nginx/html;
    default_type application/json;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)
wait_for "http://127.0.0.1:$nginx_port/health.json"

# Held connections: raw sockets, so that a thousand cost the client little.
cat >"$work/held.py" <<'PY'
import socket, sys, threading, time

def answer(s):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(65536)
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    head, body = data.split(b"\r\n\r\n", 1)
    length = next(int(l.split(b":")[1]) for l in head.split(b"\r\n") if l.lower().startswith(b"content-length"))
    while len(body) < length:
        body += s.recv(65536)

def kept_alive(port, path, n):
    out = []
    for _ in range(n):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
        answer(s)
        out.append(s)
    return out

def rss_kib(pids):
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/status") as f:
            total += next(int(l.split()[1]) for l in f if l.startswith("VmRSS:"))
    return total

mode, port, path = sys.argv[1], int(sys.argv[2]), sys.argv[3]
if mode == "beside":
    # 500 idle keep-alive connections and 100 clients sending a header line a second.
    idle = kept_alive(port, path, 500)
    slow = []
    for _ in range(100):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(f"GET {path} HTTP/1.1\r\n".encode())
        slow.append(s)
    stop = False
    def trickle():
        while not stop:
            for s in slow:
                try:
                    s.sendall(b"X-Slow: 1\r\n")
                except OSError:
                    pass
            time.sleep(1)
    threading.Thread(target=trickle, daemon=True).start()
    normal = socket.create_connection(("127.0.0.1", port))
    normal.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    request = f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode()
    times = []
    for _ in range(5000):
        t = time.perf_counter()
        normal.sendall(request)
        answer(normal)
        times.append((time.perf_counter() - t) * 1000)
    stop = True
    times.sort()
    print(f"{times[len(times) // 2]:.2f}ms {times[int(len(times) * 0.99)]:.2f}ms")
else:  # memory: RSS of the given processes idle, then with 1,000 connections open
    pids = sys.argv[4:]
    before = rss_kib(pids)
    held = kept_alive(port, path, 1000)
    time.sleep(0.5)
    after = rss_kib(pids)
    print(f"{before / 1024:.1f}MiB {after / 1024:.1f}MiB {(after - before) / 1000:.1f}KiB")
PY

nginx_pids() { echo "$(cat "$work/nginx/nginx.pid") $(pgrep -P "$(cat "$work/nginx/nginx.pid")" | tr '\n' ' ')"; }

# Memory first, while the server has served nothing but the set-up above.
echo "| Memory (RSS) | idle | with 1,000 connections open | per connection |"
echo "|---|---|---|---|"
read -r idle held per <<<"$(python3 "$work/held.py" memory "$api_port" /api/v1/health "${pids[0]}")"
echo "| core API | $idle | $held | $per |"
# shellcheck disable=SC2046
read -r idle held per <<<"$(python3 "$work/held.py" memory "$nginx_port" /health.json $(nginx_pids))"
echo "| nginx (master and workers) | $idle | $held | $per |"

# wrk: 2 threads, 16 connections (CONNECTIONS), 10 s; prints "requests/s p99".
measure() {
  local out
  out=$(wrk -t2 -c"${CONNECTIONS:-16}" -d"${DURATION:-10}s" --latency "$@")
  local rps p99
  rps=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  echo "$rps $p99"
}

row() {  # name, api result, nginx result
  read -r rps p99 <<<"$2"
  if [ -n "${3:-}" ]; then
    read -r nrps np99 <<<"$3"
    ratio=$(python3 -c "print(f'{$rps/$nrps:.2f}')")
    echo "| $1 | $rps | $p99 | $nrps | $np99 | $ratio |"
  else
    echo "| $1 | $rps | $p99 | – | – | – |"
  fi
}

echo
echo "| Endpoint (16 connections unless said) | core API req/s | core API p99 | nginx req/s | nginx p99 | ratio |"
echo "|---|---|---|---|---|---|"
row "GET /health" "$(measure "$api/health")" "$(measure "http://127.0.0.1:$nginx_port/health.json")"
row "GET /catalog/library" "$(measure "$api/catalog/library")" \
  "$(measure "http://127.0.0.1:$nginx_port/library.json")"
row "GET /health, 256 connections" "$(CONNECTIONS=256 measure "$api/health")" \
  "$(CONNECTIONS=256 measure "http://127.0.0.1:$nginx_port/health.json")"
row "GET /catalog/library, 256 connections" "$(CONNECTIONS=256 measure "$api/catalog/library")" \
  "$(CONNECTIONS=256 measure "http://127.0.0.1:$nginx_port/library.json")"
row "GET /me/favorites (page of 44)" "$(measure -s "$work/auth.lua" "$api/me/favorites?limit=50")"
row "POST /conversations/{id}/messages" "$(DURATION=5 measure -s "$work/post.lua" "$api")"

# Fill the conversation to 10,000 messages, then read it page by page.
count=$(curl -fs "$api/conversations/$conv/messages?limit=1" -H "Authorization: Bearer $token" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["page"]["total"])')
python3 - "$api" "$token" "$conv" "$count" <<'PY'
import http.client, json, sys, urllib.parse
api, token, conv, count = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
u = urllib.parse.urlparse(api)
c = http.client.HTTPConnection(u.hostname, u.port)
h = {"Authorization": "Bearer " + token, "Content-Type": "application/json"}
for i in range(count, 10000):
    c.request("POST", u.path + f"/conversations/{conv}/messages?response=summary",
              json.dumps({"text": f"fill {i}", "clientMessageId": f"fill-{i}"}), h)
    c.getresponse().read()
PY
python3 - "$api" "$token" "$conv" <<'PY'
import http.client, json, sys, time, urllib.parse
api, token, conv = sys.argv[1:4]
u = urllib.parse.urlparse(api)
c = http.client.HTTPConnection(u.hostname, u.port)
h = {"Authorization": "Bearer " + token}
times, seen, cursor = [], 0, None
while True:
    q = "?limit=50" + (f"&before={cursor}" if cursor else "")
    t = time.perf_counter()
    c.request("GET", u.path + f"/conversations/{conv}/messages" + q, headers=h)
    page = json.loads(c.getresponse().read())
    times.append(time.perf_counter() - t)
    seen += len(page["item"]["messages"])
    cursor = page["page"]["beforeCursor"]
    if not cursor:
        break
times.sort()
p99 = times[max(0, int(len(times) * 0.99) - 1)] * 1000
print(f"| Read {seen} messages page by page ({len(times)} pages, one client) | "
      f"{len(times) / sum(times):.0f} pages/s | {p99:.2f}ms | – | – | – |")
PY

# A 12 MB PDF attachment: time from sending to the acknowledgement.
python3 - "$api" "$token" "$conv" <<'PY'
import base64, http.client, json, os, sys, time, urllib.parse
api, token, conv = sys.argv[1:4]
u = urllib.parse.urlparse(api)
data = b"%PDF-1.4\n" + os.urandom(12 * 1024 * 1024 - 100)
body = json.dumps({"name": "big.pdf", "mime": "application/pdf", "text": "",
                   "dataBase64": base64.b64encode(data).decode(), "clientMessageId": "big-pdf"})
c = http.client.HTTPConnection(u.hostname, u.port)
t = time.perf_counter()
c.request("POST", u.path + f"/conversations/{conv}/attachments?response=summary", body,
          {"Authorization": "Bearer " + token, "Content-Type": "application/json"})
r = c.getresponse(); r.read()
ms = (time.perf_counter() - t) * 1000
print(f"| Upload a 12 MB PDF attachment (status {r.status}) | – | {ms:.0f}ms to acknowledge | – | – | – |")
PY
echo
echo "| Beside 500 idle keep-alive and 100 slow-header connections | p50 | p99 |"
echo "|---|---|---|"
read -r p50 p99 <<<"$(python3 "$work/held.py" beside "$api_port" /api/v1/health)"
echo "| core API: GET /health from one more client | $p50 | $p99 |"
read -r p50 p99 <<<"$(python3 "$work/held.py" beside "$nginx_port" /health.json)"
echo "| nginx: GET /health.json from one more client | $p50 | $p99 |"
