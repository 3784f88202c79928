#!/usr/bin/env python3
"""A small HTTP server for download tests, bound to 127.0.0.1 on a free port.

Prints the port on its first line, then serves until killed or for at most
120 seconds. Paths:
  /file.csv         200 with a small CSV body
  /file.csv.gz      200 with the same body compressed with gzip
  /redirect         302 to /file.csv
  /loop             302 to itself (endless redirects)
  /missing          404
  /slow             sends headers, then stalls for 30 s
  /cut              promises 1000 bytes, sends 10, closes
  /trickle          a CSV row every 0.1 s for 60 s (a transfer that goes on)
"""
import gzip
import http.server
import socketserver
import sys
import threading
import time

BODY = b"id,name\r\n1,Ann\r\n2,Bob\r\n"


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path == "/file.csv":
            self.send_response(200)
            self.send_header("Content-Length", str(len(BODY)))
            self.end_headers()
            self.wfile.write(BODY)
        elif self.path == "/file.csv.gz":
            packed = gzip.compress(BODY)
            self.send_response(200)
            self.send_header("Content-Type", "application/gzip")
            self.send_header("Content-Length", str(len(packed)))
            self.end_headers()
            self.wfile.write(packed)
        elif self.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/file.csv")
            self.end_headers()
        elif self.path == "/loop":
            self.send_response(302)
            self.send_header("Location", "/loop")
            self.end_headers()
        elif self.path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.flush()
            time.sleep(30)
        elif self.path == "/trickle":
            self.send_response(200)
            self.end_headers()
            self.wfile.write(b"id,name\r\n")
            try:
                for i in range(600):
                    self.wfile.write(b"%d,n\r\n" % i)
                    self.wfile.flush()
                    time.sleep(0.1)
            except OSError:
                pass
            self.close_connection = True
        elif self.path == "/cut":
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            self.close_connection = True
        else:
            self.send_response(404)
            self.send_header("Content-Length", "9")
            self.end_headers()
            self.wfile.write(b"not found")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    threading.Timer(120, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
