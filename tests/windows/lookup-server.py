#!/usr/bin/env python3
"""A search site on 127.0.0.1 for the Windows programs under Wine.

GET / is the site's home page; GET /s?wd=WORDS a result page whose AQI snippet names WORDS;
GET /heavy/s?wd=WORDS a page of many nested elements that takes the renderer a while, so that
it can be ended mid-page. With --tls CERT KEY it speaks https. Prints the port on its first
line, then serves until killed.
"""

import argparse
import html
import ssl
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

HOME = b"<html><head><title>home</title></head><body>home</body></html>"
RESULT = (
    "<html><head><title>{words}_search</title></head><body>"
    "<div class=\"result\"><h3>{words}</h3>"
    "<p>空气质量指数：{words} 良 72<br>PM2.5：45 μg/m³</p>"
    "<p>数据来源：中国环境监测总站</p></div></body></html>"
)
HEAVY = b"<html><body>" + b"<div><span>x</span>" * 400000 + b"</body></html>"


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        parts = urlsplit(self.path)
        words = html.escape(parse_qs(parts.query).get("wd", [""])[0])
        if parts.path == "/":
            body = HOME
        elif parts.path == "/s":
            body = RESULT.format(words=words).encode("utf-8")
        elif parts.path == "/heavy/s":
            body = HEAVY
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*args.tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    sys.stdout.close()
    server.serve_forever()


if __name__ == "__main__":
    main()
