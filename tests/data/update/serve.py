# A local HTTP server for the update tests: serves the files of a folder on 127.0.0.1, writes the
# port it took to a file, and adds a few answers a plain file server cannot give. It ends on
# "/quit" or after a few minutes, whichever comes first, so a test that dies leaves nothing behind.
import http.server
import os
import sys
import threading
import urllib.parse

folder, port_file = sys.argv[1], sys.argv[2]


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=folder, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/quit":
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()
            threading.Thread(target=self.server.shutdown).start()
        elif self.path.startswith("/status/"):
            # "/status/NNN": that status with a short body
            body = b"9.9.9.9\r\n\r\nhttp://127.0.0.1/x.zip\r\n"
            self.send_response(int(self.path[8:11]))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif self.path.startswith("/short/"):
            # announces more than it sends, then hangs up, as a broken connection does
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"PK" + b"\0" * 1000)
            self.wfile.flush()
            self.close_connection = True
        elif self.path.startswith("/sig503/") or self.path.startswith("/sigcut/"):
            # the files of the folder, but their signatures fail: a 503, or a body cut short
            if not self.path.endswith(".sig"):
                self.path = self.path[7:]
                super().do_GET()
            elif self.path.startswith("/sig503/"):
                self.send_response(503)
                self.send_header("Content-Length", "0")
                self.end_headers()
            else:
                self.send_response(200)
                self.send_header("Content-Length", "64")
                self.end_headers()
                self.wfile.write(b"\1" * 10)
                self.wfile.flush()
                self.close_connection = True
        elif self.path.startswith("/redirect?to="):
            # "/redirect?to=ADDRESS": a 302 to that address
            self.send_response(302)
            self.send_header("Location", urllib.parse.unquote(self.path[13:]))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path.startswith("/echo-headers"):
            body = str(self.headers).encode("utf-8")
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            super().do_GET()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(port_file + ".part", "w") as f:
    f.write(str(server.server_address[1]))
os.replace(port_file + ".part", port_file)
timer = threading.Timer(300, server.shutdown)
timer.daemon = True
timer.start()
server.serve_forever()
