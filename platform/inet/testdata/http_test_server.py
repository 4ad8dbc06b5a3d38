"""An HTTP/1.1 server on loopback for the internet layer's tests and the
HTTP object's: fixed statuses, redirects, bodies with NUL bytes, a body cut
short, large bodies, the client's own port (to see connections reused) and
its agent name.

    /usr/bin/python3 http_test_server.py PORT
"""
import http.server
import sys


def pattern(size):
    """Bytes i -> (i * 7 + 3) % 251, as the tests compute them."""
    return bytes((i * 7 + 3) % 251 for i in range(size))


def letters_with_nuls(size, nuls):
    body = bytearray(ord("a") + i % 26 for i in range(size))
    for at in nuls:
        body[at] = 0
    return bytes(body)


BLOCK = pattern(251 * 4096)  # repeats every 251 bytes


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status not in (204, 304):
            self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?", 1)[0]
        parts = [p for p in path.split("/") if p]
        if path == "/text":
            self.send_body(200, b"Hello from the test server\n", [("Content-Type", "text/plain")])
        elif len(parts) == 2 and parts[0] == "bytes":
            size = int(parts[1])
            block = BLOCK
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            sent = 0
            while sent < size:
                n = min(size - sent, len(block) - (sent % 251))
                start = sent % 251
                self.wfile.write(block[start:start + n])
                sent += n
        elif path == "/nul":
            self.send_body(200, letters_with_nuls(9000, (100, 5000)))
        elif len(parts) == 2 and parts[0] == "status":
            code = int(parts[1])
            headers = [("Content-Range", "bytes 0-9/100")] if code == 206 else []
            self.send_body(code, b"status %d" % code if code != 204 else b"", headers)
        elif path == "/redirect":
            self.send_body(302, b"moved", [("Location", "/text")])
        elif path == "/redirect-twice":
            self.send_body(301, b"moved", [("Location", "/redirect")])
        elif path == "/loop":
            self.send_body(302, b"again", [("Location", "/loop")])
        elif path == "/moved-nowhere":
            self.send_body(301, b"no location")
        elif path == "/cut":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(pattern(1000))
            self.wfile.flush()
            self.close_connection = True
        elif path == "/agent":
            self.send_body(200, (self.headers.get("User-Agent") or "").encode())
        elif path == "/port":
            self.send_body(200, str(self.client_address[1]).encode())
        else:
            self.send_body(404, b"not here")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


if __name__ == "__main__":
    Server(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
