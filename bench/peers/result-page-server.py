#!/usr/bin/env python3
"""Serves the benchmark's result page on 127.0.0.1 only.

GET /s?wd=WORDS answers with the page, "{{CITY}}" replaced by WORDS (HTML-escaped); any other
path is a 404. Prints the chosen port on its first line, then serves until killed. With
--log FILE, each request's path is appended to FILE as it comes in.
"""

import argparse
import html
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit


def make_handler(template, log):
    pieces = template.encode("utf-8").split(b"{{CITY}}")

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):
            if log:
                log.write(self.path + "\n")
                log.flush()
            parts = urlsplit(self.path)
            if parts.path != "/s":
                self.send_error(404)
                return
            words = parse_qs(parts.query).get("wd", [""])[0]
            body = html.escape(words).encode("utf-8").join(pieces)
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    return Handler


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that close early (curl with -o /dev/null does) are not a fault here.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("page")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--log")
    args = parser.parse_args()
    with open(args.page, encoding="utf-8") as f:
        template = f.read()
    log = open(args.log, "a", encoding="utf-8") if args.log else None
    server = Server(("127.0.0.1", args.port), make_handler(template, log))
    print(server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
