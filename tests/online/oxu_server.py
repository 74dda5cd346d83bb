#!/usr/bin/python3
"""The online service for the client's checks: python3's http.server, TLS with a certificate made
by `openssl req` (or plain http on 127.0.0.1), speaking docs/OnlineService.md and keeping every
upload in a folder.

  oxu_server.py --dir DIR [--tls] [--product FILE] [--account EMAIL:PASSWORD] [--album FILE]
                [--cut-transfers] [--services FILE] [--delay SECONDS] [--news FILE] [--news-delay SECONDS]

It writes DIR/port once it listens (and DIR/ca.pem with --tls: the CA its certificate is signed
by), logs every request line to DIR/requests.log (no bodies, no passwords), and keeps each upload
as DIR/uploads/<n>-<title> with DIR/uploads/<n>-<title>.json (album, type, bytes).

With --album FILE (JSON) it serves an online album below /xml:
  {"webpage": "https://...", "store": "https://...",
   "folders": [{"id": 0, "name": "", "description": "", "albums": [
       {"id": 11, "name": "Vacances", "description": "", "media": [
           {"id": 101, "name": "photo.png", "kind": 1, "file": "/path", "thumbnail": "/path",
            "size": 123 (optional: the file's size),
            "thumbnail_delay": 4 (optional: seconds its thumbnail is held)}]}]}]}
--cut-transfers (or a file DIR/cut while it exists) sends half of every file and closes the
connection; --delay S holds each folder, album and media listing S seconds. A report sent with its file
(PUT /report) is kept as DIR/reports/<name>; a knowledge question (GET /knowledge) is logged like
every request, its address answered below /community-answers. With --news FILE (a JSON list of
messages, each with the attributes of docs/OnlineService.md's news items) it serves the news feed
at /news/feed.xml, reading the file at every request; --news-delay S holds the first feed request S
seconds."""
import argparse
import http.server
import json
import os
import secrets
import ssl
import subprocess
import sys
import time
import urllib.parse
from xml.sax.saxutils import quoteattr

PRODUCT_DEFAULT = """<product>
  <menu caption1="Charger dans l'album en ligne..." caption2="Charger le son dans l'album en ligne..."/>
  <type code="1"/><type code="2"/><type code="4"/><type code="5"/><type code="11"/>
  <request item="1" type="1" sizeclass="2" maxbytes="200000"/>
</product>"""

SERVICES = """<services>
  <service id="2" key="album" name="ORVEL Album en ligne" registration="https://example.org/register"
           forgotten="https://example.org/forgotten" terms="https://example.org/terms" emaillabel="Adresse e-mail :"/>
  <service id="13" key="video-community" name="Communauté vidéo" registration="https://example.org/register"
           forgotten="https://example.org/forgotten" terms="https://example.org/terms" emaillabel="Adresse e-mail :"/>
</services>"""

COMMUNITIES = """<communities>
  <community id="1" name="Vidéos &amp; films" service="13">
    <category id="4" name="Voyages"/><category id="5" name="Famille"/>
  </community>
</communities>"""


def make_certificate(folder):
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    key, csr, cert = (os.path.join(folder, n) for n in ("server.key", "server.csr", "server.pem"))
    ext = os.path.join(folder, "server.ext")
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=Movanto test CA", "-keyout", ca_key, "-out", ca], **quiet)
    subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                    "-keyout", key, "-out", csr], **quiet)
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    subprocess.run(["openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
                    "-days", "2", "-extfile", ext, "-out", cert], **quiet)
    return cert, key


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        parsed = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(parsed.query)
        query.pop("token", None)
        with open(os.path.join(self.server.folder, "requests.log"), "a") as log:
            log.write("%s %s %s\n" % (self.command, parsed.path, json.dumps(query, ensure_ascii=False)))

    def answer(self, text, status=200):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def album_token(self, query):
        return query.get("token", [""])[0] in self.server.tokens

    def album_get(self, path, query):
        album = self.server.album
        if not self.album_token(query):
            return self.answer("<error/>", 403)
        if path in ("/xml/folders", "/xml/albums", "/xml/media") and self.server.delay:
            time.sleep(self.server.delay)
        if path == "/xml/folders":
            rows = "".join('<folder id="%d" name=%s description=%s albums="%d"/>' % (
                f["id"], quoteattr(f.get("name", "")), quoteattr(f.get("description", "")), len(f["albums"]))
                for f in album["folders"])
            return self.answer("<folders>%s</folders>" % rows)
        if path == "/xml/albums":
            folder = int(query.get("folder", ["0"])[0])
            rows = "".join('<album id="%d" folder="%d" name=%s description=%s media="%d"/>' % (
                a["id"], f["id"], quoteattr(a.get("name", "")), quoteattr(a.get("description", "")),
                len(a["media"])) for f in album["folders"] if f["id"] == folder for a in f["albums"])
            return self.answer("<albums>%s</albums>" % rows)
        if path == "/xml/media":
            wanted = int(query.get("album", ["0"])[0])
            rows = "".join('<item id="%d" name=%s description=%s kind="%d" size="%d" modified="0"/>' % (
                m["id"], quoteattr(m.get("name", "")), quoteattr(m.get("description", "")), m.get("kind", 1),
                m.get("size", os.path.getsize(m["file"]) if m.get("file") else 0))
                for f in album["folders"] for a in f["albums"] if a["id"] == wanted for m in a["media"])
            return self.answer("<media>%s</media>" % rows)
        if path == "/xml/file":
            media = int(query.get("media", ["0"])[0])
            kind = query.get("kind", ["5"])[0]
            for f in album["folders"]:
                for a in f["albums"]:
                    for m in a["media"]:
                        if m["id"] == media:
                            if kind == "1" and m.get("thumbnail_delay"):
                                time.sleep(float(m["thumbnail_delay"]))
                            source = m.get("thumbnail") if kind == "1" else m.get("file")
                            if not source:
                                return self.answer("<error/>", 404)
                            cut = self.server.cut or os.path.exists(os.path.join(self.server.folder, "cut"))
                            return self.send_file(source, kind != "1" and cut)
            return self.answer("<error/>", 404)
        if path == "/xml/webpage":
            return self.answer("<webpage address=%s/>" % quoteattr(album.get("webpage", "")))
        if path == "/xml/store":
            return self.answer("<store address=%s/>" % quoteattr(album.get("store", "")))
        return self.answer("<error/>", 404)

    def send_file(self, source, cut):
        with open(source, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if cut:
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(body)

    def do_GET(self):
        parsed = urllib.parse.urlsplit(self.path)
        path = parsed.path
        if path.startswith("/xml/") and self.server.album is not None:
            return self.album_get(path, urllib.parse.parse_qs(parsed.query))
        if path == "/knowledge":
            q = urllib.parse.parse_qs(parsed.query).get("q", [""])[0]
            address = "https://127.0.0.1/community-answers?q=" + urllib.parse.quote(q, safe="")
            return self.answer("<knowledge address=%s/>" % quoteattr(address))
        if path == "/news/feed.xml" and self.server.news:
            if self.server.news_delay:  # the first request only
                delay, self.server.news_delay = self.server.news_delay, 0.0
                time.sleep(delay)
            return self.answer(news_feed(self.server.news))
        if path == "/product":
            self.answer(self.server.product)
        elif path == "/services":
            self.answer(self.server.services)
        elif path == "/communities":
            self.answer(COMMUNITIES)
        else:
            self.answer("<error/>", 404)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8"))
        if urllib.parse.urlsplit(self.path).path not in ("/login", "/xml/login"):
            return self.answer("<error/>", 404)
        email = form.get("email", [""])[0]
        password = form.get("password", [""])[0]
        with open(os.path.join(self.server.folder, "logins.log"), "a") as log:
            log.write(email + "\n")
        if (email, password) in self.server.accounts:
            token = secrets.token_hex(16)
            self.server.tokens.add(token)
            return self.answer('<login ok="1" token="%s"/>' % token)
        self.answer('<login ok="0" message="Adresse ou mot de passe inconnu"/>')

    def do_PUT(self):
        parsed = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(parsed.query).items()}
        if parsed.path == "/report":
            length = int(self.headers.get("Content-Length", "0"))
            name = os.path.basename(query.get("name", "report")) or "report"
            os.makedirs(os.path.join(self.server.folder, "reports"), exist_ok=True)
            with open(os.path.join(self.server.folder, "reports", name), "wb") as out:
                out.write(self.rfile.read(length))
            return self.answer('<upload ok="1" bytes="%d"/>' % length)
        if query.get("token") not in self.server.tokens:
            return self.answer('<upload ok="0"/>', 403)
        length = int(self.headers.get("Content-Length", "0"))
        self.server.count += 1
        title = os.path.basename(query.get("title", "item")) or "item"
        target = os.path.join(self.server.folder, "uploads", "%d-%s" % (self.server.count, title))
        left = length
        with open(target, "wb") as out:
            while left > 0:
                chunk = self.rfile.read(min(left, 1 << 20))
                if not chunk:
                    break
                out.write(chunk)
                left -= len(chunk)
        query.pop("token", None)
        query["bytes"] = length - left
        query["path"] = parsed.path
        with open(target + ".json", "w") as meta:
            json.dump(query, meta, ensure_ascii=False)
        self.answer('<upload ok="1" bytes=%s/>' % quoteattr(str(length - left)))


NEWS_FIELDS = ("id", "category", "action", "title", "label", "text", "link", "content", "frommode", "from",
               "frombase", "untilmode", "until", "untilbase")


def news_feed(path):
    """The feed of docs/OnlineService.md from a JSON list of messages, read at every request (a
    message added to the file shows at the next one)."""
    with open(path, encoding="utf-8") as f:
        messages = json.load(f)
    items = []
    for m in messages:
        attributes = " ".join("%s=%s" % (k, quoteattr(str(m[k]))) for k in NEWS_FIELDS if k in m)
        items.append("  <item %s/>" % attributes)
    return '<news stamp="%d">\n%s\n</news>' % (len(messages), "\n".join(items))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--tls", action="store_true")
    parser.add_argument("--product")
    parser.add_argument("--account", action="append", default=[])
    parser.add_argument("--album")
    parser.add_argument("--services")
    parser.add_argument("--delay", type=float, default=0.0)
    parser.add_argument("--cut-transfers", action="store_true")
    parser.add_argument("--news")
    parser.add_argument("--news-delay", type=float, default=0.0)
    args = parser.parse_args()
    os.makedirs(os.path.join(args.dir, "uploads"), exist_ok=True)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.folder = args.dir
    server.product = open(args.product, encoding="utf-8").read() if args.product else PRODUCT_DEFAULT
    server.accounts = {tuple(a.split(":", 1)) for a in args.account}
    server.tokens = set()
    server.count = 0
    server.album = json.load(open(args.album, encoding="utf-8")) if args.album else None
    server.cut = args.cut_transfers
    server.news = args.news
    server.news_delay = args.news_delay
    server.delay = args.delay
    server.services = open(args.services, encoding="utf-8").read() if args.services else SERVICES
    if args.tls:
        cert, key = make_certificate(args.dir)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(os.path.join(args.dir, "port.tmp"), "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(os.path.join(args.dir, "port.tmp"), os.path.join(args.dir, "port"))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
