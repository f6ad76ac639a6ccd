#!/usr/bin/env python3
"""Local HTTP, HTTPS and proxy servers for the fetch tests and the benchmark.

Everything binds 127.0.0.1 on a port the system picks; the chosen ports are
written to <run-dir>/ports.env as shell assignments for the launcher. Every
request line and its headers are appended to <run-dir>/<server>.jsonl (one
JSON object a line), so the tests can see exactly what reached the wire.

The process ends by itself after --max-seconds, and as soon as the process
that started it is gone, so a killed launcher never leaves a server behind.

Origin paths (the last segment may carry a query, which is ignored):
  /file/<n>               n bytes of the test pattern, with Content-Length
  /nolength/<n>           n bytes, no Content-Length, end of body = close
  /zerolength             Content-Length: 0
  /longer/<n>/<extra>     announces n, sends n + extra, then closes
  /shorter/<n>/<sent>     announces n, sends only <sent>, then closes
  /cut/<n>/<sent>         announces n, sends <sent>, then resets the connection
  /slow/<n>/<block>/<ms>  n bytes in blocks of <block> with <ms> pauses
  /status/<code>          that status with a short text body
  /big                    --big-file's contents, with Content-Length
  /files/<name>           the file of that name in --files-dir, with Content-Length
  /paced/<ms>/<name>      the same file in 16 KB blocks with <ms> pauses
Anything after these segments (for example a test's own token) is ignored.
"""

import argparse
import base64
import http.server
import json
import os
import select
import socket
import socketserver
import ssl
import struct
import sys
import threading
import time

PATTERN_PERIOD = 251


def pattern(offset, count):
    """Bytes offset..offset+count of the test pattern: byte i is i mod 251."""
    start = offset % PATTERN_PERIOD
    period = bytes(range(PATTERN_PERIOD))
    repeated = period * ((start + count) // PATTERN_PERIOD + 1)
    return repeated[start:start + count]


class RequestLog:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, request_line, headers):
        entry = {
            "time": time.time(),
            # The raw bytes as code points 0..255, so nothing is lost.
            "request_line": request_line,
            "headers": [[name, value] for name, value in headers],
        }
        with self.lock, open(self.path, "a", encoding="ascii") as out:
            out.write(json.dumps(entry) + "\n")


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def handle_error(self, request, client_address):
        pass  # a client that goes away early is normal in these tests

    def __init__(self, handler, log, tls_context=None, **options):
        self.log = log
        self.tls_context = tls_context
        self.options = options
        super().__init__(("127.0.0.1", 0), handler)

    def get_request(self):
        connection, address = super().get_request()
        # Small writes must leave at once (Wine's readers otherwise stall ~200 ms).
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self.tls_context is not None:
            connection = self.tls_context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False)
        return connection, address


class LoggingHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def setup(self):
        if isinstance(self.request, ssl.SSLSocket):
            self.request.settimeout(30)
            try:
                self.request.do_handshake()
            except (ssl.SSLError, OSError):
                # A client that rejects our certificate ends the connection here.
                self.request.close()
                raise ConnectionAbortedError
        super().setup()

    def handle(self):
        try:
            super().handle()
        except (ConnectionError, ssl.SSLError, socket.timeout):
            pass

    def log_request_line(self):
        self.server.log.write(self.raw_requestline.decode("latin-1").rstrip("\r\n"), self.headers.items())


class OriginHandler(LoggingHandler):
    def do_GET(self):
        self.log_request_line()
        self.close_connection = True
        path = self.path.split("?", 1)[0]
        parts = [p for p in path.split("/") if p]
        kind = parts[0] if parts else ""
        numbers = []
        for part in parts[1:]:
            if not part.isdigit():
                break
            numbers.append(int(part))
        try:
            if kind == "file":
                self.send_body(numbers[0], numbers[0])
            elif kind == "nolength":
                self.send_body(None, numbers[0])
            elif kind == "zerolength":
                self.send_body(0, 0)
            elif kind == "longer":
                self.send_body(numbers[0], numbers[0] + numbers[1])
            elif kind == "shorter":
                self.send_body(numbers[0], numbers[1])
            elif kind == "cut":
                self.send_body(numbers[0], numbers[1])
                self.reset_connection()
            elif kind == "slow":
                self.send_body(numbers[0], numbers[0], block=numbers[1], pause=numbers[2] / 1000.0)
            elif kind == "status":
                text = ("status %d\n" % numbers[0]).encode()
                self.send_response(numbers[0])
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(text)))
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(text)
            elif kind == "big":
                self.send_file(self.server.options["big_file"])
            elif kind in ("files", "paced") and self.server.options.get("files_dir"):
                pause = numbers[0] / 1000.0 if kind == "paced" else 0.0
                # Only plain names inside the folder are served.
                name = os.path.basename(parts[-1])
                path = os.path.join(self.server.options["files_dir"], name)
                if name in ("", ".", "..") or not os.path.isfile(path):
                    self.send_error(404)
                else:
                    self.send_file(path, pause)
            else:
                self.send_error(404)
        except (IndexError, KeyError):
            self.send_error(400)

    def send_body(self, announced, count, block=65536, pause=0.0):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if announced is not None:
            self.send_header("Content-Length", str(announced))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        offset = 0
        while offset < count:
            piece = min(block, count - offset)
            self.wfile.write(pattern(offset, piece))
            self.wfile.flush()
            offset += piece
            if pause and offset < count:
                time.sleep(pause)

    def send_file(self, path, pause=0.0):
        size = os.path.getsize(path)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.flush()
        with open(path, "rb") as source:
            if pause:
                while True:
                    chunk = source.read(16384)
                    if not chunk:
                        break
                    self.wfile.write(chunk)
                    self.wfile.flush()
                    time.sleep(pause)
            elif isinstance(self.request, ssl.SSLSocket):
                while True:
                    chunk = source.read(1 << 20)
                    if not chunk:
                        break
                    self.wfile.write(chunk)
            else:
                self.request.sendfile(source)

    def reset_connection(self):
        """Ends the connection with a TCP reset instead of an orderly close."""
        self.wfile.flush()
        self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.request.close()


class ProxyHandler(LoggingHandler):
    """A forwarding proxy: absolute-address GET and CONNECT (for HTTPS).

    PROXY demands Basic credentials (any user name with --password; 407
    otherwise), OPEN_PROXY asks for none. Only targets on 127.0.0.1 are
    served; anything else gets 403.
    """

    def authorised(self):
        password = self.server.options.get("password")
        if password is None:
            return True
        value = self.headers.get("Proxy-Authorization", "")
        scheme, _, token = value.partition(" ")
        if scheme.lower() != "basic":
            return False
        try:
            user, colon, given = base64.b64decode(token, validate=True).partition(b":")
        except ValueError:
            return False
        return bool(user) and colon == b":" and given == password

    def refuse(self, code, text):
        body = (text + "\n").encode()
        self.send_response(code)
        if code == 407:
            self.send_header("Proxy-Authenticate", 'Basic realm="updater-tests"')
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def do_GET(self):
        self.log_request_line()
        if not self.authorised():
            return self.refuse(407, "proxy authentication required")
        target = self.path
        if not target.lower().startswith("http://"):
            return self.refuse(400, "absolute address expected")
        rest = target[len("http://"):]
        hostport, slash, path = rest.partition("/")
        host, _, port = hostport.partition(":")
        if host not in ("127.0.0.1", "localhost") or not port.isdigit():
            return self.refuse(403, "only 127.0.0.1 is served")
        upstream = socket.create_connection(("127.0.0.1", int(port)), timeout=60)
        upstream.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        lines = ["GET /%s HTTP/1.1" % path]
        for name, value in self.headers.items():
            if name.lower() in ("proxy-authorization", "proxy-connection", "connection"):
                continue
            lines.append("%s: %s" % (name, value))
        lines.append("Connection: close")
        upstream.sendall(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1"))
        self.wfile.flush()
        self.relay(upstream, self.request, one_way=True)
        self.close_connection = True

    def do_CONNECT(self):
        self.log_request_line()
        if not self.authorised():
            return self.refuse(407, "proxy authentication required")
        host, _, port = self.path.partition(":")
        if host not in ("127.0.0.1", "localhost") or not port.isdigit():
            return self.refuse(403, "only 127.0.0.1 is served")
        upstream = socket.create_connection(("127.0.0.1", int(port)), timeout=60)
        upstream.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        self.relay(upstream, self.request, one_way=False)
        self.close_connection = True

    @staticmethod
    def relay(upstream, client, one_way):
        """Copies bytes until one side ends; a reset upstream resets the client too."""
        sockets = [upstream] if one_way else [upstream, client]
        try:
            while True:
                readable, _, _ = select.select(sockets, [], [], 60)
                if not readable:
                    return
                for source in readable:
                    target = client if source is upstream else upstream
                    try:
                        data = source.recv(1 << 16)
                    except ConnectionResetError:
                        # Closing now (the handler's own shutdown would send
                        # an orderly end first) makes the close a reset.
                        client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                        client.close()
                        return
                    if not data:
                        return
                    target.sendall(data)
        finally:
            upstream.close()


def watch_lifetime(parent, deadline):
    while time.time() < deadline and os.getppid() == parent:
        time.sleep(0.5)
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run-dir", required=True)
    parser.add_argument("--cert", help="server certificate chain (PEM) for the HTTPS servers")
    parser.add_argument("--key", help="the certificate's private key (PEM)")
    parser.add_argument("--untrusted-cert", help="a certificate no client trusts, for a second HTTPS server")
    parser.add_argument("--untrusted-key")
    parser.add_argument("--password", default="secret",
                        help="the authenticating proxy accepts any user name with this password")
    parser.add_argument("--big-file")
    parser.add_argument("--files-dir", help="folder served under /files/")
    parser.add_argument("--max-seconds", type=float, default=900)
    args = parser.parse_args()

    threading.Thread(target=watch_lifetime, args=(os.getppid(), time.time() + args.max_seconds),
                     daemon=True).start()

    def log(name):
        return RequestLog(os.path.join(args.run_dir, name + ".jsonl"))

    def tls(cert, key):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        return context

    servers = {
        "HTTP": Server(OriginHandler, log("origin"), big_file=args.big_file, files_dir=args.files_dir),
        "PROXY": Server(ProxyHandler, log("proxy"), password=args.password.encode("latin-1")),
        "OPEN_PROXY": Server(ProxyHandler, log("open-proxy")),
    }
    if args.cert:
        servers["HTTPS"] = Server(OriginHandler, log("origin"), tls(args.cert, args.key), big_file=args.big_file,
                                  files_dir=args.files_dir)
    if args.untrusted_cert:
        servers["UNTRUSTED_HTTPS"] = Server(OriginHandler, log("origin"), tls(args.untrusted_cert, args.untrusted_key))

    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()

    # A port nothing listens on, for connections that must fail.
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    closed_port = probe.getsockname()[1]
    probe.close()

    ports = os.path.join(args.run_dir, "ports.env")
    with open(ports + ".part", "w") as out:
        out.write("UPDATER_TEST_CLOSED_PORT=%d\n" % closed_port)
        for name, server in servers.items():
            out.write("UPDATER_TEST_%s_PORT=%d\n" % (name, server.server_address[1]))
    os.rename(ports + ".part", ports)
    sys.stdout.flush()
    threading.Event().wait()


if __name__ == "__main__":
    main()
