#!/usr/bin/env python3
"""The loopback search service the Windows install test looks cities up on.

Every path answers with a result page in GBK whose visible text holds a snippet for the city
asked for (?wd=), between markup and styles that hide text, so that the line shows the page
was decoded, parsed and styled, not just searched for a string. Asked as a proxy (the target in
absolute form), it answers the same and names the target on stderr. Prints the port it listens
on, then serves until killed. Usage: lookup-server.py [--tls CERTIFICATE KEY]
"""
import http.server
import ssl
import sys
import urllib.parse

PAGE = """<!DOCTYPE html>
<html><head><meta charset="gbk"><title>{city}空气质量指数_搜索</title>
<style>.ad {{ display: none }} .label {{ text-transform: uppercase }}</style></head>
<body><div id="wrapper"><div class="ad">空气质量指数：广告 数据来源：广告</div>
<div class="result"><h3>{city}空气质量指数</h3>
<div class="card">空气质量指数：<b>73</b> 良<br><span class="label">pm2.5</span> 49
<span style="display:none">隐藏</span>&nbsp;更新于 <i>12月17日 20:00</i>
<table><tr><td>轻度</td><td>中度</td></tr></table>
数据来源：中国环境监测总站</div></div></div></body></html>"""


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        words = query.get("wd", [""])[0]
        city = words.removesuffix("空气质量指数") or "北京"
        body = PAGE.format(city=city).encode("gbk")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=gbk")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        # A request in absolute form came to it as a proxy: named on stderr, for the test to see
        # that the program went through it.
        if self.path.startswith("http://"):
            print(self.path, file=sys.stderr, flush=True)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    elif len(sys.argv) != 1:
        sys.exit("usage: lookup-server.py [--tls CERTIFICATE KEY]")
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
